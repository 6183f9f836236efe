#include "packetlist/gui/packet_list_menu.h"

#include <wx/menu.h>

#include "capture/gui/capture_doc_menu.h"
#include "resources/command_ids.h"

void AddPacketListMenus(wxMenuBar& bar) {
    using namespace plcmd;
    const auto id = [](int command) { return cmd::WxIdFromCommand(command); };

    auto* edit = new wxMenu;
    edit->Append(id(cmd::kEditCopy), "&Copy\tCtrl+C");
    edit->Append(id(kSelectAll), "Select &All\tCtrl+A");
    edit->AppendSeparator();
    edit->Append(id(kFind), "&Find...\tCtrl+F");
    edit->Append(id(kFindNext), "Find &Next\tF3");
    InsertMenuAfterFile(bar, edit, "&Edit");

    auto* list = new wxMenu;
    list->AppendRadioItem(id(kLevelMinimum), "&Minimum");
    list->AppendRadioItem(id(kLevelCommon), "&Common");
    list->AppendRadioItem(id(kLevelAll), "&All");
    list->AppendCheckItem(id(kBlackAndWhite), "&B/W Output");
    list->AppendSeparator();
    list->AppendCheckItem(id(kAutoScroll), "A&uto Scrolling");
    list->Append(id(kViewFilter), "View &Filter...\tF10");
    list->Append(id(kRemoveViewFilter), "&Remove View Filter\tCtrl+F10");
    list->AppendSeparator();
    list->Append(id(kToggleBookmark), "&Toggle Bookmark\tCtrl+F2");
    list->Append(id(kNextBookmark), "&Next Bookmark\tF2");
    list->Append(id(kPreviousBookmark), "&Previous Bookmark\tShift+F2");
    list->Append(id(kRemoveAllBookmarks), "&Remove all Bookmarks");
    list->AppendSeparator();
    list->Append(id(kSetTimeOrigin), "Set Relative Time Origin\tCtrl+0");
    InsertMenuBeforeWindow(bar, list, "&Packet List");

    const int window = FindMenuHolding(bar, cmd::kWindowCascade);
    if (window != wxNOT_FOUND) {
        bar.GetMenu(static_cast<size_t>(window))->Insert(0, id(kNewWindow), "&New Window");
    }
}
