#pragma once

#include <wx/gdicmn.h>

#include "foundation/ui/ug_cell.h"

class wxDC;
class CUGCtrl;

// Messages that cell types send to their grid (CUGCtrl::OnCellTypeNotify).
inline constexpr long kUgCtButtonClick = 1;

// A way of drawing cells. Grids hold their cell types by index (0 is the
// standard text type); a cell picks one with its cell-type property. Types
// override OnDraw and, when they react to the mouse, OnLClicked.
class CUGCellType {
  public:
    virtual ~CUGCellType() = default;

    // Draws one cell into rect. The grid has selected its font into the dc.
    virtual void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell,
                        bool selected, bool current);
    // A left click in a cell of this type; true when the type used it.
    virtual bool OnLClicked(CUGCtrl& grid, int typeIndex, int col, long row, const wxRect& rect,
                            const wxPoint& point);
    // Draws a column heading whose cell names this type, inside the heading's
    // border (drawn by the grid); by default its text as the grid draws labels.
    virtual void OnDrawHeading(CUGCtrl& grid, wxDC& dc, const wxRect& rect, int col, CUGCell* cell);

    // Room between a cell's text and each of its sides.
    static constexpr int kTextMargin = 3;

    // The text as it fits a width in the DC's font: unchanged, or with an
    // ellipsis in its middle (a pair "A <-> B" or "A -> B" in the middle of
    // each side) or at its end when the alignment asks for it.
    static wxString FittedText(wxDC& dc, const wxString& text, int width, int align);

  protected:
    // The standard pieces that the program's types build on.
    static void DrawBackground(wxDC& dc, const wxRect& rect, const CUGCell& cell, bool selected);
    // The cell's text in its colour and alignment (left and centred vertically
    // when it has none), 3 pixels from the sides, clipped to the cell.
    static void DrawText(wxDC& dc, const wxRect& rect, const CUGCell& cell, bool selected);
    static wxColour TextColour(const CUGCell& cell, bool selected);
};

// Text with a small "..." button at the right; a click on the button
// notifies the grid.
class CUGEllipsisType : public CUGCellType {
  public:
    void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell, bool selected,
                bool current) override;
    bool OnLClicked(CUGCtrl& grid, int typeIndex, int col, long row, const wxRect& rect,
                    const wxPoint& point) override;
    static wxRect ButtonRect(const wxRect& cell);
};

// A push button showing the cell's text; a click notifies the grid.
class CUGButtonType : public CUGCellType {
  public:
    void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell, bool selected,
                bool current) override;
    bool OnLClicked(CUGCtrl& grid, int typeIndex, int col, long row, const wxRect& rect,
                    const wxPoint& point) override;
};

// A plain progress bar of the cell's value in percent (0 to 100).
class CUGProgressType : public CUGCellType {
  public:
    void OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell, bool selected,
                bool current) override;
};

// A column heading with a sort arrow at its right: the cell's type extension
// says the direction (kAscending: pointing up, kDescending: pointing down);
// any other extension shows the text alone.
class CUGSortArrowType : public CUGCellType {
  public:
    static constexpr int kAscending = 16;
    static constexpr int kDescending = 32;

    void OnDrawHeading(CUGCtrl& grid, wxDC& dc, const wxRect& rect, int col,
                       CUGCell* cell) override;
    // Where the arrow goes in a heading's inner rectangle.
    static wxRect ArrowRect(const wxRect& heading);
    // The width a heading of that height needs (its border included) to
    // show a text of `textWidth` whole beside the arrow.
    static int HeadingWidth(int textWidth, int headingHeight);
};
