#pragma once

#include <wx/string.h>

class wxMenu;
class wxMenuBar;

// The Capture menu of a capture document's window: Start and Stop, Capture
// Settings, and the commands of the document kinds that have them (Empty
// Buffer, Properties). A window lists only what its document handles.
struct CaptureMenuItems {
    bool emptyBuffer = true;
    bool properties = false;
};
wxMenu* CreateCaptureMenu(const CaptureMenuItems& items);

// The menu bar of a document window: the main window's menus (an empty bar
// when the application offers none) with the window's Capture menu before
// the Window menu.
wxMenuBar* CreateCaptureDocMenuBar(const CaptureMenuItems& items);

// Places a menu of the window's own right after File, or right before Window
// (at the end of a bar without that menu).
void InsertMenuAfterFile(wxMenuBar& bar, wxMenu* menu, const wxString& title);
void InsertMenuBeforeWindow(wxMenuBar& bar, wxMenu* menu, const wxString& title);

// The index of the bar's menu that holds the command, or wxNOT_FOUND: menus
// are found by what they hold, not by their labels.
int FindMenuHolding(const wxMenuBar& bar, int command);
