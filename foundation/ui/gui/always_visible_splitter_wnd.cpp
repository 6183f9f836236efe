#include "foundation/ui/gui/always_visible_splitter_wnd.h"

#include "foundation/ui/splitter_rows.h"

omAlwaysVisibleSplitterWnd::omAlwaysVisibleSplitterWnd(wxWindow* parent, wxWindowID id,
                                                       const wxPoint& pos, const wxSize& size)
    : wxSplitterWindow(parent, id, pos, size, wxSP_3D | wxSP_LIVE_UPDATE | wxCLIP_CHILDREN) {
    // After wx has laid the panes out for the new size.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        CallAfter(&omAlwaysVisibleSplitterWnd::RecalcLayout);
    });
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& e) {
        e.Skip();
        CallAfter(&omAlwaysVisibleSplitterWnd::RecalcLayout);
    });
}

int omAlwaysVisibleSplitterWnd::GetRowHeight(int row) const {
    if (!IsSplit()) return row == 0 ? GetClientSize().y : 0;
    const int sash = GetSashPosition();
    return row == 0 ? sash : GetClientSize().y - sash - GetSashSize();
}

void omAlwaysVisibleSplitterWnd::RecalcLayout() {
    if (firstLayout_) {
        firstLayout_ = false;
        return;
    }
    if (!IsSplit() || GetSplitMode() != wxSPLIT_HORIZONTAL) return;
    const std::optional<int> row0 = AlwaysVisibleRow0Height(GetRowHeight(0), kMinSplitterRowHeight,
                                                            GetRowHeight(1), kMinSplitterRowHeight);
    if (row0 && *row0 != GetSashPosition()) SetSashPosition(*row0);
}
