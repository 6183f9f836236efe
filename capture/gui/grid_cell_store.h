#pragma once

#include <mutex>
#include <vector>

#include "foundation/ui/ug_cell.h"
#include "foundation/ui/ug_data_source.h"

// A grid data source that keeps its cells: a fixed number of columns, rows
// that are inserted and deleted, and the top and side headings. The Packet
// Sources window's two small grids fill it cell by cell. The tick thread may
// write cells while the UI thread paints, so every access takes the store's
// own lock (a leaf lock: nothing else is taken while it is held).
class CGridCellStore : public CUGDataSource {
  public:
    explicit CGridCellStore(int cols = 0);

    long GetNumRows() override;
    int GetCell(int col, long row, CUGCell* cell) override;
    // Stores an edited cell (the grid's edit path).
    int SetCell(int col, long row, CUGCell* cell) override;

    int GetNumCols() const { return cols_; }
    // Empties the store and makes `rows` empty rows.
    void Reset(long rows);
    // Inserts an empty row before `row` (at the end when row is the count).
    bool InsertRow(long row);
    bool DeleteRow(long row);

    // The stored cell of (col, row); row -1 is the top heading, col -1 the
    // side heading. False (out untouched) outside the store.
    bool ReadCell(int col, long row, CUGCell& out) const;
    // Replaces a stored cell; false outside the store.
    bool WriteCell(int col, long row, const CUGCell& cell);

  private:
    CUGCell* At(int col, long row);
    const CUGCell* At(int col, long row) const;

    mutable std::mutex mutex_;
    int cols_;
    std::vector<CUGCell> heading_;            // top heading, one per column
    std::vector<std::vector<CUGCell>> rows_;  // side heading first, then the columns
};
