#pragma once

#include "foundation/ui/gui/grid_ctrl.h"
#include "foundation/ui/gui/window_view.h"

// A view that shows one grid over its whole area. Its grid reports its
// events here; the defaults do nothing, refuse editing and accept edits.
class CGridView : public omWindowView {
  public:
    CGridView() = default;

    CGridCtrl* GetGrid() const { return grid_.get(); }

    virtual void OnGridEllipsis(int col, long row) {}
    virtual void OnGridButton(int col, long row) {}
    virtual void OnGridKeyDown(int* key, bool processed) {}
    virtual void OnGridCharDown(int* key, bool processed) {}
    virtual int OnGridEditStart(int col, long row, wxWindow** edit) { return 0; }
    virtual int OnGridEditVerify(int col, long row, wxWindow* edit, int* key) { return 1; }
    virtual int OnGridEditFinish(int col, long row, wxWindow* edit, const char* text,
                                 bool cancelled) {
        return 1;
    }
    virtual void OnGridDClicked(int col, long row, const wxRect& rect, const wxPoint& point,
                                bool processed) {}

    // A cell's rectangle in screen coordinates.
    bool GetCellScreenRect(int col, long row, wxRect& rect) const;

  protected:
    wxWindow* CreateViewWindow(wxWindow* parent) override;
    // Makes the grid; views with their own grid class override it.
    virtual CGridCtrl* MakeGrid();

  private:
    wxWeakRef<CGridCtrl> grid_;  // the view's window

    wxDECLARE_DYNAMIC_CLASS(CGridView);
};
