#pragma once

#include <cstddef>
#include <vector>

#include "capture/buffer_iterator.h"

class CBufferDataSrcBase;
class CUGCtrl;

// Walks the packets of given rows of a list view's data source: each step
// gives the row's record and its decode record (no reference taken). Used
// under the document's lock, like every buffer iterator.
class CRowListIterator : public CBufferIterator {
  public:
    CRowListIterator(CBufferDataSrcBase& source, std::vector<long> rows);

    void Reset() override {
        next_ = 0;
        bytesLost_ = false;
    }
    uint8_t* Next(void** cookie) override;
    // The walk ended on a row whose bytes the source can no longer read.
    bool BytesLost() const { return bytesLost_; }

  private:
    CBufferDataSrcBase& source_;
    std::vector<long> rows_;
    size_t next_ = 0;
    bool bytesLost_ = false;
};

// Every row the view shows (rows the view filter passed), first to last.
class CListViewFilteredIterator : public CRowListIterator {
  public:
    explicit CListViewFilteredIterator(CBufferDataSrcBase& source);
};

// The rows of the grid's selected cells in selection order, each row once;
// the current row when nothing is selected.
class CGridSelectedIterator : public CRowListIterator {
  public:
    CGridSelectedIterator(CBufferDataSrcBase& source, const CUGCtrl& grid);

    // The selected rows (those drawn highlighted) in that order; none while
    // no row is selected, wherever the grid's cursor is.
    static std::vector<long> SelectedRows(const CUGCtrl& grid);
};
