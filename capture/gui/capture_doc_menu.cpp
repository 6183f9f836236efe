/*
 * Builds the Capture menu and a capture document's menu bar, and places menus by finding the File
 * and Window menus through a command each one holds. CreateCaptureDocMenuBar starts from the
 * application context's document bar, or an empty one. It then inserts the Capture menu through
 * InsertMenuBeforeWindow, which, like InsertMenuAfterFile, locates its anchor with
 * FindMenuHolding.
 */
#include "capture/gui/capture_doc_menu.h"

#include <wx/menu.h>

#include "capture/gui/capture_app_context.h"
#include "capture/gui/capture_doc_base.h"
#include "resources/command_ids.h"

wxMenu* CreateCaptureMenu(const CaptureMenuItems& items) {
    const auto id = [](int command) { return cmd::WxIdFromCommand(command); };
    auto* capture = new wxMenu;
    capture->Append(id(doccmd::kStartCollect), "&Start");
    capture->Append(id(doccmd::kStopCollect), "S&top");
    capture->AppendSeparator();
    capture->Append(id(doccmd::kCaptureSettings), "Capture &Settings...");
    if (items.emptyBuffer) capture->Append(id(doccmd::kEmptyBuffer), "&Empty Buffer");
    if (items.properties) {
        capture->AppendSeparator();
        capture->Append(id(doccmd::kProperties), "&Properties...");
    }
    return capture;
}

wxMenuBar* CreateCaptureDocMenuBar(const CaptureMenuItems& items) {
    CCaptureAppContext* context = GetCaptureAppContext();
    wxMenuBar* bar = context ? context->CreateDocumentMenuBar() : nullptr;
    if (!bar) bar = new wxMenuBar;
    InsertMenuBeforeWindow(*bar, CreateCaptureMenu(items), "&Capture");
    return bar;
}

int FindMenuHolding(const wxMenuBar& bar, int command) {
    const int id = cmd::WxIdFromCommand(command);
    for (size_t i = 0; i < bar.GetMenuCount(); ++i) {
        if (bar.GetMenu(i)->FindItem(id)) return static_cast<int>(i);
    }
    return wxNOT_FOUND;
}

void InsertMenuAfterFile(wxMenuBar& bar, wxMenu* menu, const wxString& title) {
    const int file = FindMenuHolding(bar, cmd::kFileOpen);
    // With no File menu the new menu goes first at index 0; with File at index 1 it goes to index
    // 2.
    bar.Insert(file == wxNOT_FOUND ? 0 : static_cast<size_t>(file) + 1, menu, title);
}

void InsertMenuBeforeWindow(wxMenuBar& bar, wxMenu* menu, const wxString& title) {
    const int window = FindMenuHolding(bar, cmd::kWindowCascade);
    // Without a Window menu the menu is appended at the end; otherwise it takes Window's index and
    // pushes Window one place right.
    if (window == wxNOT_FOUND) {
        bar.Append(menu, title);
    } else {
        bar.Insert(static_cast<size_t>(window), menu, title);
    }
}
