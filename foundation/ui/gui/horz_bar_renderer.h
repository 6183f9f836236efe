#pragma once

#include <string>

#include "foundation/ui/gui/cell_type_renderer.h"
#include "foundation/ui/horz_bar_layout.h"

class omHorzBarBitmap;

// Horizontal bars between a minimum and a maximum with a text; the cell's
// parameter points to its omHorzBarRange (no parameter: background only).
// omHorzBarCellType shows a 32-bit value (or the cell's text as a number)
// with the range's suffix; the 64 variant a 64-bit value; the Perc variants
// the value's share of the range in percent.
class omHorzBarCellType : public CUGCellType {
  public:
    omHorzBarCellType() = default;
    void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell, bool selected,
                bool current) override;

    // Draws the bar (when the range has a bitmap) and the text into the cell.
    static void DrawBar(wxDC& dc, const wxRect& rect, const CUGCell& cell, const std::string& text,
                        const omHorzBarBitmap* bitmap, double fraction);

  protected:
    explicit omHorzBarCellType(omHorzBarKind kind) : kind_(kind) {}

  private:
    omHorzBarKind kind_ = omHorzBarKind::kValue32;
};

class omHorzBar64CellType : public omHorzBarCellType {
  public:
    omHorzBar64CellType() : omHorzBarCellType(omHorzBarKind::kValue64) {}
};

class omHorzBarPercCellType : public omHorzBarCellType {
  public:
    omHorzBarPercCellType() : omHorzBarCellType(omHorzBarKind::kPercent32) {}
};

class omHorzBar64PercCellType : public omHorzBarCellType {
  public:
    omHorzBar64PercCellType() : omHorzBarCellType(omHorzBarKind::kPercent64) {}
};
