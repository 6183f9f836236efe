/*
 * Makes a grid's row label width draggable. It binds mouse events on the row label window. Near
 * the right edge the cursor becomes a resize cursor, and a left press there captures the mouse and
 * starts a drag. Motion while dragging resizes through DragTo, and the release ends the drag.
 */
#include "foundation/ui/gui/side_heading_sizer.h"

#include <wx/grid.h>

#include <algorithm>

namespace {

// How near the edge the pointer grabs it, in pixels.
constexpr int kGrabMargin = 4;

}  // namespace

SideHeadingSizer::SideHeadingSizer(wxGrid& grid, int minimumWidth, std::function<void(int)> onSized)
    : grid_(grid), minimumWidth_(minimumWidth), onSized_(std::move(onSized)) {
    wxWindow* labels = grid_.GetGridRowLabelWindow();
    // With no label window nothing is bound, though DragTo still works.
    if (!labels) return;
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEAVE_WINDOW}) {
        labels->Bind(type, &SideHeadingSizer::OnMouse, this);
    }
    labels->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
}

bool SideHeadingSizer::OnEdge(int x) const {
    // With labels 80 wide, x from 76 up grabs the edge; hidden labels (width 0) never do.
    return grid_.GetRowLabelSize() > 0 && x >= grid_.GetRowLabelSize() - kGrabMargin;
}

void SideHeadingSizer::DragTo(int x) {
    // With a minimum of 40, a drag to x 25 gives 40; an unchanged width does not call onSized_.
    const int width = std::max(x, minimumWidth_);
    if (width == grid_.GetRowLabelSize()) return;
    grid_.SetRowLabelSize(width);
    if (onSized_) onSized_(width);
}

void SideHeadingSizer::OnMouse(wxMouseEvent& event) {
    wxWindow* labels = grid_.GetGridRowLabelWindow();
    const int x = event.GetX();
    // During a drag the events are not skipped, so the grid does not act on them too.
    if (dragging_) {
        if (event.Dragging()) {
            DragTo(x);
        } else if (event.LeftUp()) {
            dragging_ = false;
            if (labels->HasCapture()) labels->ReleaseMouse();
            DragTo(x);
        }
        return;
    }
    // Leaving the label window restores the default cursor.
    if (event.Leaving()) {
        labels->SetCursor(wxNullCursor);
        event.Skip();
        return;
    }
    const bool onEdge = OnEdge(x);
    labels->SetCursor(onEdge ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
    if (onEdge && event.LeftDown()) {
        dragging_ = true;
        labels->CaptureMouse();
        return;
    }
    event.Skip();
}
