#include "foundation/ui/gui/cell_type_renderer.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/ui/gui/colorref_wx.h"
#include "foundation/ui/gui/ug_ctrl.h"

namespace {

constexpr int kTextMargin = 3;

wxString CellText(const CUGCell& cell) {
    const char* text = cell.GetText();
    if (!text) return wxString();
    return wxString::FromUTF8(text, static_cast<size_t>(cell.GetTextLength()));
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

void CUGCellType::DrawBackground(wxDC& dc, const wxRect& rect, const CUGCell& cell,
                                 bool selected) {
    wxColour back;
    if (selected) {
        back = cell.IsSet(CUGCell::kHBackColorSet)
                   ? ColourFromColorref(cell.GetHBackColor())
                   : wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    } else {
        back = cell.IsSet(CUGCell::kBackColorSet) ? ColourFromColorref(cell.GetBackColor())
                                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(rect);
}

wxColour CUGCellType::TextColour(const CUGCell& cell, bool selected) {
    if (selected) {
        return cell.IsSet(CUGCell::kHTextColorSet)
                   ? ColourFromColorref(cell.GetHTextColor())
                   : wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    }
    return cell.IsSet(CUGCell::kTextColorSet) ? ColourFromColorref(cell.GetTextColor())
                                              : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}

void CUGCellType::DrawText(wxDC& dc, const wxRect& rect, const CUGCell& cell, bool selected) {
    const wxString text = CellText(cell);
    if (text.empty()) return;
    const int align = cell.GetAlignment();
    const wxCoord textHeight = dc.GetCharHeight();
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
    dc.SetTextForeground(TextColour(cell, selected));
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
    dc.DrawText(text, rect.x + (rect.width - extent.x) / 2,
                rect.y + (rect.height - extent.y) / 2);
}

bool CUGButtonType::OnLClicked(CUGCtrl& grid, int typeIndex, int col, long row, const wxRect&,
                               const wxPoint&) {
    grid.OnCellTypeNotify(typeIndex, col, row, kUgCtButtonClick, 0);
    return true;
}

void CUGProgressType::OnDraw(wxDC& dc, const wxRect& rect, int, long, CUGCell* cell,
                             bool selected, bool) {
    DrawBackground(dc, rect, *cell, selected);
    long percent = 0;
    if (cell->GetDataType() == CUGCell::kTypeUInt32 || cell->GetDataType() == CUGCell::kTypeUInt64) {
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
