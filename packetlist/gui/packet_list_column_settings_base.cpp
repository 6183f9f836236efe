/*
 * Keeps the chosen columns in rows_, which the grid reads through the nested RowSource; each
 * change of the row count is followed by Resync, so the grid's row count and drawing match the
 * vector. The page base lays out the value list, the four buttons and that grid side by side,
 * binds the buttons on the page's panel, and turns the buttons into grid edits: Add copies the
 * selected values in after the last selected row, Remove deletes the selected rows, and Up and
 * Down swap the cursor's row with a neighbour. Each subclass says through RowForItem which text
 * and key a value-list item becomes.
 */
#include "packetlist/gui/packet_list_column_settings_base.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

#include "foundation/ui/ug_cell.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// The least size of both lists, in pixels.
constexpr int kListMinWidth = 160;
constexpr int kListMinHeight = 120;

}  // namespace

bool CColumnSettingsGrid::Create(wxWindow* parent, wxWindowID id, const std::string& heading,
                                 int width) {
    heading_ = heading;
    // The data source is set only once the grid window exists, and the column setup follows it.
    if (!CreateGrid(parent, id)) return false;
    SetDataSource(&source_);
    SetNumberCols(1);
    SetColWidth(0, width);
    // A width of zero leaves no room beside the single column.
    SetSH_Width(0);
    SetSelectionMode(wxGridSelectRows);
    EnableEditing(false);
    // Brings the row count up to rows_, which may already hold rows when Create runs.
    Resync();
    return true;
}

int CColumnSettingsGrid::RowSource::GetCell(int col, long row, CUGCell* cell) {
    // Only column 0 exists; any other column is answered with 1 and left unfilled.
    if (col != 0) return 1;
    // Row -1 is the column heading, which shows the text given to Create.
    if (row < 0) {
        cell->SetText(grid_.heading_.c_str());
    } else if (row < grid_.RowCount()) {
        const Row& shown = grid_.RowAt(static_cast<int>(row));
        cell->SetText(shown.text.c_str());
        // The key goes into the cell's param, so the grid's cells carry the page's key beside the
        // text.
        cell->SetParam(shown.key);
    }
    return 0;
}

void CColumnSettingsGrid::Resync() {
    // Every edit that adds or removes rows has to come through here: the grid shows as many rows
    // as SetNumberRows was last given, not as many as rows_ holds.
    SetNumberRows(RowCount());
    RedrawAll();
}

int CColumnSettingsGrid::InsertRow(int position, std::string text, intptr_t key) {
    // Out-of-range positions stick to the ends: with 3 rows, 7 appends at 3 and -2 inserts at 0.
    position = std::clamp(position, 0, RowCount());
    rows_.insert(rows_.begin() + position, Row{std::move(text), key});
    Resync();
    return position;
}

// An index outside the rows changes nothing.
void CColumnSettingsGrid::DeleteRowAt(int row) {
    if (row < 0 || row >= RowCount()) return;
    rows_.erase(rows_.begin() + row);
    Resync();
}

void CColumnSettingsGrid::SwapRows(int a, int b) {
    if (a < 0 || b < 0 || a >= RowCount() || b >= RowCount()) return;
    std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]);
    // The row count stays the same, so a redraw is enough and no Resync is needed.
    RedrawAll();
}

void CColumnSettingsGrid::RemoveAllRows() {
    rows_.clear();
    // The selection is cleared before the row count drops, so no selected index points past the
    // rows.
    ClearSelection();
    Resync();
}

std::vector<int> CColumnSettingsGrid::SelectedRows() const {
    std::vector<int> rows;
    // Indices outside the rows are dropped, and sorting and then removing duplicates gives each
    // row once in ascending order, which OnAdd and OnRemove depend on.
    for (int row : GetSelectedRows()) {
        if (row >= 0 && row < RowCount()) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CColumnSettingsGrid::CurrentRow() const {
    const int row = GetGridCursorRow();
    // A cursor off the rows, for example while the grid is empty, counts as none.
    return row >= 0 && row < RowCount() ? row : -1;
}

void CColumnSettingsGrid::MakeCurrent(int row) {
    if (row < 0 || row >= RowCount()) return;
    // The cursor goes to the row's only cell and the grid scrolls so that the row can be seen.
    SetGridCursor(row, 0);
    MakeCellVisible(row, 0);
}

std::string CDlgColumnSettingsBase::GetGroupName() const {
    return std::string(LoadResString(kStrCommonGroup));
}

void CDlgColumnSettingsBase::ResetSettings() {
    omSettingsWxPage::ResetSettings();
    // The base resets first, so the page counts as loaded only afterwards.
    loaded_ = true;
}

void CDlgColumnSettingsBase::CreateControls(wxPanel& panel) {
    auto* values = new wxBoxSizer(wxVERTICAL);
    values->Add(new wxStaticText(&panel, kIdValuesLabel, "Values:"), 0, wxBOTTOM, 2);
    valueList_ = new wxListCtrl(&panel, kIdValueList, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_NO_HEADER);
    // A single column with no header; OnInitPage sizes it to the items.
    valueList_->InsertColumn(0, wxString());
    // Both lists scroll: they ask for no more room than a few rows of names,
    // whatever their contents would fill.
    valueList_->SetMinSize(wxSize(kListMinWidth, kListMinHeight));
    values->Add(valueList_, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> buttonDefs[] = {{kIdAddColumn, "Add"},
                                                      {kIdRemoveColumn, "Remove"},
                                                      {kIdColumnUp, "Up"},
                                                      {kIdColumnDown, "Down"}};
    for (const auto& [id, label] : buttonDefs) {
        buttons->Add(new wxButton(&panel, id, label), 0, wxEXPAND | wxBOTTOM, 4);
    }

    auto* columns = new wxBoxSizer(wxVERTICAL);
    columns->Add(new wxStaticText(&panel, kIdColumnsLabel, "Columns:"), 0, wxBOTTOM, 2);
    grid_ = new CColumnSettingsGrid();
    grid_->Create(&panel, kIdColumnGrid, GridHeading(), GridColumnWidth());
    grid_->SetMinSize(wxSize(kListMinWidth, kListMinHeight));
    columns->Add(grid_, 1, wxEXPAND);

    separators_[0] =
        new wxStaticLine(&panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    separators_[1] =
        new wxStaticLine(&panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(values, 1, wxEXPAND | wxALL, 4);
    row->Add(separators_[0], 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    row->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->Add(separators_[1], 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    row->Add(columns, 1, wxEXPAND | wxALL, 4);
    panel.SetSizer(row);

    // The buttons are bound on the panel, so their clicks reach these handlers as the events
    // travel up from each button.
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, kIdAddColumn);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kIdRemoveColumn);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnUp(); }, kIdColumnUp);
    panel.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDown(); }, kIdColumnDown);
    // Activating a value, by double click or Enter, does what Add does.
    valueList_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgColumnSettingsBase::OnValueActivated, this);
}

// The pointers are cleared so that AppendValue, OnAdd and the other handlers return early instead
// of touching destroyed controls.
bool CDlgColumnSettingsBase::DestroyWindow() {
    // The controls are children of the page's panel and go with it.
    grid_ = nullptr;
    valueList_ = nullptr;
    separators_[0] = separators_[1] = nullptr;
    return omSettingsWxPage::DestroyWindow();
}

void CDlgColumnSettingsBase::OnInitPage() {
    // Autosizing fits the column to whatever items the list holds at this point.
    if (valueList_) valueList_->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

void CDlgColumnSettingsBase::AppendValue(const std::string& text, intptr_t data) {
    if (!valueList_) return;
    const long item = valueList_->InsertItem(valueList_->GetItemCount(), wxString::FromUTF8(text));
    // The key is stored as the item's data, so RowForItem can later read it back from the item
    // alone.
    valueList_->SetItemPtrData(item, static_cast<wxUIntPtr>(data));
}

void CDlgColumnSettingsBase::OnValueActivated(wxListEvent&) { OnAdd(); }

void CDlgColumnSettingsBase::OnAdd() {
    if (!valueList_ || !grid_) return;
    const std::vector<int> selected = grid_->SelectedRows();
    // Values go right after the last selected grid row, or at the end when nothing is selected:
    // with rows 1 and 4 selected and two values picked, they land at 5 and 6 and the cursor ends
    // on 6.
    int at = selected.empty() ? grid_->RowCount() : selected.back() + 1;
    int last = -1;
    for (long item = valueList_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
         item != -1; item = valueList_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        CColumnSettingsGrid::Row row = RowForItem(item);
        last = grid_->InsertRow(at++, std::move(row.text), row.key);
    }
    // When no value was selected, the grid stays as it was.
    if (last < 0) return;
    // The old selection is dropped and the cursor is put on the last row added.
    grid_->ClearSelection();
    grid_->MakeCurrent(last);
    grid_->RedrawAll();
}

void CDlgColumnSettingsBase::OnRemove() {
    if (!grid_ || grid_->RowCount() == 0) return;
    const std::vector<int> selected = grid_->SelectedRows();
    if (selected.empty()) return;
    // Deleting from the highest index down keeps the lower indices valid: with {1, 3} selected,
    // row 3 goes first and row 1 is still row 1.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) grid_->DeleteRowAt(*row);
    grid_->ClearSelection();
    // The cursor goes to the row that now sits where the first removed one was, or to the last
    // row; with no rows left this is -1, which MakeCurrent ignores.
    grid_->MakeCurrent(std::min(selected.front(), grid_->RowCount() - 1));
}

void CDlgColumnSettingsBase::Move(int step) {
    if (!grid_) return;
    const int row = grid_->CurrentRow();
    const int other = row + step;
    // Without a cursor row, and at either end, nothing moves: Up on row 0 gives -1.
    if (row < 0 || other < 0 || other >= grid_->RowCount()) return;
    grid_->SwapRows(row, other);
    grid_->ClearSelection();
    // The cursor follows the moved row, so repeated Up or Down keeps moving the same column.
    grid_->MakeCurrent(other);
}

void CDlgColumnSettingsBase::OnUp() { Move(-1); }
void CDlgColumnSettingsBase::OnDown() { Move(1); }
