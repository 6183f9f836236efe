#include "foundation/ui/gui/cell_type_renderer.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/ug_ctrl.h"

namespace {

wxString CellText(const CUGCell& cell) {
    const char* text = cell.GetText();
    if (!text) return wxString();
    return wxString::FromUTF8(text, static_cast<size_t>(cell.GetTextLength()));
}

// The height of a line of the DC's font. On cairo DCs measuring lays a text
// out, and a grid page draws hundreds of cells in one or two fonts: the last
// height is kept with its font and scale (cells are drawn on the UI thread).
wxCoord CharHeight(wxDC& dc) {
    static wxFont font;
    static double scaleY = 0;
    static wxCoord height = 0;
    double x = 1, y = 1;
    dc.GetUserScale(&x, &y);
    const wxFont& current = dc.GetFont();
    if (!font.IsOk() || y != scaleY || !font.IsSameAs(current)) {
        height = dc.GetCharHeight();
        font = current;
        scaleY = y;
    }
    return height;
}

}  // namespace

void CUGCellType::OnDraw(wxDC& dc, const wxRect& rect, int, long, CUGCell* cell, bool selected,
                         bool) {
    DrawBackground(dc, rect, *cell, selected);
    DrawText(dc, rect, *cell, selected);
}

bool CUGCellType::OnLClicked(CUGCtrl&, int, int, long, const wxRect&, const wxPoint&) {
    return false;
}

void CUGCellType::OnDrawHeading(CUGCtrl& grid, wxDC& dc, const wxRect& rect, int, CUGCell* cell) {
    int horizontal = 0, vertical = 0;
    grid.GetColLabelAlignment(&horizontal, &vertical);
    dc.SetFont(grid.GetLabelFont());
    dc.SetTextForeground(grid.GetLabelTextColour());
    const wxString text = CellText(*cell);
    // A text too long for its heading shows its beginning.
    if (dc.GetTextExtent(text).x > rect.width) horizontal = wxALIGN_LEFT;
    wxDCClipper clip(dc, rect);
    grid.DrawTextRectangle(dc, text, rect, horizontal, vertical);
}

void CUGCellType::DrawBackground(wxDC& dc, const wxRect& rect, const CUGCell& cell, bool selected) {
    wxColour back;
    if (selected) {
        back = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    } else {
        back = cell.IsSet(CUGCell::kBackColorSet)
                   ? ColourFromColorref(cell.GetBackColor())
                   : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(rect);
}

wxColour CUGCellType::TextColour(const CUGCell& cell, bool selected) {
    if (selected) return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    return cell.IsSet(CUGCell::kTextColorSet)
               ? ColourFromColorref(cell.GetTextColor())
               : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}

namespace {

// Where the address part of a MAC address's system name starts: the "-" of
// "<vendor>-XXXXXX" (8 digits for IPv6 neighbour discovery), or the blank of
// "<vendor> MC-XXXXXX"; npos when the text is no such name.
size_t MacAddressPart(const wxString& text) {
    const size_t dash = text.rfind('-');
    if (dash == wxString::npos || dash == 0) return wxString::npos;
    const size_t digits = text.length() - dash - 1;
    if (digits != 6 && digits != 8) return wxString::npos;
    for (size_t i = dash + 1; i < text.length(); ++i) {
        if (!wxIsxdigit(text[i])) return wxString::npos;
    }
    const wxString group = " MC";
    return text.Left(dash).EndsWith(group) && dash > group.length() ? dash - group.length() : dash;
}

// One address in `width`: a MAC address's system name loses the end of its
// vendor and keeps its address part, so that two addresses never read the
// same; any other text loses its middle.
wxString FittedAddress(wxDC& dc, const wxString& text, int width) {
    if (dc.GetTextExtent(text).x <= width) return text;
    if (const size_t part = MacAddressPart(text); part != wxString::npos) {
        const wxString address = text.Mid(part);
        const int room = width - dc.GetTextExtent(address).x;
        if (room > 0)
            return wxControl::Ellipsize(text.Left(part), dc, wxELLIPSIZE_END, room) + address;
    }
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, width);
}

}  // namespace

wxString CUGCellType::FittedText(wxDC& dc, const wxString& text, int width, int align) {
    const int shortened = align & (kUgTextEllipsisMiddle | kUgTextEllipsisEnd);
    if (!shortened || dc.GetTextExtent(text).x <= width) return text;
    if (shortened == kUgTextEllipsisEnd) {
        return wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, width);
    }
    // A pair is shortened in each address, so that both stay readable, and
    // keeps the protocol that may follow it ("A <-> B - UDP - Other Ports");
    // an address that needs less than half leaves the rest to the other.
    for (const wxString separator : {" <-> ", " -> "}) {
        const int at = text.Find(separator);
        if (at == wxNOT_FOUND) continue;
        const wxString left = text.Left(static_cast<size_t>(at));
        wxString right = text.Mid(static_cast<size_t>(at) + separator.length());
        wxString protocol;
        if (const size_t dash = right.find(" - "); dash != wxString::npos) {
            protocol = right.Mid(dash);
            right.Truncate(dash);
        }
        const int fixed = dc.GetTextExtent(separator + protocol).x;
        if (fixed >= width) break;
        const int room = width - fixed;
        const int leftNeeds = dc.GetTextExtent(left).x;
        const int rightNeeds = dc.GetTextExtent(right).x;
        int leftRoom = room / 2;
        if (leftNeeds < leftRoom) {
            leftRoom = leftNeeds;
        } else if (rightNeeds < room - leftRoom) {
            leftRoom = room - rightNeeds;
        }
        const wxString shown = FittedAddress(dc, left, leftRoom) + separator +
                               FittedAddress(dc, right, room - leftRoom) + protocol;
        // Each address keeps a character at least: too narrow for that,
        // the whole text loses its middle.
        if (dc.GetTextExtent(shown).x <= width) return shown;
        break;
    }
    return FittedAddress(dc, text, width);
}

void CUGCellType::DrawText(wxDC& dc, const wxRect& rect, const CUGCell& cell, bool selected) {
    const int align = cell.GetAlignment();
    const wxString text = FittedText(dc, CellText(cell), rect.width - 2 * kTextMargin, align);
    if (text.empty()) return;
    const wxCoord textHeight = CharHeight(dc);
    wxCoord y = rect.y + (rect.height - textHeight) / 2;
    if (align & kUgAlignTop) y = rect.y + 1;
    if (align & kUgAlignBottom) y = rect.GetBottom() - textHeight;
    wxCoord x = rect.x + kTextMargin;
    if (align & (kUgAlignRight | kUgAlignCenter)) {
        const wxCoord width = dc.GetTextExtent(text).x;
        x = (align & kUgAlignRight) ? rect.GetRight() + 1 - kTextMargin - width
                                    : rect.x + (rect.width - width) / 2;
    }
    wxDCClipper clip(dc, rect);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // A new colour makes a cairo DC set its font up again.
    const wxColour colour = TextColour(cell, selected);
    if (dc.GetTextForeground() != colour) dc.SetTextForeground(colour);
    dc.DrawText(text, x, y);
}

wxRect CUGEllipsisType::ButtonRect(const wxRect& cell) {
    const int side = std::min(cell.height, cell.width);
    return wxRect(cell.GetRight() + 1 - side, cell.y, side, cell.height);
}

void CUGEllipsisType::OnDraw(wxDC& dc, const wxRect& rect, int col, long row, CUGCell* cell,
                             bool selected, bool current) {
    DrawBackground(dc, rect, *cell, selected);
    const wxRect button = ButtonRect(rect);
    DrawText(dc, wxRect(rect.x, rect.y, rect.width - button.width, rect.height), *cell, selected);
    wxWindow* win = dc.GetWindow();
    if (win) wxRendererNative::Get().DrawPushButton(win, dc, button, 0);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    const wxSize dots = dc.GetTextExtent("...");
    dc.DrawText("...", button.x + (button.width - dots.x) / 2,
                button.y + (button.height - dots.y) / 2);
}

bool CUGEllipsisType::OnLClicked(CUGCtrl& grid, int typeIndex, int col, long row,
                                 const wxRect& rect, const wxPoint& point) {
    if (!ButtonRect(rect).Contains(point)) return false;
    grid.OnCellTypeNotify(typeIndex, col, row, kUgCtButtonClick, 0);
    return true;
}

void CUGButtonType::OnDraw(wxDC& dc, const wxRect& rect, int, long, CUGCell* cell, bool selected,
                           bool) {
    DrawBackground(dc, rect, *cell, false);
    wxWindow* win = dc.GetWindow();
    if (win) wxRendererNative::Get().DrawPushButton(win, dc, wxRect(rect).Deflate(1), 0);
    const wxString text = CellText(*cell);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    const wxSize extent = dc.GetTextExtent(text);
    wxDCClipper clip(dc, rect);
    dc.DrawText(text, rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2);
}

bool CUGButtonType::OnLClicked(CUGCtrl& grid, int typeIndex, int col, long row, const wxRect&,
                               const wxPoint&) {
    grid.OnCellTypeNotify(typeIndex, col, row, kUgCtButtonClick, 0);
    return true;
}

void CUGProgressType::OnDraw(wxDC& dc, const wxRect& rect, int, long, CUGCell* cell, bool selected,
                             bool) {
    DrawBackground(dc, rect, *cell, selected);
    long percent = 0;
    if (cell->GetDataType() == CUGCell::kTypeUInt32 ||
        cell->GetDataType() == CUGCell::kTypeUInt64) {
        percent = static_cast<long>(std::min<uint64_t>(cell->GetUInt64(), 100));
    } else if (const char* text = cell->GetText()) {
        percent = std::clamp(std::strtol(text, nullptr, 10), 0L, 100L);
    }
    const wxRect bar = wxRect(rect).Deflate(2);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(bar);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.DrawRectangle(bar.x + 1, bar.y + 1, (bar.width - 2) * percent / 100, bar.height - 2);
}

wxRect CUGSortArrowType::ArrowRect(const wxRect& heading) {
    // An isosceles triangle of about half the heading's height, 4 pixels from
    // the right edge; never wider than the heading.
    const int side = std::min(std::max(heading.height / 2, 5) | 1, std::max(heading.width - 4, 1));
    const int height = (side + 1) / 2;
    return wxRect(heading.GetRight() - 3 - side, heading.y + (heading.height - height) / 2, side,
                  height);
}

int CUGSortArrowType::HeadingWidth(int textWidth, int headingHeight) {
    // The heading's border takes 2 pixels on each side; the text keeps 2
    // from the arrow and a little room from the border.
    constexpr int kBorder = 2;
    constexpr int kTextRoom = 4;
    const int inner = std::max(headingHeight - 2 * kBorder, 1);
    const int side = std::max(inner / 2, 5) | 1;
    return 2 * kBorder + kTextRoom + textWidth + 2 + side + 3;
}

void CUGSortArrowType::OnDrawHeading(CUGCtrl& grid, wxDC& dc, const wxRect& rect, int col,
                                     CUGCell* cell) {
    const int direction = cell->GetCellTypeEx();
    if (direction != kAscending && direction != kDescending) {
        CUGCellType::OnDrawHeading(grid, dc, rect, col, cell);
        return;
    }
    const wxRect arrow = ArrowRect(rect);
    // The text keeps clear of the arrow.
    wxRect text = rect;
    text.width = std::max(arrow.x - 2 - rect.x, 0);
    CUGCellType::OnDrawHeading(grid, dc, text, col, cell);
    wxPoint points[3];
    if (direction == kAscending) {
        points[0] = wxPoint(arrow.x, arrow.GetBottom());
        points[1] = wxPoint(arrow.GetRight(), arrow.GetBottom());
        points[2] = wxPoint(arrow.x + arrow.width / 2, arrow.y);
    } else {
        points[0] = wxPoint(arrow.x, arrow.y);
        points[1] = wxPoint(arrow.GetRight(), arrow.y);
        points[2] = wxPoint(arrow.x + arrow.width / 2, arrow.GetBottom());
    }
    const wxColour colour = grid.GetLabelTextColour();
    wxDCClipper clip(dc, rect);
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(3, points);
}
