#pragma once

#include "foundation/ui/gui/cell_type_renderer.h"

// Unsigned 32- and 64-bit values that the data source delivers as numbers
// (data types 7 and 8), drawn as decimal text, right-aligned unless the cell
// has an alignment.
class omUVal32TextCellType : public CUGCellType {
  public:
    void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell, bool selected,
                bool current) override;
};

class omUVal64TextCellType : public CUGCellType {
  public:
    void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell, bool selected,
                bool current) override;
};
