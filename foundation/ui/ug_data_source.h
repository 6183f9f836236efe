#pragma once

#include "foundation/ui/ug_cell.h"

// What a grid asks of the data behind it: the row count and one cell at a
// time, so a grid over a million rows costs nothing until rows are painted.
// Row -1 is the top heading, column -1 the side heading. Grids call these on
// the UI thread only; a data source that capture or tick threads change guards
// its own state.
class CUGDataSource {
  public:
    virtual ~CUGDataSource() = default;

    virtual long GetNumRows() = 0;
    // Fills one cell (the grid cleared it first); kUgSuccess, or kUgNa when
    // the data source has nothing for it.
    virtual int GetCell(int col, long row, CUGCell* cell) = 0;
    // Stores a cell that the user edited or cleared; read-only data sources
    // keep the default, which refuses.
    virtual int SetCell(int col, long row, CUGCell* cell);
};
