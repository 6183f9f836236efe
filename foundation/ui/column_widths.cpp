#include "foundation/ui/column_widths.h"

bool StoreColumnWidth(omDir& root, std::string_view gridName, int columnKey, int width) {
    omDir widths = root.GetOrCreateSubDir(kColumnWidthDirName);
    if (!widths) return false;
    omDir grid = widths.GetOrCreateSubDir(gridName);
    if (!grid) return false;
    return grid.SetIndexedInt(columnKey, width) != nullptr;
}
