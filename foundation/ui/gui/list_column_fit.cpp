#include "foundation/ui/gui/list_column_fit.h"

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <vector>

namespace {

// Room beside a text in a list cell and a heading.
constexpr int kTextRoom = 16;
// The list's border on both sides.
constexpr int kBorders = 4;
// Characters a column that gives way to a whole one keeps at least.
constexpr int kNarrowestChars = 10;

// The width column `col` needs to show its heading and every text whole.
int NeededWidth(wxListCtrl& list, wxDC& dc, int col) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    list.GetColumn(col, heading);
    int widest = dc.GetTextExtent(heading.GetText()).x;
    for (long item = 0; item < list.GetItemCount(); ++item) {
        widest = std::max(widest, dc.GetTextExtent(list.GetItemText(item, col)).x);
    }
    const int checkBox = col == 0 && list.HasCheckBoxes()
                             ? wxRendererNative::Get().GetCheckBoxSize(&list).x + kTextRoom / 2
                             : 0;
    return widest + kTextRoom + checkBox;
}

int ScrollBarAndBorders(wxListCtrl& list) {
    return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &list) + kBorders;
}

// What FitListColumnsAround wants of a list's columns, kept with the list
// for its later resizes.
struct AroundFit : wxClientData {
    int whole = 0;
    std::vector<int> wanted;  // each column's width when there is room
    int narrowest = 0;        // the least width of the other columns
    int least = 0;            // the list's width with the others at their narrowest
    int all = 0;              // the list's width with every column as wanted
};

void AskForWidth(wxListCtrl& list, int width) {
    list.SetMinSize(wxSize(width, list.GetMinSize().y));
    list.InvalidateBestSize();
}

// Gives the whole column what it wants and shares the rest of the list's
// width among the others.
void ShareWidth(wxListCtrl& list, const AroundFit& fit) {
    const int columns = static_cast<int>(fit.wanted.size());
    if (columns != list.GetColumnCount() || fit.whole >= columns) return;
    const int room = list.GetClientSize().x - ScrollBarAndBorders(list) - fit.wanted[fit.whole];
    int wantedByOthers = 0;
    for (int col = 0; col < columns; ++col) {
        if (col != fit.whole) wantedByOthers += fit.wanted[col];
    }
    for (int col = 0; col < columns; ++col) {
        int width = fit.wanted[col];
        if (col != fit.whole && wantedByOthers > room && wantedByOthers > 0) {
            width = std::max(fit.narrowest, width * std::max(room, 0) / wantedByOthers);
        }
        if (width != list.GetColumnWidth(col)) list.SetColumnWidth(col, width);
    }
}

}  // namespace

void FitListColumns(wxListCtrl& list, int maxColumnWidth) {
    wxClientDC dc(&list);
    dc.SetFont(list.GetFont());
    int total = 0;
    for (int col = 0; col < list.GetColumnCount(); ++col) {
        const int fitted = std::min(NeededWidth(list, dc, col), maxColumnWidth);
        if (fitted > list.GetColumnWidth(col)) list.SetColumnWidth(col, fitted);
        total += list.GetColumnWidth(col);
    }
    const int width = total + ScrollBarAndBorders(list);
    list.SetMinSize(wxSize(std::max(width, list.GetMinSize().x), list.GetMinSize().y));
    list.InvalidateBestSize();
}

void FitListColumnsAround(wxListCtrl& list, int whole, int wholeWidth, int maxColumnWidth) {
    auto* fit = dynamic_cast<AroundFit*>(list.GetClientObject());
    if (!fit) {
        fit = new AroundFit;
        list.SetClientObject(fit);
        list.Bind(wxEVT_SIZE, [&list](wxSizeEvent& event) {
            event.Skip();
            if (const auto* kept = dynamic_cast<const AroundFit*>(list.GetClientObject())) {
                ShareWidth(list, *kept);
            }
        });
    }
    wxClientDC dc(&list);
    dc.SetFont(list.GetFont());
    fit->whole = whole;
    fit->narrowest = list.GetCharWidth() * kNarrowestChars;
    fit->wanted.clear();
    fit->least = fit->all = ScrollBarAndBorders(list);
    for (int col = 0; col < list.GetColumnCount(); ++col) {
        const int needed = NeededWidth(list, dc, col);
        const int wanted = col == whole
                               ? std::max(needed, wholeWidth)
                               : std::max(std::min(needed, maxColumnWidth), fit->narrowest);
        fit->wanted.push_back(wanted);
        fit->least += col == whole ? wanted : fit->narrowest;
        fit->all += wanted;
    }
    AskForWidth(list, fit->least);
    ShareWidth(list, *fit);
}

void AskForWholeListColumns(wxWindow& root, bool whole) {
    for (wxWindow* child : root.GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (auto* list = dynamic_cast<wxListCtrl*>(child)) {
            if (const auto* fit = dynamic_cast<const AroundFit*>(list->GetClientObject())) {
                AskForWidth(*list, whole ? fit->all : fit->least);
            }
        }
        AskForWholeListColumns(*child, whole);
    }
}
