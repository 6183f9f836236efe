#include "foundation/ui/grid_copy_text.h"

std::string BuildCopyText(const std::function<bool(omGridCellRef&)>& next,
                          const std::function<std::string(const omGridCellRef&)>& cellText) {
    std::string out;
    omGridCellRef cell{};
    bool first = true;
    long lastRow = 0;
    while (next(cell)) {
        if (!first) out += cell.row == lastRow ? '\t' : '\n';
        out += cellText(cell);
        lastRow = cell.row;
        first = false;
    }
    return out;
}
