/*
 * Runs the report content page against a CReportContentModel that holds each slot's module,
 * enabled flag and column rows, while the controls show only the current slot. Every handler that
 * changes the slot, module, enabled flag or rows first calls StoreGrid to fold pending grid edits
 * into the model. It then changes the model and rebuilds the view through ShowSlot or ShowGrid.
 * Loading, applying, resetting and saving go through the model and the display filter. CheckSlots
 * gates OK, Apply and Save, so a refused slot is shown instead of stored.
 */
#include "stats/reports/gui/dlg_rep_content_settings.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/panel.h>

#include <iterator>

#include "resources/string_table.h"

namespace {

constexpr uint32_t kIdsTitle = 226;
constexpr uint32_t kIdsDescription = 227;
constexpr uint32_t kMsgChooseAStatisticsModule = 3014;

// Builds the items of a choice editor from a C array of UTF-8 names.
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

wxWindow* CDlgRepContentSettings::CreateGrid(wxPanel& panel) {
    grid_ = new wxGrid(&panel, kGridId);
    // The grid starts with no rows; ShowGrid appends one per column row of the current slot.
    grid_->CreateGrid(0, kColumnCount);
    grid_->HideRowLabels();
    // One heading and width per Column value, so this array must stay in step with the enum's
    // order and kColumnCount.
    const std::pair<const char*, int> headings[] = {
        {"Value", 130}, {"Sort", 90}, {"Chart", 100}, {"Chart Entries", 80}};
    for (int col = 0; col < kColumnCount; ++col) {
        grid_->SetColLabelValue(col, headings[col].first);
        grid_->SetColSize(col, headings[col].second);
    }
    return grid_;
}

bool CDlgRepContentSettings::DestroyWindow() {
    // The grid goes with the window, so the pointer is cleared first; StoreGrid and ShowGrid then
    // do nothing until CreateGrid runs again.
    grid_ = nullptr;
    return CDlgStatColumnSettingsBase::DestroyWindow();
}

void CDlgRepContentSettings::OnInitPage() { Load(SettingsDir()); }

void CDlgRepContentSettings::Load(const omDir& dir) {
    model_.Load(dir);
    if (model_.At(0).module.empty()) {
        // A new section: the page's defaults with the last display filter.
        model_.Reset(AppSection());
        LoadDisplayFilter(AppSection().GetSubDir(kFilterDefaultsKey));
    } else {
        LoadDisplayFilter(dir);
    }
    // A load always restarts at the first slot.
    slot_ = 0;
    ShowFilter();
    ShowSlot();
}

void CDlgRepContentSettings::RefillChooser() {
    chooser_.Fill(filter_.GetMasks(), true, EasyMode());
}

void CDlgRepContentSettings::StoreGrid() {
    if (!grid_) return;
    // A cell still being edited is committed first, or its new value would be lost.
    if (grid_->IsCellEditControlEnabled()) grid_->SaveEditControlValue();
    // Only rows present both in the grid and in the slot's rows are read.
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
    // Rows are rebuilt from scratch, which drops edits not yet stored, so every caller that may
    // have edits calls StoreGrid first.
    if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
    grid_->AppendRows(static_cast<int>(rows.size()));
    const wxArrayString sorts = Choices(kReportSortNames, std::size(kReportSortNames));
    const wxArrayString charts = Choices(kReportChartNames, std::size(kReportChartNames));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const ReportColumnRow& r = rows[static_cast<size_t>(row)];
        grid_->SetCellValue(row, kColValue, wxString::FromUTF8(r.def->name));
        grid_->SetReadOnly(row, kColValue);
        grid_->SetCellValue(row, kColSort, wxString::FromUTF8(r.SortText()));
        // Each cell gets its own editor instance, which wxGrid takes over.
        grid_->SetCellEditor(row, kColSort, new wxGridCellChoiceEditor(sorts));
        grid_->SetCellValue(row, kColChart, wxString::FromUTF8(r.ChartText()));
        grid_->SetCellValue(row, kColEntries, wxString::Format("%d", r.Entries()));
        if (r.def->IsText()) {
            // A text column offers no chart.
            grid_->SetReadOnly(row, kColChart);
            grid_->SetReadOnly(row, kColEntries);
        } else {
            grid_->SetCellEditor(row, kColChart, new wxGridCellChoiceEditor(charts));
            // Chart entries are edited as a number from 1 to 15.
            grid_->SetCellEditor(row, kColEntries, new wxGridCellNumberEditor(1, 15));
        }
    }
}

void CDlgRepContentSettings::ShowSlot() {
    ShowSlots(slot_, [this](int slot) { return model_.At(slot).enabled; });
    // Every type first, so that the slot's module is found even when the
    // filter leaves it out; the filtered refill keeps it listed.
    const std::string& module = model_.At(slot_).module;
    chooser_.Fill(StatKindMasks{}, true, EasyMode());
    // A slot without a module selects nothing in the chooser.
    chooser_.SelectModule(module.empty() ? nullptr : module.c_str());
    RefillChooser();
    ShowModules();
    ShowValues(model_.ValueColumns(slot_));
    ShowGrid();
}

void CDlgRepContentSettings::SwitchToSlot(int slot) {
    if (slot < 0 || slot >= CReportContentModel::kSlots) return;
    if (slot != slot_) {
        // Edits belong to the slot being left, so they are stored before slot_ changes; choosing
        // the current slot again only refreshes it.
        StoreGrid();
        slot_ = slot;
    }
    ShowSlot();
}

void CDlgRepContentSettings::OnModuleChosen() {
    wxComboBox* module = GetModuleCombo();
    if (!module) return;
    // Edits are stored before anything is checked, so they are kept even when the chooser or the
    // model then refuses the module.
    StoreGrid();
    if (!chooser_.SelectIndex(module->GetSelection())) return;
    const StatTypeEntry* type = chooser_.GetSelectedType();
    if (!type || !model_.ChooseModule(slot_, type->key, AppSection())) return;
    ShowSlot();
}

void CDlgRepContentSettings::OnEnable() {
    wxCheckBox* enable = GetEnable();
    // Slot 0 always stays enabled, so the box is ignored there.
    if (!enable || slot_ == 0) return;
    StoreGrid();
    model_.SetEnabled(slot_, enable->GetValue());
    ShowSlot();
}

void CDlgRepContentSettings::OnAdd() {
    wxListBox* values = GetValueList();
    if (!values) return;
    StoreGrid();
    wxArrayInt selected;
    values->GetSelections(selected);
    for (int item : selected) {
        // Only items carrying a StatColumnDef pointer as client data are added; the others are
        // skipped.
        if (const auto* def = static_cast<const StatColumnDef*>(values->GetClientData(item))) {
            model_.AddColumn(slot_, *def);
        }
    }
    ShowGrid();
}

void CDlgRepContentSettings::OnRemove() {
    if (!grid_) return;
    StoreGrid();
    // The model decides whether the cursor row can be removed, and the grid is rebuilt only when
    // it reports a removal.
    if (model_.RemoveRow(slot_, grid_->GetGridCursorRow())) ShowGrid();
}

void CDlgRepContentSettings::OnMove(int step) {
    if (!grid_) return;
    StoreGrid();
    const int row = grid_->GetGridCursorRow();
    if (!model_.MoveRow(slot_, row, step)) return;
    ShowGrid();
    // The cursor follows the moved row, so moving row 2 with step -1 puts the cursor on row 1.
    grid_->SetGridCursor(row + step, 0);
}

bool CDlgRepContentSettings::CheckSlots() {
    StoreGrid();
    const int refused = model_.FirstRefusedSlot();
    if (refused < 0) return true;
    // A section without a statistics module has no columns to choose from.
    if (model_.At(refused).module.empty()) {
        ShowPageMessage(kMsgChooseAStatisticsModule);
    } else {
        ShowChooseAColumn();
    }
    // SwitchToSlot stores the grid once more, then makes the refused slot current so the message
    // refers to what is shown.
    SwitchToSlot(refused);
    return false;
}

// Only an OK is checked; leaving the page any other way skips the slot checks.
bool CDlgRepContentSettings::Validate(bool ok) { return !ok || CheckSlots(); }

bool CDlgRepContentSettings::ApplyChanges() {
    if (!CheckSlots()) return false;
    omDir app = AppSection();
    omDir& settings = SettingsDir();
    // The application section gets a copy only when it exists.
    if (!model_.Save(settings, app.IsNull() ? nullptr : &app)) return false;
    SaveDisplayFilter(settings, true);
    return true;
}

void CDlgRepContentSettings::ResetSettings() {
    CDlgStatColumnSettingsBase::ResetSettings();
    const omDir app = AppSection();
    model_.Reset(app);
    LoadDisplayFilter(app.GetSubDir(kFilterDefaultsKey));
    omDir& settings = SettingsDir();
    // The settings directory is cleared before the defaults are written back, so no stored value
    // survives a reset.
    settings.Reset();
    model_.Save(settings, nullptr);
    SaveDisplayFilter(settings, false);
    slot_ = 0;
    ShowFilter();
    ShowSlot();
}

void CDlgRepContentSettings::LoadFromDir(const omDir& dir, int) { Load(dir); }

void CDlgRepContentSettings::SaveToDir(omDir& dir, int) {
    // A refused slot stops the save with nothing written, and the filter is saved only when the
    // model saved.
    if (!CheckSlots()) return;
    if (model_.Save(dir, nullptr)) SaveDisplayFilter(dir, false);
}
