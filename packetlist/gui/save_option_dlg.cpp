/*
 * Builds the save-options panel and offers it in two places: inside a plain OK/Cancel dialog, and
 * as the extra control of the Save As file dialog. A file dialog makes its extra control through a
 * creator function that takes only a parent window. So the Save As constructor stores a pointer to
 * its options in a file-scope variable, and the creator reads it when the panel is built. After
 * ShowModal, the file dialog's Mode and Compress read the panel if one was made, and otherwise
 * return the options given to the constructor.
 */
#include "packetlist/gui/save_option_dlg.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "foundation/ui/gui/file_name_text.h"
#include "packetlist/gui/vexa_doc.h"
#include "packetlist/packet_list_file.h"
#include "resources/string_table.h"

namespace {

constexpr int kSaveOptionsCaption = 156;
constexpr int kSaveAsCaption = 23020;
// Why Save Filtered or Save Selected is greyed.
constexpr int kIdsNoViewFilter = 3052;
constexpr int kIdsNoSelection = 3053;

// The options the next Save As dialog's panel shows (the panel creator of a
// file dialog takes no argument; dialogs run one at a time on the UI thread).
const PacketListSaveOptions* g_panelOptions = nullptr;

// Called by the file dialog when it builds its extra control. With no options pointer set, the
// panel starts from default-constructed options.
wxWindow* CreatePanel(wxWindow* parent) {
    static const PacketListSaveOptions kDefaults;
    return new CSaveOptionPanel(parent, g_panelOptions ? *g_panelOptions : kDefaults);
}

}  // namespace

CSaveOptionPanel::CSaveOptionPanel(wxWindow* parent, const PacketListSaveOptions& options)
    : wxPanel(parent) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP on the first button starts the group, so the three radio buttons exclude one
    // another.
    all_ = new wxRadioButton(this, kSaveAllId, "Save All", wxDefaultPosition, wxDefaultSize,
                             wxRB_GROUP);
    filtered_ = new wxRadioButton(this, kSaveFilteredId, "Save Filtered");
    selected_ = new wxRadioButton(this, kSaveSelectedId, "Save Selected");
    compress_ = new wxCheckBox(this, kCompressId, "Compress");
    for (wxWindow* control :
         {static_cast<wxWindow*>(all_), static_cast<wxWindow*>(filtered_),
          static_cast<wxWindow*>(selected_), static_cast<wxWindow*>(compress_)}) {
        sizer->Add(control, 0, wxALL, 4);
    }
    // All starts checked whatever the options' mode says, so the panel never starts on a greyed
    // choice.
    all_->SetValue(true);
    filtered_->Enable(options.filteredAllowed);
    selected_->Enable(options.selectedAllowed);
    // A greyed choice says why.
    if (!options.filteredAllowed)
        filtered_->SetToolTip(wxString::FromUTF8(LoadResString(kIdsNoViewFilter).data()));
    if (!options.selectedAllowed)
        selected_->SetToolTip(wxString::FromUTF8(LoadResString(kIdsNoSelection).data()));
    compress_->SetValue(options.compress);
    SetSizerAndFit(sizer);
}

// A checked button counts only while it is enabled. Any other state, including a greyed button
// that is somehow checked, gives kAll.
uint32_t CSaveOptionPanel::Mode() const {
    if (filtered_->GetValue() && filtered_->IsEnabled()) return PacketListSaveOptions::kFiltered;
    if (selected_->GetValue() && selected_->IsEnabled()) return PacketListSaveOptions::kSelected;
    return PacketListSaveOptions::kAll;
}

bool CSaveOptionPanel::Compress() const { return compress_->GetValue(); }

// The panel stretches with the dialog (proportion 1 with wxEXPAND), and the standard OK and Cancel
// buttons sit below it. The caller reads the panel only after ShowModal returns wxID_OK.
CSaveOptionDialog::CSaveOptionDialog(wxWindow* parent, const PacketListSaveOptions& options)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(LoadResString(kSaveOptionsCaption).data())) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel_ = new CSaveOptionPanel(this, options);
    sizer->Add(panel_, 1, wxEXPAND | wxALL, 6);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
}

CVexaFileDialog::CVexaFileDialog(wxWindow* parent, const std::string& proposedName,
                                 const PacketListSaveOptions& options)
    : CFileDialogResize(parent, wxString::FromUTF8(LoadResString(kSaveAsCaption).data()),
                        wxEmptyString, FileNameToWx(proposedName), kPacketListFileWildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
      options_(options) {
    // Must be set before the dialog builds its extra control, because the creator has no other way
    // to reach the options. options_ is a reference, so the caller's options object must outlive
    // this dialog.
    g_panelOptions = &options_;
    SetExtraControlCreator(&CreatePanel);
}

uint32_t CVexaFileDialog::Mode() const {
    // GetExtraControl is null when no panel was made. Then the options passed to the constructor
    // come back unchanged.
    const auto* panel = dynamic_cast<const CSaveOptionPanel*>(GetExtraControl());
    return panel ? panel->Mode() : options_.mode;
}

bool CVexaFileDialog::Compress() const {
    const auto* panel = dynamic_cast<const CSaveOptionPanel*>(GetExtraControl());
    return panel ? panel->Compress() : options_.compress;
}
