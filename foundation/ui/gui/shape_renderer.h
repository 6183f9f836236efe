#pragma once

#include "foundation/ui/gui/cell_type_renderer.h"

// A flag marker: when bit 0 of the cell's parameter is set, a rounded
// rectangle with a black 1-pixel outline filled with 0x00FFFF00.
class omShapeCellType : public CUGCellType {
  public:
    static constexpr COLORREF kMarkerColour = 0x00FFFF00;

    void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell, bool selected,
                bool current) override;
};
