#include "stats/gui/stat_settings_grid.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/colour_popup.h"
#include "resources/string_table.h"
#include "stats/stat_column_choice.h"

namespace {

constexpr uint32_t kStrColour = 220;
constexpr COLORREF kHighlightBack = 0xDCDCDC;

struct Heading {
    const char* text;
    int width;
};
constexpr Heading kHeadings[CStatSettingsGrid::kColumnCount] = {
    {"Value", 100}, {"Format", 100}, {"Min", 50}, {"Max", 50}, {"Color", 60}};

// A whole decimal number that fits 32 bits, or none.
std::optional<int32_t> ParseNumber(const char* text) {
    if (!text) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    while (end && *end == ' ') ++end;
    if (end == text || !end || *end != '\0' || errno != 0 || value < INT32_MIN ||
        value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

bool CStatSettingsGrid::Create(wxWindow* parent, wxWindowID id) {
    if (!CreateGrid(parent, id)) return false;
    SetDataSource(&source_);
    SetNumberCols(kColumnCount);
    for (int col = 0; col < kColumnCount; ++col) SetColWidth(col, kHeadings[col].width);
    SetSH_Width(0);
    wxArrayString formats;
    for (const char* name : kStatFormatNames) formats.Add(name);
    auto* attr = new wxGridCellAttr();
    attr->SetEditor(new wxGridCellChoiceEditor(formats));
    SetColAttr(kColFormat, attr);
    Resync();
    return true;
}

void CStatSettingsGrid::OnSetup() {
    SetSelectionMode(wxGridSelectCells);
    SetCellHighlightPenWidth(1);
    const wxFont font = GetParent() ? GetParent()->GetFont() : GetFont();
    const int h = std::abs(font.GetPixelSize().GetHeight());
    if (h > 0) SetDefRowHeight(h + h / 8 + 4);
    SetSelectionBackground(ColourFromColorref(kHighlightBack));
    SetSelectionForeground(*wxBLACK);
}

bool CStatSettingsGrid::IsEditable(int col, long row) const {
    if (col < 0 || col >= kColumnCount || (editable_ & (1u << col)) == 0) return false;
    if (row < 0 || row >= static_cast<long>(model_.Rows().size())) return false;
    // Text columns keep "Text" and have no colour.
    const bool text = model_.Rows()[static_cast<size_t>(row)].def->IsText();
    return !(text && (col == kColFormat || col == kColColour)) && col != kColColour;
}

void CStatSettingsGrid::Resync() {
    SetNumberRows(static_cast<long>(model_.Rows().size()));
    RedrawAll();
}

int CStatSettingsGrid::CurrentRow() const {
    const int row = GetGridCursorRow();
    return row >= 0 && row < static_cast<int>(model_.Rows().size()) ? row : -1;
}

void CStatSettingsGrid::MakeCurrent(int row) {
    if (row < 0 || row >= static_cast<int>(model_.Rows().size())) return;
    SetGridCursor(row, std::max(0, GetGridCursorCol()));
    MakeCellVisible(row, 0);
}

bool CStatSettingsGrid::ChooseColour(int row) {
    if (row < 0 || row >= static_cast<int>(model_.Rows().size())) return false;
    const StatColumnRow& shown = model_.Rows()[static_cast<size_t>(row)];
    if (shown.def->IsText()) return false;
    if (chooser_) {
        const std::optional<uint32_t> colour = chooser_(this, shown.fields.colour);
        if (!colour) return false;
        model_.SetColour(row, *colour);
        RedrawRow(row);
        return true;
    }
    // The picker drops down under the cell; "Default" keeps the colour.
    wxRect cell = GetCellRect(kColColour, row);
    cell.SetPosition(ClientToScreen(cell.GetPosition()));
    const COLORREF current = shown.fields.colour;
    ShowColourPopup(this, cell, current, current, [this, row](COLORREF colour) {
        if (!model_.SetColour(row, colour)) return;
        RedrawRow(row);
    });
    return true;
}

int CStatSettingsGrid::OnEditStart(int col, long row, wxWindow**) {
    return IsEditable(col, row) ? 1 : 0;
}

int CStatSettingsGrid::OnEditFinish(int col, long, wxWindow*, const char* text, bool cancelled) {
    if (cancelled) return 0;
    if (col == kColMinimum || col == kColMaximum) return ParseNumber(text) ? 1 : 0;
    return 1;
}

void CStatSettingsGrid::OnKeyDown(int* key, bool) {
    if (*key == WXK_INSERT) {
        if (IsEditable(GetGridCursorCol(), GetGridCursorRow())) StartEdit();
        *key = 0;
    }
}

void CStatSettingsGrid::OnDClicked(int col, long row, const wxRect&, const wxPoint&, bool) {
    if (col == kColColour) ChooseColour(static_cast<int>(row));
}

long CStatSettingsGrid::RowSource::GetNumRows() {
    return static_cast<long>(grid_.model_.Rows().size());
}

int CStatSettingsGrid::RowSource::GetCell(int col, long row, CUGCell* cell) {
    if (col < 0 || col >= kColumnCount) return 1;
    if (row < 0) {
        cell->SetText(kHeadings[col].text);
        return 0;
    }
    const auto& rows = grid_.model_.Rows();
    if (row >= static_cast<long>(rows.size())) return 1;
    const StatColumnRow& shown = rows[static_cast<size_t>(row)];
    const auto& f = shown.fields;
    switch (col) {
        case kColValue:
            cell->SetText(shown.def->name);
            break;
        case kColFormat:
            cell->SetText(shown.def->IsText() ? kStatFormatNames[kStatDisplayText]
                          : f.displayType >= 0 && f.displayType < kStatFormatCount
                              ? kStatFormatNames[f.displayType]
                              : kStatFormatNames[kStatDisplayText]);
            break;
        case kColMinimum:
            cell->SetText(std::to_string(f.barMinimum).c_str());
            break;
        case kColMaximum:
            cell->SetText(std::to_string(f.barMaximum).c_str());
            break;
        case kColColour:
            if (!shown.def->IsText()) {
                cell->SetText(std::string(LoadResString(kStrColour)).c_str());
                cell->SetTextColor(f.colour);
            }
            break;
        default:
            break;
    }
    return 0;
}

int CStatSettingsGrid::RowSource::SetCell(int col, long row, CUGCell* cell) {
    const auto& rows = grid_.model_.Rows();
    if (row < 0 || row >= static_cast<long>(rows.size())) return 1;
    const int r = static_cast<int>(row);
    const StatColumnRow& shown = rows[static_cast<size_t>(row)];
    const char* text = cell->GetText();
    switch (col) {
        case kColFormat:
            grid_.model_.SetFormat(r, StatFormatIndex(text ? text : ""));
            break;
        case kColMinimum:
            if (auto value = ParseNumber(text)) {
                grid_.model_.SetRange(r, *value, shown.fields.barMaximum);
            }
            break;
        case kColMaximum:
            if (auto value = ParseNumber(text)) {
                grid_.model_.SetRange(r, shown.fields.barMinimum, *value);
            }
            break;
        default:
            return 1;
    }
    return 0;
}
