#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include "foundation/ui/gui/file_dialog_resize_dlg.h"

struct PacketListSaveOptions;
class wxCheckBox;
class wxRadioButton;

// The save options (dialog 132): "Save All", "Save Filtered" and "Save
// Selected", enabled by what the options allow (a greyed one says why in its
// tooltip), and "Compress"; All is preselected.
class CSaveOptionPanel : public wxPanel {
  public:
    static constexpr int kSaveAllId = 1076;
    static constexpr int kSaveFilteredId = 1077;
    static constexpr int kSaveSelectedId = 1078;
    static constexpr int kCompressId = 1079;

    CSaveOptionPanel(wxWindow* parent, const PacketListSaveOptions& options);
    uint32_t Mode() const;
    bool Compress() const;

    wxRadioButton* AllButton() const { return all_; }
    wxRadioButton* FilteredButton() const { return filtered_; }
    wxRadioButton* SelectedButton() const { return selected_; }
    wxCheckBox* CompressBox() const { return compress_; }

  private:
    wxRadioButton* all_;
    wxRadioButton* filtered_;
    wxRadioButton* selected_;
    wxCheckBox* compress_;
};

// Save of a named document: the options panel with OK and Cancel below it.
class CSaveOptionDialog : public wxDialog {
  public:
    CSaveOptionDialog(wxWindow* parent, const PacketListSaveOptions& options);
    CSaveOptionPanel* Panel() const { return panel_; }

  private:
    CSaveOptionPanel* panel_;
};

// Save As: the program's save dialog over packet-list files (a name typed
// without an extension is saved with ".kpz"; the question before a file is
// replaced names that file) with the options panel inside it.
class CVexaFileDialog : public CFileDialogResize {
  public:
    CVexaFileDialog(wxWindow* parent, const std::string& proposedName,
                    const PacketListSaveOptions& options);
    // After ShowModal: the chosen options (the options given when the panel
    // was not shown).
    uint32_t Mode() const;
    bool Compress() const;

  private:
    const PacketListSaveOptions& options_;
};
