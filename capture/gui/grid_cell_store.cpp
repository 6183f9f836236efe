/*
 * Keeps grid cells in memory under one mutex. Each row is a vector of cols_+1 cells with the side
 * heading at index 0, and the top heading holds one cell per column. Every public method that
 * touches cells takes the lock and uses At to map a (col, row) pair onto storage; At takes no lock
 * of its own, so it is only called with the lock held.
 */
#include "capture/gui/grid_cell_store.h"

// A negative column count is treated as 0.
CGridCellStore::CGridCellStore(int cols) : cols_(cols < 0 ? 0 : cols), heading_(cols_) {}

long CGridCellStore::GetNumRows() {
    std::lock_guard guard(mutex_);
    return static_cast<long>(rows_.size());
}

CUGCell* CGridCellStore::At(int col, long row) {
    if (col < -1 || col >= cols_) return nullptr;
    // (-1, -1), the corner, has no cell.
    if (row == -1) return col < 0 ? nullptr : &heading_[col];
    if (row < 0 || row >= static_cast<long>(rows_.size())) return nullptr;
    // Column -1 maps to index 0, so with 3 columns At(2, 5) is rows_[5][3].
    return &rows_[row][col + 1];
}

const CUGCell* CGridCellStore::At(int col, long row) const {
    return const_cast<CGridCellStore*>(this)->At(col, row);
}

int CGridCellStore::GetCell(int col, long row, CUGCell* cell) {
    std::lock_guard guard(mutex_);
    const CUGCell* stored = At(col, row);
    if (!stored) return kUgNa;
    CUGCell::CopyInfo(*stored, *cell);
    return kUgSuccess;
}

int CGridCellStore::SetCell(int col, long row, CUGCell* cell) {
    return WriteCell(col, row, *cell) ? kUgSuccess : kUgError;
}

void CGridCellStore::Reset(long rows) {
    std::lock_guard guard(mutex_);
    rows_.assign(rows < 0 ? 0 : rows, std::vector<CUGCell>(cols_ + 1));
}

bool CGridCellStore::InsertRow(long row) {
    std::lock_guard guard(mutex_);
    if (row < 0 || row > static_cast<long>(rows_.size())) return false;
    rows_.insert(rows_.begin() + row, std::vector<CUGCell>(cols_ + 1));
    return true;
}

bool CGridCellStore::DeleteRow(long row) {
    std::lock_guard guard(mutex_);
    if (row < 0 || row >= static_cast<long>(rows_.size())) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

bool CGridCellStore::ReadCell(int col, long row, CUGCell& out) const {
    std::lock_guard guard(mutex_);
    const CUGCell* stored = At(col, row);
    if (!stored) return false;
    out = *stored;
    return true;
}

bool CGridCellStore::WriteCell(int col, long row, const CUGCell& cell) {
    std::lock_guard guard(mutex_);
    CUGCell* stored = At(col, row);
    if (!stored) return false;
    *stored = cell;
    return true;
}
