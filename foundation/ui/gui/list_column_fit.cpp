#include "foundation/ui/gui/list_column_fit.h"

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

// Room beside a text in a list cell and a heading.
constexpr int kTextRoom = 16;
// The list's border on both sides.
constexpr int kBorders = 4;

}  // namespace

void FitListColumns(wxListCtrl& list, int maxColumnWidth) {
    wxClientDC dc(&list);
    dc.SetFont(list.GetFont());
    const int checkBox = list.HasCheckBoxes()
                             ? wxRendererNative::Get().GetCheckBoxSize(&list).x + kTextRoom / 2
                             : 0;
    int total = 0;
    for (int col = 0; col < list.GetColumnCount(); ++col) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        list.GetColumn(col, heading);
        int widest = dc.GetTextExtent(heading.GetText()).x;
        for (long item = 0; item < list.GetItemCount(); ++item) {
            widest = std::max(widest, dc.GetTextExtent(list.GetItemText(item, col)).x);
        }
        const int fitted =
            std::min(widest + kTextRoom + (col == 0 ? checkBox : 0), maxColumnWidth);
        if (fitted > list.GetColumnWidth(col)) list.SetColumnWidth(col, fitted);
        total += list.GetColumnWidth(col);
    }
    const int width = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &list) + kBorders;
    list.SetMinSize(wxSize(std::max(width, list.GetMinSize().x), list.GetMinSize().y));
    list.InvalidateBestSize();
}
