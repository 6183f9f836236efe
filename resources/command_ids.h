#pragma once

// Command ids of menus, toolbars and context menus: the one home of every
// command number. The numbers are the ones the program's menus, string table
// and stored toolbar layouts use; each has one name.

// Commands that several windows share.
namespace cmd {
inline constexpr int kEditProperties = 32794;  // "&Properties" of the context menu
// The framework commands by which the main window's menus are found in a menu
// bar, whatever their labels: File holds Open, Window holds Cascade.
inline constexpr int kFileOpen = 57601;
inline constexpr int kWindowCascade = 57650;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintPreview = 57609;
inline constexpr int kEditCopy = 57634;
}  // namespace cmd

// Commands of the main window's menus and toolbars.
namespace appcmd {
inline constexpr int kCmdFileNewPacketList = 57600;
inline constexpr int kCmdFileClose = 57602;
inline constexpr int kCmdFilePrintSetup = 57606;
inline constexpr int kCmdFileMru1 = 57616;   // the recent files follow it
inline constexpr int kCmdFileMruSlots = 16;  // the ids kept for recent files
inline constexpr bool IsRecentFileCommand(int command) {
    return command >= kCmdFileMru1 && command < kCmdFileMru1 + kCmdFileMruSlots;
}
inline constexpr int kCmdHelp = 57671;
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdHelpIndex = 57667;
inline constexpr int kCmdWindowArrange = 57649;
inline constexpr int kCmdWindowTile = 57651;
inline constexpr int kCmdCustomize = 32769;
inline constexpr int kCmdAlwaysOnTop = 32770;
inline constexpr int kCmdTogglePacketSources = 32773;
inline constexpr int kCmdExportAddressDb = 32795;
inline constexpr int kCmdImportAddressDb = 32796;
inline constexpr int kCmdQuickstartHelp = 32802;
inline constexpr int kCmdFileNewStatistics = 32805;
inline constexpr int kCmdFileNewReport = 32806;
inline constexpr int kCmdFileNewLoadOverTime = 32808;
inline constexpr int kCmdFileNewWebLogger = 32809;
inline constexpr int kCmdEasyStatistics = 32810;
inline constexpr int kCmdShowTipOfTheDay = 32811;
inline constexpr int kCmdToggleAutoStart = 32812;
inline constexpr int kCmdAutoUpdateAddressDb = 32814;
inline constexpr int kCmdHideWhenMinimized = 32815;
inline constexpr int kCmdFileNewScheduledCollector = 32816;
}  // namespace appcmd

// Commands of capture documents (packet lists, statistics, charts, reports).
namespace doccmd {
inline constexpr int kStartCollect = 32771;
inline constexpr int kStopCollect = 32772;
inline constexpr int kCaptureSettings = 32790;
inline constexpr int kEmptyBuffer = 32791;
inline constexpr int kProperties = 32804;
inline constexpr int kAutoStart = 32813;  // lets a new document start collecting
}  // namespace doccmd

// Commands of a packet-list window.
namespace plcmd {
inline constexpr int kLevelMinimum = 32776;  // detail level = id - kLevelMinimum
inline constexpr int kLevelCommon = 32781;
inline constexpr int kLevelAll = 32786;
inline constexpr int kBlackAndWhite = 32787;
inline constexpr int kAutoScroll = 32788;
inline constexpr int kViewFilter = 32789;
inline constexpr int kRemoveViewFilter = 32792;
inline constexpr int kToggleBookmark = 32798;
inline constexpr int kNextBookmark = 32799;
inline constexpr int kPreviousBookmark = 32800;
inline constexpr int kRemoveAllBookmarks = 32803;
inline constexpr int kSetTimeOrigin = 32807;
inline constexpr int kFind = 57636;
inline constexpr int kFindNext = 57640;
inline constexpr int kSelectAll = 57642;
inline constexpr int kNewWindow = 57648;
}  // namespace plcmd

// Commands of the check tree's context menu (menu 24502).
namespace check_tree_cmd {
inline constexpr int kNewGroup = 24531;
inline constexpr int kDelete = 24532;
inline constexpr int kCheckAll = 24533;
inline constexpr int kUncheckAll = 24534;
}  // namespace check_tree_cmd

namespace cmd {

// wx takes menu item ids below 0x7FFF only, while the program's commands lie
// at 0x8000 and up (its own) and 0xE000 to 0xEFFF (the framework's standard
// commands). Menus carry these wx ids; events are turned back into command ids
// at once, so code outside the menu layer sees command ids only. Ids below
// 0x8000 are used as they are.
inline constexpr int kOwnFirst = 0x8000;
inline constexpr int kOwnCount = 10000;
inline constexpr int kOwnWxFirst = 8000;
inline constexpr int kFrameworkFirst = 0xE000;
inline constexpr int kFrameworkCount = 0x1000;
inline constexpr int kFrameworkWxFirst = kOwnWxFirst + kOwnCount;

constexpr int WxIdFromCommand(int command) {
    if (command >= kOwnFirst && command < kOwnFirst + kOwnCount) {
        return command - kOwnFirst + kOwnWxFirst;
    }
    if (command >= kFrameworkFirst && command < kFrameworkFirst + kFrameworkCount) {
        return command - kFrameworkFirst + kFrameworkWxFirst;
    }
    return command;
}

constexpr int CommandFromWxId(int wxId) {
    if (wxId >= kOwnWxFirst && wxId < kOwnWxFirst + kOwnCount)
        return wxId - kOwnWxFirst + kOwnFirst;
    if (wxId >= kFrameworkWxFirst && wxId < kFrameworkWxFirst + kFrameworkCount) {
        return wxId - kFrameworkWxFirst + kFrameworkFirst;
    }
    return wxId;
}

static_assert(WxIdFromCommand(0xEFFF) < 0x7FFF);

}  // namespace cmd
