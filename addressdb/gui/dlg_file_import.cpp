#include "addressdb/gui/dlg_file_import.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "addressdb/addr_database_file.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"

const char* const kAddrDbFileFilter = "Address DB files (*.omadb)|*.omadb|All files (*.*)|*.*";

namespace {

wxWindow* CreateOptions(wxWindow* parent) { return new CDlgFileImportOptions(parent); }

}  // namespace

CDlgFileImportOptions::CDlgFileImportOptions(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    auto* existing = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    retain_ = new wxRadioButton(existing->GetStaticBox(), kRetainId, "Retain existing data",
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    overwrite_ =
        new wxRadioButton(existing->GetStaticBox(), kOverwriteId, "Overwrite existing data");
    existing->Add(retain_, 0, wxALL, 2);
    existing->Add(overwrite_, 0, wxALL, 2);

    auto* persistence = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    persistent_ = new wxRadioButton(persistence->GetStaticBox(), kPersistentId, "Import persistent",
                                    wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    temporary_ = new wxRadioButton(persistence->GetStaticBox(), kTemporaryId, "Import temporary");
    persistence->Add(persistent_, 0, wxALL, 2);
    persistence->Add(temporary_, 0, wxALL, 2);

    retain_->SetValue(true);
    persistent_->SetValue(true);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(existing, 1, wxEXPAND | wxRIGHT, 6);
    row->Add(persistence, 1, wxEXPAND);
    SetSizerAndFit(row);
}

int CDlgFileImportOptions::ExistingDataChoice() const { return overwrite_->GetValue() ? 1 : 0; }

int CDlgFileImportOptions::PersistenceChoice() const { return temporary_->GetValue() ? 1 : 0; }

uint32_t CDlgFileImportOptions::MergeFlags() const {
    return AddrDbImportFlags(ExistingDataChoice() == 1, PersistenceChoice() == 0);
}

CDlgFileImport::CDlgFileImport(wxWindow* parent)
    : CFileDialogResize(
          parent, wxString::FromUTF8(LoadResCommandName(appcmd::kCmdImportAddressDb).data()),
          wxEmptyString, wxEmptyString, kAddrDbFileFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST) {
    SetExtraControlCreator(&CreateOptions);
}

uint32_t CDlgFileImport::MergeFlags() const {
    const auto* options = dynamic_cast<const CDlgFileImportOptions*>(GetExtraControl());
    return options ? options->MergeFlags() : AddrDbImportFlags(false, true);
}
