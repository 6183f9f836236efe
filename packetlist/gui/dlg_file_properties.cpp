/*
 * Builds the dialog as a two-column grid of labels and edit fields, filled from the three texts
 * passed in, above the OK and Cancel buttons; the getters read the fields back at any time, so the
 * caller takes them after the dialog ends with OK.
 */
#include "packetlist/gui/dlg_file_properties.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Reads the field as UTF-8, the reverse of the FromUTF8 the constructor fills it with, so
// non-ASCII notes come back as they were given.
std::string Text(const wxTextCtrl* edit) { return edit->GetValue().utf8_string(); }

}  // namespace

CDlgFileProperties::CDlgFileProperties(wxWindow* parent, const std::string& computerName,
                                       const std::string& date, const std::string& comment)
    : wxDialog(parent, wxID_ANY, "File Properties", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // Two columns with 6-pixel gaps; column 1 (the fields) and row 2 (the comment) take the extra
    // room when the dialog is resized.
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(2);
    // Each call adds one label-and-field row, so the calls' order sets the rows: the third call
    // makes row 2, the growable one.
    const auto add = [&](const char* label, int id, const std::string& value, long style) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_TOP | wxTOP, 4);
        auto* edit = new wxTextCtrl(this, id, wxString::FromUTF8(value), wxDefaultPosition,
                                    wxDefaultSize, style);
        grid->Add(edit, 1, wxEXPAND);
        return edit;
    };
    computerName_ = add("Computer Name:", kComputerNameId, computerName, 0);
    date_ = add("Date:", kDateId, date, 0);
    comment_ = add("Comment:", kCommentId, comment, wxTE_MULTILINE);
    // Gives the multiline comment a usable size before SetSizerAndFit measures the layout.
    comment_->SetMinSize(wxSize(280, 90));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
}

std::string CDlgFileProperties::ComputerName() const { return Text(computerName_); }
std::string CDlgFileProperties::Date() const { return Text(date_); }
std::string CDlgFileProperties::Comment() const { return Text(comment_); }
