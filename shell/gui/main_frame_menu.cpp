/*
 * Builds the main window's menu bar from lists of command items, turns shortcut-key lists into
 * menu labels and a wx accelerator table, and holds the frame's command and toolbar tables. Menu
 * items get wx ids from command numbers through cmd::WxIdFromCommand, and ApplyShortcutLabels maps
 * them back with cmd::CommandFromWxId, so a key and its menu item meet on one command.
 * DefaultShortcutKeys gives the starting keys, and WithDocumentWindowKeys tops up a stored list
 * with the packet list window's keys. CreateAllMenusBar extends the main bar with the capture and
 * packet list menus.
 */
#include "shell/gui/main_frame_menu.h"

#include <wx/menu.h>

#include <algorithm>
#include <string>

#include "capture/gui/capture_doc_menu.h"
#include "packetlist/gui/packet_list_menu.h"
#include "resources/command_ids.h"
#include "shell/gui/customize_pages.h"
#include "shell/gui/main_frame.h"

using namespace appcmd;

namespace {

// Every id handed to wx goes through this mapping, and ApplyShortcutLabels undoes it, so menu
// items and accelerator entries must both use it for a key to reach its item.
int WxId(int command) { return cmd::WxIdFromCommand(command); }

// One entry of a MakeMenu list; check makes the item checkable, and command 0 stands for a
// separator whose text is ignored.
struct MenuItem {
    int command;  // 0: separator
    const char* text;
    bool check = false;
};

// Allocates a new wxMenu and appends the items in list order; the caller owns it until it is
// handed to a wxMenuBar. Text after a tab in a label is shown as the item's shortcut, e.g.
// "&Open...\tCtrl+O".
wxMenu* MakeMenu(std::initializer_list<MenuItem> items) {
    auto* menu = new wxMenu;
    for (const MenuItem& item : items) {
        if (item.command == 0) {
            menu->AppendSeparator();
        } else if (item.check) {
            menu->AppendCheckItem(WxId(item.command), item.text);
        } else {
            menu->Append(WxId(item.command), item.text);
        }
    }
    return menu;
}

// Commands the frame handles itself, returned by FrameCommands; the three mainbar ids of the bars
// sit among the appcmd commands.
constexpr int kFrameCommands[] = {
    kCmdCustomize,
    kCmdAlwaysOnTop,
    kCmdHideWhenMinimized,
    kCmdEasyStatistics,
    kCmdAutoUpdateAddressDb,
    kCmdToggleAutoStart,
    kCmdShowTipOfTheDay,
    kCmdTogglePacketSources,
    mainbar::kStandardToolbar,
    mainbar::kStatusBar,
    mainbar::kPacketListToolbar,
    kCmdQuickstartHelp,
    kCmdExportAddressDb,
    kCmdImportAddressDb,
};

// Standard toolbar buttons in left-to-right order; the entry with command 0 and no tip is a
// separator.
const ToolbarButton kStandardButtons[] = {
    {kCmdFileNewPacketList, "New Packet List", wxART_NEW},
    {cmd::kFileOpen, "Open", wxART_FILE_OPEN},
    {cmd::kFileSave, "Save", wxART_FILE_SAVE},
    {0, nullptr, {}},
    {kCmdAppAbout, "About", wxART_INFORMATION},
};

// Packet list toolbar buttons, laid out like the standard ones; Packet Sources follows the
// separator.
const ToolbarButton kPacketListButtons[] = {
    {kCmdFileNewStatistics, "New Statistics", wxART_REPORT_VIEW},
    {kCmdFileNewLoadOverTime, "New Load over Time Statistics", wxART_LIST_VIEW},
    {kCmdFileNewReport, "New Report Generator", wxART_EXECUTABLE_FILE},
    {kCmdFileNewScheduledCollector, "New Scheduled Collector", wxART_HARDDISK},
    {0, nullptr, {}},
    {kCmdTogglePacketSources, "Packet Sources", wxART_GO_HOME},
};

}  // namespace

// Appends five menus in the order File, View, Options, Window, Help. The keys written into these
// labels match the first entries of DefaultShortcutKeys, and ApplyShortcutLabels can replace them
// with the keys in use.
wxMenuBar* CreateMainMenuBar() {
    auto* bar = new wxMenuBar;
    bar->Append(MakeMenu({
                    {kCmdFileNewPacketList, "&New Packet List\tCtrl+N"},
                    {kCmdFileNewStatistics, "New &Statistics\tCtrl+T"},
                    {kCmdFileNewLoadOverTime, "New &Load over Time Statistics\tCtrl+H"},
                    {kCmdFileNewReport, "New &Report Generator\tCtrl+R"},
                    {kCmdFileNewScheduledCollector, "New Sc&heduled Collector\tCtrl+D"},
                    {0, nullptr},
                    {cmd::kFileOpen, "&Open...\tCtrl+O"},
                    {kCmdFileClose, "&Close\tCtrl+F4"},
                    {cmd::kFileSave, "&Save\tCtrl+S"},
                    {cmd::kFileSaveAs, "Save &As..."},
                    {0, nullptr},
                    {kCmdExportAddressDb, "&Export Address DB..."},
                    {kCmdImportAddressDb, "&Import Address DB..."},
                    {0, nullptr},
                    {kCmdFilePrintSetup, "P&rint Setup..."},
                    {0, nullptr},
                    {kCmdFileMru1, "Recent File"},
                    {0, nullptr},
                    {kCmdAppExit, "E&xit"},
                }),
                "&File");
    // Every View item but Customize is a check item; their checked state is not set here.
    bar->Append(MakeMenu({
                    {mainbar::kStandardToolbar, "&Toolbar", true},
                    {mainbar::kPacketListToolbar, "&Packet List Toolbar", true},
                    {mainbar::kStatusBar, "&Status Bar", true},
                    {kCmdTogglePacketSources, "Packet S&ources", true},
                    {0, nullptr},
                    {kCmdAlwaysOnTop, "&Always on Top", true},
                    {kCmdHideWhenMinimized, "&Hide when Minimized", true},
                    {0, nullptr},
                    {kCmdCustomize, "&Customize..."},
                }),
                "&View");
    bar->Append(MakeMenu({
                    {kCmdEasyStatistics, "&Easy Statistics", true},
                    {kCmdAutoUpdateAddressDb, "Automatically &Update Address Database", true},
                    {kCmdToggleAutoStart, "Automatically &Start Collection", true},
                    {kCmdShowTipOfTheDay, "Show &Tip of the Day", true},
                }),
                "&Options");
    bar->Append(MakeMenu({
                    {cmd::kWindowCascade, "&Cascade"},
                    {kCmdWindowTile, "&Tile"},
                    {kCmdWindowArrange, "&Arrange Icons"},
                }),
                "&Window");
    bar->Append(MakeMenu({
                    {kCmdHelpIndex, "&Help Topics"},
                    {kCmdQuickstartHelp, "&Quickstart"},
                    {0, nullptr},
                    {kCmdAppAbout, "&About Vexa..."},
                }),
                "&Help");
    return bar;
}

// Starts from the main bar, puts the Capture menu before Window, then adds the packet list menus;
// the returned bar belongs to the caller.
wxMenuBar* CreateAllMenusBar() {
    wxMenuBar* bar = CreateMainMenuBar();
    InsertMenuBeforeWindow(*bar, CreateCaptureMenu({.emptyBuffer = true, .properties = true}),
                           "&Capture");
    AddPacketListMenus(*bar);
    return bar;
}

// The fixed keys come first, then each packet list key in the order PacketListKeys gives. The web
// logger's Ctrl+W has no item in CreateMainMenuBar, so it works only as an accelerator there.
std::vector<CShortcutKey> DefaultShortcutKeys() {
    std::vector<CShortcutKey> keys = {
        {kCmdFileNewPacketList, "Ctrl+N"},
        {kCmdFileNewStatistics, "Ctrl+T"},
        {kCmdFileNewLoadOverTime, "Ctrl+H"},
        {kCmdFileNewReport, "Ctrl+R"},
        {kCmdFileNewScheduledCollector, "Ctrl+D"},
        {kCmdFileNewWebLogger, "Ctrl+W"},
        {cmd::kFileOpen, "Ctrl+O"},
        {kCmdFileClose, "Ctrl+F4"},
        {cmd::kFileSave, "Ctrl+S"},
    };
    for (const PacketListKey& key : PacketListKeys())
        keys.push_back({key.command, key.accelerator});
    return keys;
}

// A list that already holds any packet list command is taken as current and returned unchanged.
// Otherwise each packet list key is appended unless its accelerator, after NormaliseAccelerator,
// equals that of a key already in the list, counting keys appended earlier in this loop; e.g. if a
// stored key gives Ctrl+F to another command and a packet list key is also Ctrl+F, that packet
// list command is left without a key.
std::vector<CShortcutKey> WithDocumentWindowKeys(std::vector<CShortcutKey> keys) {
    const auto listed = [&keys](int command) {
        return std::any_of(keys.begin(), keys.end(),
                           [command](const CShortcutKey& k) { return k.command == command; });
    };
    const std::span<const PacketListKey> window = PacketListKeys();
    if (std::any_of(window.begin(), window.end(),
                    [&](const PacketListKey& key) { return listed(key.command); })) {
        return keys;
    }
    for (const PacketListKey& key : window) {
        const std::string accelerator = NormaliseAccelerator(key.accelerator);
        const bool taken = std::any_of(keys.begin(), keys.end(), [&](const CShortcutKey& k) {
            return NormaliseAccelerator(k.accelerator) == accelerator;
        });
        if (!taken) keys.push_back({key.command, key.accelerator});
    }
    return keys;
}

// For each plain item of every top-level menu, the label up to its first tab is kept and the first
// non-empty key of the item's command is appended after a tab, so a command with no key gets a
// bare label. Submenu entries are skipped and their items are not visited, and recent-file items
// keep their labels. SetItemLabel is only called when the label changed.
void ApplyShortcutLabels(wxMenuBar& bar, const std::vector<CShortcutKey>& keys) {
    for (size_t m = 0; m < bar.GetMenuCount(); ++m) {
        for (wxMenuItem* item : bar.GetMenu(m)->GetMenuItems()) {
            if (item->IsSeparator() || item->IsSubMenu()) continue;
            const int command = cmd::CommandFromWxId(item->GetId());
            if (IsRecentFileCommand(command)) continue;
            wxString label = item->GetItemLabel().BeforeFirst('\t');
            for (const CShortcutKey& key : keys) {
                if (key.command == command && !key.accelerator.empty()) {
                    label += "\t" + wxString::FromUTF8(key.accelerator);
                    break;
                }
            }
            if (label != item->GetItemLabel()) item->SetItemLabel(label);
        }
    }
}

// Keys that NormaliseAccelerator empties or that wx cannot parse are skipped. For the rest wx
// parses the text, e.g. "Ctrl+S" gives the Ctrl flag and key code 'S'. Two keys with the same text
// are both passed on, since nothing here removes duplicates.
wxAcceleratorTable MakeAccelerators(const std::vector<CShortcutKey>& keys) {
    std::vector<wxAcceleratorEntry> entries;
    for (const CShortcutKey& key : keys) {
        // Stored keys are read as the Shortcut Keys page reads typed ones:
        // quietly, and never a key that would take typing from every window.
        const std::string accelerator = NormaliseAccelerator(key.accelerator);
        wxAcceleratorEntry entry;
        if (accelerator.empty() || !entry.FromString(wxString::FromUTF8(accelerator))) continue;
        // FromString sets only the flags and key code, so the entry's id is set afterwards from
        // the key's command.
        entry.Set(entry.GetFlags(), entry.GetKeyCode(), WxId(key.command));
        entries.push_back(entry);
    }
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

// The spans view static arrays, so they stay valid for the life of the program.
std::span<const int> FrameCommands() { return kFrameCommands; }
std::span<const ToolbarButton> StandardToolbarButtons() { return kStandardButtons; }
std::span<const ToolbarButton> PacketListToolbarButtons() { return kPacketListButtons; }
