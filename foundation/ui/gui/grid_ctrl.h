#pragma once

#include "foundation/ui/gui/cell_type_renderer.h"
#include "foundation/ui/gui/horz_bar_renderer.h"
#include "foundation/ui/gui/ug_ctrl.h"

class CGridView;

inline constexpr int kGridCtrlId = 1006;

// The grid of a grid view: it registers the ellipsis, button, progress and
// bar cell types and hands the grid's notifications to its owner view (with
// no owner the defaults apply).
class CGridCtrl : public CUGCtrl {
  public:
    explicit CGridCtrl(CGridView* owner = nullptr) : owner_(owner) {}

    void SetOwner(CGridView* owner) { owner_ = owner; }

    int EllipsisIndex() const { return ellipsisIndex_; }
    int ButtonIndex() const { return buttonIndex_; }
    int HorzBarIndex() const { return horzBarIndex_; }

    void OnSetup() override;
    int OnCellTypeNotify(int typeIndex, int col, long row, long msg, intptr_t param) override;
    void OnKeyDown(int* key, bool processed) override;
    void OnCharDown(int* key, bool processed) override;
    int OnEditStart(int col, long row, wxWindow** edit) override;
    int OnEditVerify(int col, long row, wxWindow* edit, int* key) override;
    int OnEditFinish(int col, long row, wxWindow* edit, const char* text, bool cancelled) override;
    void OnDClicked(int col, long row, const wxRect& rect, const wxPoint& point,
                    bool processed) override;

  private:
    CGridView* owner_;
    CUGEllipsisType ellipsis_;
    CUGButtonType button_;
    CUGProgressType progress_;
    omHorzBarCellType horzBar_;
    int ellipsisIndex_ = -1;
    int buttonIndex_ = -1;
    int horzBarIndex_ = -1;
};
