#pragma once

#include <functional>
#include <string>

#include "foundation/ui/ug_cell.h"

// One selected cell, in the order the selection lists them.
struct omGridCellRef {
    int col;
    long row;
};

// Builds the clipboard text of a selection: the value texts of the cells in
// selection order, a tab between cells of one row, "\n" where the row changes,
// nothing after the last cell. next() yields the cells one by one (false at the
// end); cellText() gives one cell's value text.
std::string BuildCopyText(const std::function<bool(omGridCellRef&)>& next,
                          const std::function<std::string(const omGridCellRef&)>& cellText);
