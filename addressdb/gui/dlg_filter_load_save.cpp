#include "addressdb/gui/dlg_filter_load_save.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kTitleStringId = 168;
constexpr uint32_t kDefaultNameStringId = 169;
// The titles of the Export and Import buttons' file choosers.
constexpr uint32_t kExportTitleStringId = 23004;
constexpr uint32_t kImportTitleStringId = 23005;
// The gradient of the "Quick Load:" label ends in purple.
const wxColour kQuickLoadEnd(0x80, 0x00, 0x80);

wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

CDlgFilterLoadSave::CDlgFilterLoadSave() : omSettingsWxPage(kTemplateId) {}

std::string CDlgFilterLoadSave::GetTitle() const {
    return std::string(LoadResString(kTitleStringId));
}

std::string CDlgFilterLoadSave::GetDescription() const { return GetTitle(); }

omNamedSettingsSets CDlgFilterLoadSave::Sets() const {
    omUiAppContext* context = GetUiAppContext();
    omDir* tree = context ? context->GetSettingsTree() : nullptr;
    if (!tree) return omNamedSettingsSets(omDir());
    return omNamedSettingsSets(omNamedSettingsSets::StoreOf(*tree, kStoreName));
}

void CDlgFilterLoadSave::CreateControls(wxPanel& panel) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    auto* exportButton = new wxButton(&panel, kExportId, "&Export");
    auto* importButton = new wxButton(&panel, kImportId, "&Import");
    auto* resetButton = new wxButton(&panel, kResetAllId, "&Reset All");
    files->Add(exportButton, 0, wxRIGHT, 6);
    files->Add(importButton, 0, wxRIGHT, 6);
    files->Add(resetButton, 0);
    all->Add(files, 0, wxBOTTOM, 10);

    // The "Quick Load" heading: a plain label on purple.
    auto* quickLoad = new wxStaticText(&panel, kQuickLoadLabelId, "Quick Load:");
    quickLoad->SetBackgroundColour(kQuickLoadEnd);
    quickLoad->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    all->Add(quickLoad, 0, wxEXPAND | wxBOTTOM, 4);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    list_ = new wxListCtrl(&panel, kListId, wxDefaultPosition, wxSize(-1, 180),
                           wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_SINGLE_SEL);
    list_->AppendColumn("Name", wxLIST_FORMAT_LEFT, 200);
    // The list scrolls: it asks for the room of its name column only.
    list_->SetMinSize(wxSize(200, 180));
    body->Add(list_, 1, wxEXPAND | wxRIGHT, 6);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* create = new wxButton(&panel, kCreateId, "&Create New");
    load_ = new wxButton(&panel, kLoadId, "&Load");
    overwrite_ = new wxButton(&panel, kOverwriteId, "&Overwrite");
    delete_ = new wxButton(&panel, kDeleteId, "Delete");
    for (wxButton* button : {create, load_, overwrite_, delete_}) {
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 4);
    }
    body->Add(buttons, 0);
    all->Add(body, 1, wxEXPAND | wxBOTTOM, 6);

    status_ = new wxStaticText(&panel, kStatusId, wxEmptyString);
    all->Add(status_, 0, wxEXPAND | wxBOTTOM, 6);
    includeGroups_ = new wxCheckBox(&panel, kIncludeGroupsId, "Include Protocol Groups");
    includeColors_ = new wxCheckBox(&panel, kIncludeColorsId, "Include Protocol Colors");
    all->Add(includeGroups_, 0, wxBOTTOM, 4);
    all->Add(includeColors_, 0);
    panel.SetSizer(all);

    exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ExportPages(); });
    importButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ImportPages(); });
    resetButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetAllPages(); });
    create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateEntry(); });
    load_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { LoadEntry(SelectedRow()); });
    overwrite_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OverwriteEntry(); });
    delete_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteEntry(); });
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                [this](wxListEvent& event) { LoadEntry(event.GetIndex()); });
    list_->Bind(wxEVT_LIST_END_LABEL_EDIT, &CDlgFilterLoadSave::OnEndLabelEdit, this);
    // The one column follows the list's width.
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (list_) list_->SetColumnWidth(0, std::max(list_->GetClientSize().GetWidth(), 40));
    });
}

bool CDlgFilterLoadSave::DestroyWindow() {
    list_ = nullptr;
    status_ = nullptr;
    includeGroups_ = includeColors_ = nullptr;
    load_ = overwrite_ = delete_ = nullptr;
    return omSettingsWxPage::DestroyWindow();
}

void CDlgFilterLoadSave::OnInitPage() {
    ShowStatus("Ready");
    const omNamedSettingsSets sets = Sets();
    if (includeGroups_) includeGroups_->SetValue(sets.IncludeGroups());
    if (includeColors_) includeColors_->SetValue(sets.IncludeColors());
    if (list_) {
        list_->DeleteAllItems();
        long row = 0;
        for (const std::string& name : sets.Names()) list_->InsertItem(row++, Utf8(name));
    }
    UpdateButtons();
}

bool CDlgFilterLoadSave::Validate(bool ok) {
    if (ok && includeGroups_ && includeColors_) {
        Sets().SetInclusion(includeGroups_->GetValue(), includeColors_->GetValue());
    }
    return true;
}

int CDlgFilterLoadSave::InclusionFlags() const {
    int flags = 0;
    if (includeGroups_ && includeGroups_->GetValue()) flags |= kFlagGroups;
    if (includeColors_ && includeColors_->GetValue()) flags |= kFlagColors;
    return flags;
}

long CDlgFilterLoadSave::SelectedRow() const {
    return list_ ? list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

std::string CDlgFilterLoadSave::RowName(long row) const {
    if (!list_ || row < 0 || row >= list_->GetItemCount()) return {};
    return list_->GetItemText(row).utf8_string();
}

void CDlgFilterLoadSave::ShowStatus(const std::string& message, const std::string& name) {
    if (!status_) return;
    status_->SetLabel(Utf8(name.empty() ? message : message + "  '" + name + "'"));
}

void CDlgFilterLoadSave::UpdateButtons() {
    const bool selected = SelectedRow() >= 0;
    for (wxButton* button : {load_, overwrite_, delete_}) {
        if (button) button->Enable(selected);
    }
}

void CDlgFilterLoadSave::CreateEntry() {
    omSettingsManager* manager = GetSettingsDialog();
    if (!list_ || !manager) return;
    omNamedSettingsSets sets = Sets();
    // Unique among the rows as well as the sets.
    const std::string start(LoadResString(kDefaultNameStringId));
    std::string name = start.empty() ? std::string("Name") : start;
    for (int suffix = 1; list_->FindItem(-1, Utf8(name)) != wxNOT_FOUND || sets.Has(name);
         ++suffix) {
        name = (start.empty() ? std::string("Name") : start) + std::to_string(suffix);
    }
    if (!sets.Create(name, *manager, InclusionFlags())) return;
    list_->InsertItem(0, Utf8(name));
    ShowStatus("New entry created");
    list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(0);
    UpdateButtons();
}

void CDlgFilterLoadSave::OverwriteEntry() {
    omSettingsManager* manager = GetSettingsDialog();
    const std::string name = RowName(SelectedRow());
    if (name.empty() || !manager) return;
    if (Sets().Overwrite(name, *manager, InclusionFlags())) ShowStatus("Settings written to", name);
}

void CDlgFilterLoadSave::DeleteEntry() {
    const long row = SelectedRow();
    const std::string name = RowName(row);
    if (name.empty()) return;
    Sets().Delete(name);
    list_->DeleteItem(row);
    ShowStatus("Deleted entry", name);
    UpdateButtons();
}

bool CDlgFilterLoadSave::RenameEntry(long row, const std::string& newName) {
    const std::string oldName = RowName(row);
    if (oldName.empty() || newName == oldName) return false;
    // Another row with the new text keeps its place.
    const long other = list_->FindItem(-1, Utf8(newName));
    if (other != wxNOT_FOUND && other != row) return false;
    if (Sets().Rename(oldName, newName) != omNamedSettingsSets::RenameResult::kRenamed) {
        return false;
    }
    list_->SetItemText(row, Utf8(newName));
    ShowStatus("Changed name to", newName);
    return true;
}

void CDlgFilterLoadSave::OnEndLabelEdit(wxListEvent& event) {
    if (event.IsEditCancelled()) return;
    const std::string newName = event.GetLabel().utf8_string();
    if (newName == RowName(event.GetIndex())) return;
    if (!RenameEntry(event.GetIndex(), newName)) event.Veto();
}

void CDlgFilterLoadSave::LoadEntry(long row) {
    omSettingsManager* manager = GetSettingsDialog();
    const std::string name = RowName(row);
    if (name.empty() || !manager) return;
    if (Sets().Load(name, *manager, InclusionFlags())) ShowStatus("Loaded settings from", name);
}

bool CDlgFilterLoadSave::ExportPages() {
    omSettingsManager* manager = GetSettingsDialog();
    return manager && manager->ExportPages(InclusionFlags(), LoadResString(kExportTitleStringId));
}

bool CDlgFilterLoadSave::ImportPages() {
    omSettingsManager* manager = GetSettingsDialog();
    return manager && manager->ImportPages(InclusionFlags(), LoadResString(kImportTitleStringId));
}

void CDlgFilterLoadSave::ResetAllPages() {
    if (omSettingsManager* manager = GetSettingsDialog()) manager->ResetAllPages(0);
}
