#include "foundation/ui/splitter_rows.h"

#include <algorithm>

std::optional<int> AlwaysVisibleRow0Height(int row0Height, int row0Min, int row1Height,
                                           int row1Min) {
    row0Min = std::max(row0Min, kMinSplitterRowHeight);
    row1Min = std::max(row1Min, kMinSplitterRowHeight);
    if (row0Height < row0Min) {
        if (row1Height - row0Min >= row1Min) return row0Min;
    } else if (row1Height < row1Min) {
        if (row0Height - row1Min >= row0Min) return row0Height - row1Min;
    }
    return std::nullopt;
}
