#pragma once

#include <wx/panel.h>

#include <cstdint>

#include "foundation/ui/gui/file_dialog_resize_dlg.h"

class wxRadioButton;

// The import options (dialog 163): what happens to addresses the database
// already holds, and whether imported entries become persistent. Each panel
// starts at "Retain existing data" and "Import persistent".
class CDlgFileImportOptions : public wxPanel {
  public:
    static constexpr int kRetainId = 1064;
    static constexpr int kOverwriteId = 1066;
    static constexpr int kPersistentId = 1089;
    static constexpr int kTemporaryId = 1090;

    explicit CDlgFileImportOptions(wxWindow* parent);

    // Existing-data choice: 0 retain, 1 overwrite; persistence choice: 0
    // persistent, 1 temporary.
    int ExistingDataChoice() const;
    int PersistenceChoice() const;
    // The merge flags of the choices.
    uint32_t MergeFlags() const;

    wxRadioButton* RetainButton() const { return retain_; }
    wxRadioButton* OverwriteButton() const { return overwrite_; }
    wxRadioButton* PersistentButton() const { return persistent_; }
    wxRadioButton* TemporaryButton() const { return temporary_; }

  private:
    wxRadioButton* retain_;
    wxRadioButton* overwrite_;
    wxRadioButton* persistent_;
    wxRadioButton* temporary_;
};

// The open dialog of the address database import, with the import options
// below the file list (an existing file must be chosen).
class CDlgFileImport : public CFileDialogResize {
  public:
    explicit CDlgFileImport(wxWindow* parent);
    // After ShowModal: the merge flags of the chosen options (the defaults
    // when the toolkit showed no options).
    uint32_t MergeFlags() const;
};

// The filter of both address database file dialogs.
extern const char* const kAddrDbFileFilter;
