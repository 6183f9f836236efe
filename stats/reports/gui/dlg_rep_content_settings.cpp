#include "stats/reports/gui/dlg_rep_content_settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <iterator>

#include "foundation/ui/gui/ui_app_context_wx.h"
#include "foundation/ui/settings_manager.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kIdsTitle = 226;
constexpr uint32_t kIdsDescription = 227;

wxArrayString Choices(const char* const* names, size_t count) {
    wxArrayString items;
    for (size_t i = 0; i < count; ++i) items.Add(wxString::FromUTF8(names[i]));
    return items;
}

}  // namespace

std::string CDlgRepContentSettings::GetTitle() const {
    return std::string(LoadResString(kIdsTitle));
}

std::string CDlgRepContentSettings::GetDescription() const {
    return std::string(LoadResString(kIdsDescription));
}

omDir CDlgRepContentSettings::AppSection() const {
    omUiAppContext* context = GetUiAppContext();
    omDir* root = context ? context->GetSettingsTree() : nullptr;
    return root ? root->GetOrCreateSubDir(kKey) : omDir();
}

void CDlgRepContentSettings::CreateControls(wxPanel& panel) {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(&panel, wxID_ANY, "Statistics Module:"), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    module_ = new wxComboBox(&panel, kModuleId, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             nullptr, wxCB_READONLY | wxCB_DROPDOWN);
    module_->SetMinSize(wxSize(80, -1));
    top->Add(module_, 1, wxEXPAND);

    auto* slotRow = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < CReportContentModel::kSlots; ++i) {
        slots_[static_cast<size_t>(i)] =
            new wxToggleButton(&panel, kFirstSlotId + i, wxString::Format("&%d", i + 1),
                               wxDefaultPosition, wxSize(32, -1));
        slotRow->Add(slots_[static_cast<size_t>(i)], 0, wxRIGHT, 2);
        slots_[static_cast<size_t>(i)]->Bind(wxEVT_TOGGLEBUTTON,
                                             [this, i](wxCommandEvent&) { SwitchToSlot(i); });
    }
    enable_ = new wxCheckBox(&panel, kEnableId, "Enable");
    slotRow->Add(enable_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    enable_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnEnable(); });

    auto* values = new wxBoxSizer(wxVERTICAL);
    values->Add(new wxStaticText(&panel, wxID_ANY, "Values:"), 0, wxBOTTOM, 2);
    values_ = new wxListBox(&panel, kValuesId, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxLB_EXTENDED);
    values_->SetMinSize(wxSize(60, 80));
    values->Add(values_, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> buttonDefs[] = {
        {kAddId, "Add"}, {kRemoveId, "Remove"}, {kUpId, "Up"}, {kDownId, "Down"}};
    for (const auto& [id, label] : buttonDefs) {
        buttons->Add(new wxButton(&panel, id, label), 0, wxEXPAND | wxBOTTOM, 4);
    }

    auto* columns = new wxBoxSizer(wxVERTICAL);
    columns->Add(new wxStaticText(&panel, wxID_ANY, "Columns:"), 0, wxBOTTOM, 2);
    grid_ = new wxGrid(&panel, kGridId);
    grid_->CreateGrid(0, kColumnCount);
    grid_->HideRowLabels();
    const std::pair<const char*, int> headings[] = {
        {"Value", 130}, {"Sort", 90}, {"Chart", 100}, {"Chart Entries", 80}};
    for (int col = 0; col < kColumnCount; ++col) {
        grid_->SetColLabelValue(col, headings[col].first);
        grid_->SetColSize(col, headings[col].second);
    }
    grid_->SetMinSize(wxSize(100, 80));
    columns->Add(grid_, 1, wxEXPAND);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(values, 2, wxEXPAND | wxALL, 4);
    lists->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    lists->Add(columns, 3, wxEXPAND | wxALL, 4);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(top, 0, wxEXPAND | wxALL, 4);
    page->Add(slotRow, 0, wxALL, 4);
    page->Add(lists, 1, wxEXPAND);
    panel.SetSizer(page);

    module_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnModuleChosen(); });
    values_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAdd(); });
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, kAddId);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kRemoveId);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(-1); }, kUpId);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(1); }, kDownId);
}

bool CDlgRepContentSettings::DestroyWindow() {
    module_ = nullptr;
    values_ = nullptr;
    grid_ = nullptr;
    enable_ = nullptr;
    slots_.fill(nullptr);
    return omSettingsWxPage::DestroyWindow();
}

void CDlgRepContentSettings::OnInitPage() { Load(SettingsDir()); }

void CDlgRepContentSettings::Load(const omDir& dir) {
    model_.Load(dir);
    if (model_.At(0).module.empty()) model_.Reset(AppSection());
    chooser_.Fill(StatKindMasks{}, true, kEasyStatsDefault);
    slot_ = 0;
    ShowSlot();
}

void CDlgRepContentSettings::StoreGrid() {
    if (!grid_) return;
    if (grid_->IsCellEditControlEnabled()) grid_->SaveEditControlValue();
    const int rows =
        std::min<int>(grid_->GetNumberRows(), static_cast<int>(model_.At(slot_).rows.size()));
    for (int row = 0; row < rows; ++row) {
        model_.SetSort(slot_, row, grid_->GetCellValue(row, kColSort).utf8_string());
        long entries = 0;
        grid_->GetCellValue(row, kColEntries).ToLong(&entries);
        model_.SetChart(slot_, row, grid_->GetCellValue(row, kColChart).utf8_string(),
                        static_cast<int>(entries));
    }
}

void CDlgRepContentSettings::ShowGrid() {
    if (!grid_) return;
    const auto& rows = model_.At(slot_).rows;
    if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
    grid_->AppendRows(static_cast<int>(rows.size()));
    const wxArrayString sorts = Choices(kReportSortNames, std::size(kReportSortNames));
    const wxArrayString charts = Choices(kReportChartNames, std::size(kReportChartNames));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const ReportColumnRow& r = rows[static_cast<size_t>(row)];
        grid_->SetCellValue(row, kColValue, wxString::FromUTF8(r.def->name));
        grid_->SetReadOnly(row, kColValue);
        grid_->SetCellValue(row, kColSort, wxString::FromUTF8(r.SortText()));
        grid_->SetCellEditor(row, kColSort, new wxGridCellChoiceEditor(sorts));
        grid_->SetCellValue(row, kColChart, wxString::FromUTF8(r.ChartText()));
        grid_->SetCellValue(row, kColEntries, wxString::Format("%d", r.Entries()));
        if (r.def->IsText()) {
            // A text column offers no chart.
            grid_->SetReadOnly(row, kColChart);
            grid_->SetReadOnly(row, kColEntries);
        } else {
            grid_->SetCellEditor(row, kColChart, new wxGridCellChoiceEditor(charts));
            grid_->SetCellEditor(row, kColEntries, new wxGridCellNumberEditor(1, 15));
        }
    }
}

void CDlgRepContentSettings::ShowSlot() {
    for (int i = 0; i < CReportContentModel::kSlots; ++i) {
        if (wxToggleButton* button = slots_[static_cast<size_t>(i)]) {
            button->SetValue(i == slot_);
            // An enabled slot's button reads in bold.
            wxFont font = button->GetFont();
            font.SetWeight(i == 0 || model_.At(i).enabled ? wxFONTWEIGHT_BOLD
                                                          : wxFONTWEIGHT_NORMAL);
            button->SetFont(font);
        }
    }
    if (enable_) {
        enable_->SetValue(slot_ == 0 || model_.At(slot_).enabled);
        enable_->Enable(slot_ != 0);
    }
    const std::string& module = model_.At(slot_).module;
    chooser_.SelectModule(module.empty() ? nullptr : module.c_str());
    if (module_) {
        module_->Clear();
        for (const auto& item : chooser_.Items()) module_->Append(wxString::FromUTF8(item.text));
        module_->SetSelection(chooser_.SelectedIndex());
    }
    if (values_) {
        values_->Clear();
        for (const StatColumnDef* def : model_.ValueColumns(slot_)) {
            values_->Append(wxString::FromUTF8(def->name), const_cast<StatColumnDef*>(def));
        }
    }
    ShowGrid();
}

void CDlgRepContentSettings::SwitchToSlot(int slot) {
    if (slot < 0 || slot >= CReportContentModel::kSlots) return;
    if (slot != slot_) {
        StoreGrid();
        slot_ = slot;
    }
    ShowSlot();
}

void CDlgRepContentSettings::OnModuleChosen() {
    if (!module_) return;
    StoreGrid();
    if (!chooser_.SelectIndex(module_->GetSelection())) return;
    const StatTypeEntry* type = chooser_.GetSelectedType();
    if (!type || !model_.ChooseModule(slot_, type->key, AppSection())) return;
    ShowSlot();
}

void CDlgRepContentSettings::OnEnable() {
    if (!enable_ || slot_ == 0) return;
    StoreGrid();
    model_.SetEnabled(slot_, enable_->GetValue());
    ShowSlot();
}

void CDlgRepContentSettings::OnAdd() {
    if (!values_) return;
    StoreGrid();
    wxArrayInt selected;
    values_->GetSelections(selected);
    for (int item : selected) {
        if (const auto* def = static_cast<const StatColumnDef*>(values_->GetClientData(item))) {
            model_.AddColumn(slot_, *def);
        }
    }
    ShowGrid();
}

void CDlgRepContentSettings::OnRemove() {
    if (!grid_) return;
    StoreGrid();
    if (model_.RemoveRow(slot_, grid_->GetGridCursorRow())) ShowGrid();
}

void CDlgRepContentSettings::OnMove(int step) {
    if (!grid_) return;
    StoreGrid();
    const int row = grid_->GetGridCursorRow();
    if (!model_.MoveRow(slot_, row, step)) return;
    ShowGrid();
    grid_->SetGridCursor(row + step, 0);
}

bool CDlgRepContentSettings::CheckSlots() {
    StoreGrid();
    const int refused = model_.FirstRefusedSlot();
    if (refused < 0) return true;
    if (omSettingsManager* manager = GetSettingsDialog(); manager && manager->GetView()) {
        manager->GetView()->ShowMessage(kMsgChooseAColumn);
    }
    SwitchToSlot(refused);
    return false;
}

bool CDlgRepContentSettings::Validate(bool ok) { return !ok || CheckSlots(); }

bool CDlgRepContentSettings::ApplyChanges() {
    if (!CheckSlots()) return false;
    omDir app = AppSection();
    return model_.Save(SettingsDir(), app.IsNull() ? nullptr : &app);
}

void CDlgRepContentSettings::ResetSettings() {
    omSettingsWxPage::ResetSettings();
    model_.Reset(AppSection());
    omDir& settings = SettingsDir();
    settings.Reset();
    model_.Save(settings, nullptr);
    slot_ = 0;
    chooser_.Fill(StatKindMasks{}, true, kEasyStatsDefault);
    ShowSlot();
}

void CDlgRepContentSettings::LoadFromDir(const omDir& dir, int) { Load(dir); }

void CDlgRepContentSettings::SaveToDir(omDir& dir, int) {
    if (!CheckSlots()) return;
    model_.Save(dir, nullptr);
}
