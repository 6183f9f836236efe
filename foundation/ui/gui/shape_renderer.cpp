/*
 * Draws a shape cell: first its background, then a marker only when the cell's parameter is set
 * with bit 0 on.
 */
#include "foundation/ui/gui/shape_renderer.h"

#include <wx/dc.h>

#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/horz_bar_layout.h"

void omShapeCellType::OnDraw(wxDC& dc, const wxRect& rect, int, long, CUGCell* cell, bool, bool) {
    // The background is the cell's own colour, selected or not.
    DrawBackground(dc, rect, *cell, false);
    if (!cell->IsSet(CUGCell::kParamSet) || (cell->GetParam() & 1) == 0) return;
    // For example, a cell at x 10, y 20, 30 wide and 16 high is passed as edges {10, 20, 40, 36}.
    const omRect m = ShapeMarkerRect({rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(wxBrush(ColourFromColorref(kMarkerColour)));
    dc.DrawRoundedRectangle(m.left, m.top, m.Width(), m.Height(), 3);
}
