#include "foundation/ui/gui/list_cut_text_tip.h"

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>

namespace {

// Room a list cell keeps beside its text.
constexpr int kTextRoom = 8;

// The column under x (the list's own coordinates, scrolled), or -1.
int ColumnAt(wxListCtrl& list, int x) {
    const int unscrolled = list.CalcUnscrolledPosition(wxPoint(x, 0)).x;
    int right = 0;
    for (int col = 0; col < list.GetColumnCount(); ++col) {
        right += list.GetColumnWidth(col);
        if (unscrolled < right) return col;
    }
    return -1;
}

// The window a report list draws its rows in, and which gets the pointer
// over them: the toolkit's list is made of it and, above it, the headings.
wxWindow& RowsWindow(wxListCtrl& list) {
    wxWindow* rows = &list;
    int lowest = -1;
    for (wxWindow* child : list.GetChildren()) {
        if (child->GetPosition().y > lowest) {
            lowest = child->GetPosition().y;
            rows = child;
        }
    }
    return *rows;
}

}  // namespace

wxString ListCutText(wxListCtrl& list, long item, int col) {
    if (item < 0 || item >= list.GetItemCount() || col < 0 || col >= list.GetColumnCount()) {
        return {};
    }
    const wxString text = list.GetItemText(item, col);
    if (text.empty()) return {};
    wxClientDC dc(&list);
    dc.SetFont(list.GetFont());
    int room = list.GetColumnWidth(col) - kTextRoom;
    if (col == 0 && list.HasCheckBoxes()) {
        room -= wxRendererNative::Get().GetCheckBoxSize(&list).x + kTextRoom / 2;
    }
    return dc.GetTextExtent(text).x > room ? text : wxString();
}

void ShowCutListTextsInTips(wxListCtrl& list) {
    wxWindow* rows = &RowsWindow(list);
    rows->Bind(wxEVT_MOTION, [&list, rows](wxMouseEvent& event) {
        event.Skip();
        int flags = 0;
        const long item = list.HitTest(event.GetPosition(), flags);
        const int col = item >= 0 ? ColumnAt(list, event.GetX()) : -1;
        const wxString tip = ListCutText(list, item, col);
        if (tip == rows->GetToolTipText()) return;
        if (tip.empty()) {
            rows->UnsetToolTip();
        } else {
            rows->SetToolTip(tip);
        }
    });
}
