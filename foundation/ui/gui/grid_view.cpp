#include "foundation/ui/gui/grid_view.h"

#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(CGridView, omWindowView);

CGridCtrl* CGridView::MakeGrid() { return new CGridCtrl(); }

wxWindow* CGridView::CreateViewWindow(wxWindow* parent) {
    CGridCtrl* grid = MakeGrid();
    grid->SetOwner(this);
    if (!grid->CreateGrid(parent, kGridCtrlId, wxDefaultPosition, parent->GetClientSize())) {
        delete grid;
        return nullptr;
    }
    grid_ = grid;
    // The parent keeps the grid fitted to its client area: frames fit their
    // only child, panels through their sizer, splitters their panes.
    if (parent->GetSizer()) parent->GetSizer()->Add(grid, 1, wxEXPAND);
    return grid;
}

bool CGridView::GetCellScreenRect(int col, long row, wxRect& rect) const {
    CGridCtrl* grid = grid_.get();
    if (!grid) return false;
    rect = grid->GetCellRect(col, row);
    rect.SetPosition(grid->ClientToScreen(rect.GetPosition()));
    return true;
}
