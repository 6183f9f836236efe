#pragma once

class wxButton;
class wxDialog;
class wxSizer;
class wxWindow;

// The smallest size of a dialog that shows one page at a time: the settings
// and customize dialogs, whose pages are laid out for it.
inline constexpr int kPagedDialogMinWidth = 520;
inline constexpr int kPagedDialogMinHeight = 450;

// The parts of a dialog that shows one page at a time, as the settings and
// customize dialogs do.
struct PagedDialogParts {
    wxWindow* bar;       // the page bar on the left
    wxWindow* heading;   // the active page's heading
    wxWindow* pageArea;  // where the active page's window goes
    int upperSeparatorId;
    int lowerSeparatorId;
};

// Lays the dialog out: the bar on the left; on the right the heading over a
// separator line and the page area; below both a separator line and the
// buttons row, which ends with OK, Cancel, `apply` and Help.
void LayOutPagedDialog(wxDialog& dialog, const PagedDialogParts& parts, wxSizer* buttons,
                       wxButton* apply);
