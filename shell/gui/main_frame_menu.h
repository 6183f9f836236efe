#pragma once

#include <wx/accel.h>
#include <wx/artprov.h>

#include <span>
#include <vector>

#include "resources/command_ids.h"
#include "shell/customize_profiles.h"

class wxMenuBar;

// Commands of the main window's menus and toolbars.
namespace appcmd {
inline constexpr int kCmdFileNewPacketList = 57600;
inline constexpr int kCmdFileOpen = cmd::kFileOpen;
inline constexpr int kCmdFileClose = 57602;
inline constexpr int kCmdFileSave = 57603;
inline constexpr int kCmdFileSaveAs = 57604;
inline constexpr int kCmdFilePrintSetup = 57606;
inline constexpr int kCmdFileMru1 = 57616;  // the recent files follow it
inline constexpr int kCmdHelp = 57671;
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdHelpIndex = 57667;
inline constexpr int kCmdWindowArrange = 57649;
inline constexpr int kCmdWindowCascade = cmd::kWindowCascade;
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

// The menu bar of the main window (menu resource 103), its items carrying
// wx ids of the commands.
wxMenuBar* CreateMainMenuBar();
// The shortcut keys the program starts with, also of commands in no menu
// (Ctrl+W).
std::vector<CShortcutKey> DefaultShortcutKeys();
// Shows each command's key in the menu bar's items (none for a command
// without one); the recent files keep their labels.
void ApplyShortcutLabels(wxMenuBar& bar, const std::vector<CShortcutKey>& keys);
// An accelerator table of shortcut keys; keys that are no key are left out.
wxAcceleratorTable MakeAccelerators(const std::vector<CShortcutKey>& keys);
wxAcceleratorTable MainAccelerators();
// The commands the frame itself handles.
std::span<const int> FrameCommands();

// A toolbar button (command 0: a separator).
struct ToolbarButton {
    int command;
    const char* tip;
    wxArtID art;
};
std::span<const ToolbarButton> StandardToolbarButtons();
std::span<const ToolbarButton> PacketListToolbarButtons();
