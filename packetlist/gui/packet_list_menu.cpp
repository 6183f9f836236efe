/*
 * Builds the Edit and Packet List menus for a document menu bar from one key table, which
 * PacketListKeys also hands out so the program's shortcut keys come from the same entries. Command
 * numbers become toolkit ids through cmd::WxIdFromCommand before any item is added.
 */
#include "packetlist/gui/packet_list_menu.h"

#include <wx/menu.h>

#include "capture/gui/capture_doc_menu.h"
#include "resources/command_ids.h"

namespace {

// Commands missing here get no key in their item text; if a command were listed twice, WithKey
// would use its first entry.
const PacketListKey kKeys[] = {
    {cmd::kEditCopy, "Ctrl+C"},
    {plcmd::kSelectAll, "Ctrl+A"},
    {plcmd::kFind, "Ctrl+F"},
    {plcmd::kFindNext, "F3"},
    {plcmd::kViewFilter, "F10"},
    {plcmd::kRemoveViewFilter, "Ctrl+F10"},
    {plcmd::kToggleBookmark, "Ctrl+F2"},
    {plcmd::kNextBookmark, "F2"},
    {plcmd::kPreviousBookmark, "Shift+F2"},
    {plcmd::kSetTimeOrigin, "Ctrl+0"},
};

// A menu item's text with the command's starting key.
wxString WithKey(int command, const char* text) {
    for (const PacketListKey& key : kKeys) {
        // wxWidgets reads the text after a tab as the item's accelerator, so kFind with "&Find..."
        // becomes "&Find...\tCtrl+F".
        if (key.command == command) return wxString(text) + "\t" + key.accelerator;
    }
    return text;
}

}  // namespace

std::span<const PacketListKey> PacketListKeys() { return kKeys; }

void AddPacketListMenus(wxMenuBar& bar) {
    using namespace plcmd;
    const auto id = [](int command) { return cmd::WxIdFromCommand(command); };
    const auto append = [&](wxMenu& menu, int command, const char* text) {
        menu.Append(id(command), WithKey(command, text));
    };

    auto* edit = new wxMenu;
    append(*edit, cmd::kEditCopy, "&Copy");
    append(*edit, kSelectAll, "Select &All");
    edit->AppendSeparator();
    append(*edit, kFind, "&Find...");
    append(*edit, kFindNext, "Find &Next");
    InsertMenuAfterFile(bar, edit, "&Edit");

    auto* list = new wxMenu;
    // Consecutive radio items form one group, so only one detail level is checked at a time; the
    // check item after them ends the group.
    list->AppendRadioItem(id(kLevelMinimum), "&Minimum");
    list->AppendRadioItem(id(kLevelCommon), "&Common");
    list->AppendRadioItem(id(kLevelAll), "&All");
    list->AppendCheckItem(id(kBlackAndWhite), "&B/W Output");
    list->AppendSeparator();
    list->AppendCheckItem(id(kAutoScroll), "A&uto Scrolling");
    append(*list, kViewFilter, "View &Filter...");
    append(*list, kRemoveViewFilter, "&Remove View Filter");
    list->AppendSeparator();
    append(*list, kToggleBookmark, "&Toggle Bookmark");
    append(*list, kNextBookmark, "&Next Bookmark");
    append(*list, kPreviousBookmark, "&Previous Bookmark");
    append(*list, kRemoveAllBookmarks, "&Remove all Bookmarks");
    list->AppendSeparator();
    append(*list, kSetTimeOrigin, "Set Relative Time Origin");
    InsertMenuBeforeWindow(bar, list, "&Packet List");

    // With no menu holding the cascade command, New Window is left out; Insert at 0 puts it at the
    // top.
    const int window = FindMenuHolding(bar, cmd::kWindowCascade);
    if (window != wxNOT_FOUND) {
        bar.GetMenu(static_cast<size_t>(window))->Insert(0, id(kNewWindow), "&New Window");
    }
}
