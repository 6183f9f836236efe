/*
 * Draws unsigned 32- and 64-bit cell values as decimal text. Each number is formatted into a stack
 * buffer, which the cell takes as its text, and the base cell type then draws it as ordinary text.
 * Afterwards the cell gets its number back.
 */
#include "foundation/ui/gui/uval_text_renderer.h"

#include <charconv>

namespace {

// Draws the number as external text of a local buffer, then gives the cell
// its number back.
template <size_t N, typename T>
void DrawNumber(CUGCellType& type, wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell,
                bool selected, bool current, T value, void (CUGCell::*restore)(T)) {
    char buf[N];
    // One byte is kept for the terminator; 16 bytes hold any 32-bit value's 10 digits and 32 any
    // 64-bit value's 20.
    const auto [end, ec] = std::to_chars(buf, buf + N - 1, value);
    *end = '\0';
    // An alignment the data source set is kept; otherwise numbers align right.
    if (!cell->IsSet(CUGCell::kAlignmentSet)) cell->SetAlignment(kUgAlignRight | kUgAlignVCenter);
    cell->SetExternalTextWithLength(buf, end - buf);
    // The qualified call reaches the base draw directly, so this override does not recurse.
    type.CUGCellType::OnDraw(dc, rect, col, row, cell, selected, current);
    (cell->*restore)(value);
}

}  // namespace

void omUVal32TextCellType::OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell,
                                  bool selected, bool current) {
    DrawNumber<16>(*this, dc, rect, col, row, cell, selected, current, cell->GetUInt32(),
                   &CUGCell::SetUInt32);
}

void omUVal64TextCellType::OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell,
                                  bool selected, bool current) {
    DrawNumber<32>(*this, dc, rect, col, row, cell, selected, current, cell->GetUInt64(),
                   &CUGCell::SetUInt64);
}
