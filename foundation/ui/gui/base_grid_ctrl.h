#pragma once

#include "foundation/ui/gui/ug_ctrl.h"

class CGridFontCache;

// Base of grids whose column widths outlive them: after the user sizes a
// column, its width is stored application-wide under "ColWidth" / grid name /
// column key. Headings, columns and rows never get narrower than 10 pixels.
class omBaseGrid : public CUGCtrl {
  public:
    // Null: widths of this grid are not stored.
    virtual const char* GetGridName() { return nullptr; }
    // Negative: this column's width is not stored.
    virtual int GetColumnKey(int col) { return -1; }

    void OnColSized(int col, int* width) override;

    // The grid's default font and row height from a font cache.
    void ApplyFontCache(const CGridFontCache& cache);
};
