/*
 * Builds the web logger's settings page and supplies its title, description and reset. The page is
 * a three-column grid of labelled controls with a browse button beside the root directory,
 * followed by two check boxes. Reset only makes sure the application's settings tree has the
 * page's section. Nothing in this file reads the controls into settings or fills them from
 * settings.
 */
#include "stats/reports/gui/dlg_web_log_settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "foundation/ui/gui/browse_for_folder_dlg.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/ui_app_context.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kIdsTitle = 254;
constexpr uint32_t kIdsDescription = 255;
constexpr uint32_t kIdsBrowseTitle = 256;
// Handed to SetMaxLength, so the edit refuses typed text beyond this many characters.
constexpr unsigned long kMaxPrefixChars = 30;
constexpr unsigned long kMaxRootChars = 210;

}  // namespace

std::string CDlgWebLogSettings::GetTitle() const { return std::string(LoadResString(kIdsTitle)); }

std::string CDlgWebLogSettings::GetDescription() const {
    return std::string(LoadResString(kIdsDescription));
}

void CDlgWebLogSettings::CreateControls(wxPanel& panel) {
    // Three columns (label, control, and a button or spacer) so every row lines up; 4 pixels
    // between rows and 6 between columns.
    auto* grid = new wxFlexGridSizer(3, 4, 6);
    // Only the control column takes spare width when the page widens.
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(&panel, wxID_ANY, "File Prefix:"), 0, wxALIGN_CENTER_VERTICAL);
    prefix_ = new wxTextCtrl(&panel, kPrefixId);
    prefix_->SetMaxLength(kMaxPrefixChars);
    grid->Add(prefix_, 1, wxEXPAND);
    // The prefix row has no button, so a spacer fills its third cell.
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(&panel, wxID_ANY, "Root directory:"), 0, wxALIGN_CENTER_VERTICAL);
    root_ = new wxTextCtrl(&panel, kRootId);
    root_->SetMaxLength(kMaxRootChars);
    grid->Add(root_, 1, wxEXPAND);
    auto* browse =
        new wxButton(&panel, kBrowseId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // The chooser starts at the folder now typed in the root edit; the edit changes only when a
    // folder is chosen, so a cancel leaves the typed text unchanged.
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        std::string folder;
        if (BrowseForFolder(folder, std::string(LoadResString(kIdsBrowseTitle)),
                            FileNameBytes(root_->GetValue()), GetWindow())) {
            root_->SetValue(FileNameToWx(folder));
        }
    });
    grid->Add(browse, 0);
    const std::pair<int, const char*> combos[] = {{kLogTypeId, "Log type:"},
                                                  {kDirStructureId, "Dir structure:"},
                                                  {kFileNameFormatId, "Filename format:"}};
    // Each row adds a label, a choice that gets no items here, and a spacer for the third column.
    for (const auto& [id, label] : combos) {
        grid->Add(new wxStaticText(&panel, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxChoice(&panel, id), 1, wxEXPAND);
        grid->AddSpacer(1);
    }
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);
    all->Add(new wxCheckBox(&panel, kHostNameId, "Add hostname to log"), 0, wxBOTTOM, 4);
    all->Add(new wxCheckBox(&panel, kCompressId, "Compress log file"), 0);
    panel.SetSizer(all);
}

void CDlgWebLogSettings::ResetSettings() {
    // The base reset runs first; the section is then made in the application tree.
    omSettingsWxPage::ResetSettings();
    omUiAppContext* context = GetUiAppContext();
    if (omDir* tree = context ? context->GetSettingsTree() : nullptr) {
        // A null tree is reset first so the subsection can be made in it.
        if (tree->IsNull()) tree->Reset();
        tree->GetOrCreateSubDir(kKey);
    }
}
