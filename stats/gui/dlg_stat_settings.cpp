/*
 * Implements the single-slot statistics page on top of a CStatSettingsModel. The base builds the
 * controls, and CreateGrid adds a CStatSettingsGrid over the same model. Each handler changes the
 * model first, then resyncs the grid and moves its current row to match. Loading and resetting
 * fill the model from the settings directory and the application section, then redraw every
 * control. Applying first writes any open cell edit into the model and then saves.
 */
#include "stats/gui/dlg_stat_settings.h"

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>

#include <algorithm>

#include "resources/string_table.h"
#include "stats/gui/stat_settings_grid.h"

namespace {

// These are string-table ids for the page's title and description.
constexpr uint32_t kStrTitle = 218;
constexpr uint32_t kStrDescription = 219;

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

wxWindow* CDlgStatSettings::CreateGrid(wxPanel& panel) {
    grid_ = new CStatSettingsGrid(model_);
    grid_->Create(&panel, kGridId);
    // Each bit is a grid column index; only Format, Minimum and Maximum can be typed into in
    // place.
    grid_->SetEditableMask(kEditableColumns);
    return grid_;
}

bool CDlgStatSettings::DestroyWindow() {
    // The grid is nulled before the panel goes, so every handler that checks grid_ returns early.
    grid_ = nullptr;
    return CDlgStatColumnSettingsBase::DestroyWindow();
}

void CDlgStatSettings::OnInitPage() { Load(SettingsDir()); }

void CDlgStatSettings::Load(const omDir& dir) {
    problems_ = model_.Load(dir, AppSection(), EasyMode());
    // The problem bits are always kept for LastProblems, but only the bits in kReportedProblems
    // raise the warning.
    if (problems_ & kReportedProblems) {
        wxLogWarning(
            "The stored statistics settings could not be read completely; "
            "the page shows what could be kept.");
    }
    ShowAll();
}

void CDlgStatSettings::ShowAll() {
    ShowFilter();
    ShowModules();
    ShowColumns();
}

void CDlgStatSettings::ShowColumns() {
    ShowValues(model_.ValueColumns());
    if (grid_) grid_->Resync();
}

void CDlgStatSettings::OnModuleChosen() {
    wxComboBox* module = GetModuleCombo();
    if (!module) return;
    // The value list and the grid are redrawn only when ChooseModule reports that the choice took
    // effect.
    if (model_.ChooseModule(module->GetSelection(), AppSection())) ShowColumns();
}

void CDlgStatSettings::OnAdd() {
    wxListBox* values = GetValueList();
    if (!values || !grid_) return;
    wxArrayInt selected;
    values->GetSelections(selected);
    const int current = grid_->CurrentRow();
    // New columns go after the current row, or at the end when there is none. Example: with 4
    // rows, current row 1 and three values selected, they land at 2, 3 and 4, and row 4 becomes
    // current. A value that AddColumn refuses does not advance the position.
    int at = current < 0 ? static_cast<int>(model_.Rows().size()) : current + 1;
    int last = -1;
    for (int item : selected) {
        const auto* def = static_cast<const StatColumnDef*>(values->GetClientData(item));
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
    // The current row stays at the same index, or falls back to the new last row. Example:
    // removing row 2 of 3 leaves 2 rows and selects min(2, 1) = 1.
    grid_->MakeCurrent(std::min(row, static_cast<int>(model_.Rows().size()) - 1));
}

void CDlgStatSettings::OnMove(int step) {
    if (!grid_) return;
    const int row = grid_->CurrentRow();
    if (!model_.MoveRow(row, step)) return;
    grid_->Resync();
    // The current row follows the moved row to its new index.
    grid_->MakeCurrent(row + step);
}

bool CDlgStatSettings::Validate(bool ok) {
    // Only OK with an empty column list is refused; any other call passes.
    if (!ok || !model_.Rows().empty()) return true;
    ShowChooseAColumn();
    return false;
}

bool CDlgStatSettings::ApplyChanges() {
    // A cell still being edited is written into the model first; otherwise the value being typed
    // would be missing from the save.
    if (grid_ && grid_->IsCellEditControlEnabled()) grid_->SaveEditControlValue();
    omDir app = AppSection();
    // The application section is passed only when it exists, so the module's last columns are
    // stored only then.
    return model_.Save(SettingsDir(), app ? &app : nullptr);
}

void CDlgStatSettings::ResetSettings() {
    // The base reset runs first, then the model is rebuilt from the settings. Old problem bits are
    // cleared because they describe a load that no longer applies.
    CDlgStatColumnSettingsBase::ResetSettings();
    model_.Reset(SettingsDir(), AppSection(), EasyMode());
    problems_ = 0;
    ShowAll();
}

void CDlgStatSettings::LoadFromDir(const omDir& dir, int) { Load(dir); }

// The save result and the flags are not used here.
void CDlgStatSettings::SaveToDir(omDir& dir, int) {
    omDir app = AppSection();
    model_.Save(dir, app ? &app : nullptr);
}
