#include "stats/gui/dlg_stat_settings.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "resources/string_table.h"
#include "stats/gui/stat_settings_grid.h"
#include "stats/stat_sink.h"

namespace {

constexpr uint32_t kStrTitle = 218;
constexpr uint32_t kStrDescription = 219;
constexpr uint32_t kMsgChooseAColumn = 3009;

// Format, Min and Max are edited in place; the colour has its chooser.
constexpr uint32_t kEditableColumns = (1u << CStatSettingsGrid::kColFormat) |
                                      (1u << CStatSettingsGrid::kColMinimum) |
                                      (1u << CStatSettingsGrid::kColMaximum);

// Damage worth telling the user about; a new section has no module yet.
constexpr uint32_t kReportedProblems = kStatModuleUnknown | kStatColumnsSkipped;

}  // namespace

std::string CDlgStatSettings::GetTitle() const { return std::string(LoadResString(kStrTitle)); }

std::string CDlgStatSettings::GetDescription() const {
    return std::string(LoadResString(kStrDescription));
}

omDir CDlgStatSettings::AppSection() const {
    omDir* root = root_;
    if (!root) {
        omUiAppContext* context = GetUiAppContext();
        root = context ? context->GetSettingsTree() : nullptr;
    }
    if (!root) return omDir();
    return root->GetOrCreateSubDir(kStatSettingsSection);
}

void CDlgStatSettings::CreateControls(wxPanel& panel) {
    auto* top = new wxFlexGridSizer(2, 4, 8);
    top->AddGrowableCol(1);
    top->Add(new wxStaticText(&panel, wxID_ANY, "Statistics Module:"), 0, wxALIGN_CENTER_VERTICAL);
    module_ = new wxComboBox(&panel, kIdStatModule, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             nullptr, wxCB_READONLY | wxCB_DROPDOWN);
    module_->SetMinSize(wxSize(80, -1));
    top->Add(module_, 1, wxEXPAND);
    const int filterIds[] = {kIdStatFilterProtocol, kIdStatFilterAddress, kIdStatFilterGroup};
    for (int list = 0; list < CStatModuleDisplayFilter::kListCount; ++list) {
        wxArrayString items;
        for (const std::string& item :
             CStatModuleDisplayFilter::Items(static_cast<CStatModuleDisplayFilter::List>(list))) {
            items.Add(wxString::FromUTF8(item));
        }
        filters_[list] =
            new wxChoice(&panel, filterIds[list], wxDefaultPosition, wxDefaultSize, items);
        filters_[list]->SetSelection(0);
        // The long item texts must not widen the page past the dialog.
        filters_[list]->SetMinSize(wxSize(40, -1));
    }
    top->Add(new wxStaticText(&panel, wxID_ANY, "Module Filter:"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(filters_[CStatModuleDisplayFilter::kProtocol], 1, wxEXPAND);
    top->Add(new wxStaticText(&panel, wxID_ANY, "Addresses:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);
    addressRow->Add(filters_[CStatModuleDisplayFilter::kAddress], 1, wxRIGHT, 4);
    addressRow->Add(filters_[CStatModuleDisplayFilter::kGroup], 1);
    top->Add(addressRow, 1, wxEXPAND);

    auto* values = new wxBoxSizer(wxVERTICAL);
    values->Add(new wxStaticText(&panel, wxID_ANY, "Values:"), 0, wxBOTTOM, 2);
    values_ = new wxListBox(&panel, kIdStatValues, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxLB_EXTENDED);
    values_->SetMinSize(wxSize(60, 80));
    values->Add(values_, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> buttonDefs[] = {
        {kIdStatAdd, "Add"}, {kIdStatRemove, "Remove"}, {kIdStatUp, "Up"}, {kIdStatDown, "Down"}};
    for (const auto& [id, label] : buttonDefs) {
        buttons->Add(new wxButton(&panel, id, label), 0, wxEXPAND | wxBOTTOM, 4);
    }

    auto* columns = new wxBoxSizer(wxVERTICAL);
    columns->Add(new wxStaticText(&panel, wxID_ANY, "Columns:"), 0, wxBOTTOM, 2);
    grid_ = new CStatSettingsGrid(model_);
    grid_->Create(&panel, kIdStatColumns);
    grid_->SetEditableMask(kEditableColumns);
    grid_->SetMinSize(wxSize(100, 80));
    columns->Add(grid_, 1, wxEXPAND);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(values, 2, wxEXPAND | wxALL, 4);
    lists->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    lists->Add(columns, 3, wxEXPAND | wxALL, 4);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(top, 0, wxEXPAND | wxALL, 4);
    page->Add(lists, 1, wxEXPAND);
    panel.SetSizer(page);

    module_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnModuleChosen(); });
    for (wxChoice* filter : filters_) {
        filter->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnFilterChanged(); });
    }
    values_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAdd(); });
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, kIdStatAdd);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kIdStatRemove);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnUp(); }, kIdStatUp);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDown(); }, kIdStatDown);
}

bool CDlgStatSettings::DestroyWindow() {
    // The controls are children of the page's panel and go with it.
    module_ = nullptr;
    std::fill(std::begin(filters_), std::end(filters_), nullptr);
    values_ = nullptr;
    grid_ = nullptr;
    return omSettingsWxPage::DestroyWindow();
}

void CDlgStatSettings::OnInitPage() { Load(SettingsDir()); }

void CDlgStatSettings::Load(const omDir& dir) {
    problems_ = model_.Load(dir, AppSection(), EasyMode());
    if (problems_ & kReportedProblems) {
        wxLogWarning(
            "The stored statistics settings could not be read completely; "
            "the page shows what could be kept.");
    }
    ShowFilters();
    ShowModules();
}

void CDlgStatSettings::ShowFilters() {
    for (int list = 0; list < CStatModuleDisplayFilter::kListCount; ++list) {
        if (filters_[list]) {
            filters_[list]->SetSelection(
                model_.Filter().Selection(static_cast<CStatModuleDisplayFilter::List>(list)));
        }
    }
}

void CDlgStatSettings::ShowModules() {
    if (module_) {
        module_->Clear();
        for (const auto& item : model_.Chooser().Items())
            module_->Append(wxString::FromUTF8(item.text));
        module_->SetSelection(model_.Chooser().SelectedIndex());
    }
    ShowValues();
}

void CDlgStatSettings::ShowValues() {
    if (values_) {
        values_->Clear();
        for (const StatColumnDef* def : model_.ValueColumns()) {
            values_->Append(wxString::FromUTF8(def->name), const_cast<StatColumnDef*>(def));
        }
    }
    if (grid_) grid_->Resync();
}

void CDlgStatSettings::OnModuleChosen() {
    if (!module_) return;
    if (model_.ChooseModule(module_->GetSelection(), AppSection())) ShowValues();
}

void CDlgStatSettings::OnFilterChanged() {
    for (int list = 0; list < CStatModuleDisplayFilter::kListCount; ++list) {
        if (filters_[list]) {
            model_.Filter().Select(static_cast<CStatModuleDisplayFilter::List>(list),
                                   filters_[list]->GetSelection());
        }
    }
    model_.FillChooser(EasyMode(), true);
    if (!module_) return;
    module_->Clear();
    for (const auto& item : model_.Chooser().Items())
        module_->Append(wxString::FromUTF8(item.text));
    module_->SetSelection(model_.Chooser().SelectedIndex());
}

void CDlgStatSettings::OnAdd() {
    if (!values_ || !grid_) return;
    wxArrayInt selected;
    values_->GetSelections(selected);
    const int current = grid_->CurrentRow();
    int at = current < 0 ? static_cast<int>(model_.Rows().size()) : current + 1;
    int last = -1;
    for (int item : selected) {
        const auto* def = static_cast<const StatColumnDef*>(values_->GetClientData(item));
        if (def && model_.AddColumn(*def, at)) last = at++;
    }
    grid_->Resync();
    if (last >= 0) grid_->MakeCurrent(last);
}

void CDlgStatSettings::OnRemove() {
    if (!grid_) return;
    const int row = grid_->CurrentRow();
    if (!model_.RemoveRow(row)) return;
    grid_->Resync();
    grid_->MakeCurrent(std::min(row, static_cast<int>(model_.Rows().size()) - 1));
}

void CDlgStatSettings::OnUp() {
    if (!grid_) return;
    const int row = grid_->CurrentRow();
    if (!model_.MoveRow(row, -1)) return;
    grid_->Resync();
    grid_->MakeCurrent(row - 1);
}

void CDlgStatSettings::OnDown() {
    if (!grid_) return;
    const int row = grid_->CurrentRow();
    if (!model_.MoveRow(row, 1)) return;
    grid_->Resync();
    grid_->MakeCurrent(row + 1);
}

bool CDlgStatSettings::Validate(bool ok) {
    if (!ok || !model_.Rows().empty()) return true;
    omSettingsManager* manager = GetSettingsDialog();
    if (manager && manager->GetView()) manager->GetView()->ShowMessage(kMsgChooseAColumn);
    return false;
}

bool CDlgStatSettings::ApplyChanges() {
    if (grid_ && grid_->IsCellEditControlEnabled()) grid_->SaveEditControlValue();
    omDir app = AppSection();
    return model_.Save(SettingsDir(), app ? &app : nullptr);
}

void CDlgStatSettings::ResetSettings() {
    omSettingsWxPage::ResetSettings();
    model_.Reset(SettingsDir(), AppSection(), EasyMode());
    problems_ = 0;
    ShowFilters();
    ShowModules();
}

void CDlgStatSettings::LoadFromDir(const omDir& dir, int) { Load(dir); }

void CDlgStatSettings::SaveToDir(omDir& dir, int) {
    omDir app = AppSection();
    model_.Save(dir, app ? &app : nullptr);
}
