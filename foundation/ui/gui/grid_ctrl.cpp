/*
 * Forwards the grid's callbacks to the owning CGridView and, in OnSetup, registers the custom cell
 * types so that OnCellTypeNotify can tell them apart by index. Without an owner, key and click
 * events are dropped and editing gets fixed answers: start returns 0, while verify and finish
 * return 1.
 */
#include "foundation/ui/gui/grid_ctrl.h"

#include "foundation/ui/gui/grid_view.h"

void CGridCtrl::OnSetup() {
    SetSH_Width(30);
    // Multiple selection: wx grids select several blocks with Ctrl and Shift.
    ellipsisIndex_ = AddCellType(&ellipsis_);
    buttonIndex_ = AddCellType(&button_);
    // The progress type's index is not kept, so its notifications fall through to the default 0.
    AddCellType(&progress_);
    horzBarIndex_ = AddCellType(&horzBar_);
}

int CGridCtrl::OnCellTypeNotify(int typeIndex, int col, long row, long msg, intptr_t) {
    if (!owner_) return 0;
    // Any notification from an ellipsis cell is handled, while a button cell counts only on
    // kUgCtButtonClick.
    if (typeIndex == ellipsisIndex_) {
        owner_->OnGridEllipsis(col, row);
        return 1;
    }
    if (typeIndex == buttonIndex_ && msg == kUgCtButtonClick) {
        owner_->OnGridButton(col, row);
        return 1;
    }
    return 0;
}

void CGridCtrl::OnKeyDown(int* key, bool processed) {
    if (owner_) owner_->OnGridKeyDown(key, processed);
}

void CGridCtrl::OnCharDown(int* key, bool processed) {
    if (owner_) owner_->OnGridCharDown(key, processed);
}

int CGridCtrl::OnEditStart(int col, long row, wxWindow** edit) {
    return owner_ ? owner_->OnGridEditStart(col, row, edit) : 0;
}

int CGridCtrl::OnEditVerify(int col, long row, wxWindow* edit, int* key) {
    return owner_ ? owner_->OnGridEditVerify(col, row, edit, key) : 1;
}

int CGridCtrl::OnEditFinish(int col, long row, wxWindow* edit, const char* text, bool cancelled) {
    return owner_ ? owner_->OnGridEditFinish(col, row, edit, text, cancelled) : 1;
}

void CGridCtrl::OnDClicked(int col, long row, const wxRect& rect, const wxPoint& point,
                           bool processed) {
    if (owner_) owner_->OnGridDClicked(col, row, rect, point, processed);
}
