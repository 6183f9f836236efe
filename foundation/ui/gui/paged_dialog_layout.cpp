/*
 * Builds the sizer tree of a paged dialog. The bar and the heading, separator and page area sit on
 * top; a separator line and the buttons row sit below. The caller's own buttons come first in
 * `buttons`.
 */
#include "foundation/ui/gui/paged_dialog_layout.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statline.h>

void LayOutPagedDialog(wxDialog& dialog, const PagedDialogParts& parts, wxSizer* buttons,
                       wxButton* apply) {
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(parts.heading, 0, wxEXPAND | wxBOTTOM, 4);
    right->Add(new wxStaticLine(&dialog, parts.upperSeparatorId), 0, wxEXPAND | wxBOTTOM, 4);
    right->Add(parts.pageArea, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(parts.bar, 0, wxEXPAND | wxRIGHT, 8);
    top->Add(right, 1, wxEXPAND);

    // The spacer pushes OK, Cancel, Apply and Help to the right end, after whatever the caller
    // already put in `buttons`.
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 4);
    buttons->Add(apply, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(&dialog, wxID_HELP, "Help"), 0);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, 8);
    all->Add(new wxStaticLine(&dialog, parts.lowerSeparatorId), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // The dialog takes ownership of the sizer tree.
    dialog.SetSizer(all);
}
