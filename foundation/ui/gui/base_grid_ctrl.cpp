#include "foundation/ui/gui/base_grid_ctrl.h"

#include <algorithm>

#include "foundation/ui/column_widths.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/ui_app_context_wx.h"

void omBaseGrid::OnColSized(int col, int* width) {
    *width = std::max(*width, 10);
    const char* name = GetGridName();
    if (!name) return;
    const int key = GetColumnKey(col);
    if (key < 0) return;
    omUiAppContext* context = GetUiAppContext();
    omDir* settings = context ? context->GetSettingsTree() : nullptr;
    if (settings) StoreColumnWidth(*settings, name, key, *width);
}

void omBaseGrid::ApplyFontCache(const CGridFontCache& cache) {
    if (cache.GetFont()) SetDefFont(*cache.GetFont());
    SetDefRowHeight(cache.GetRowHeight());
}
