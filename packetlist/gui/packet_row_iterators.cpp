/*
 * Walks chosen rows of a list view's data source as a buffer iterator. The base class keeps the
 * row numbers, and Next reads each row's record in order, skipping rows the buffer has dropped and
 * stopping once the source reports lost bytes; the subclasses only pick the rows.
 */
#include "packetlist/gui/packet_row_iterators.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "foundation/ui/gui/ug_ctrl.h"
#include "packetlist/buffer_data_src_base.h"

CRowListIterator::CRowListIterator(CBufferDataSrcBase& source, std::vector<long> rows)
    : source_(source), rows_(std::move(rows)) {}

uint8_t* CRowListIterator::Next(void** cookie) {
    while (next_ < rows_.size()) {
        CPacketDecodeInfo* info = nullptr;
        const uint8_t* record = source_.GetRowPacket(rows_[next_++], &info);
        // The walk ends here with BytesLost set, and only Reset clears it.
        if (!record && source_.RecordBytesLost()) {
            // Not a row the buffer dropped: a record the file no longer holds.
            bytesLost_ = true;
            break;
        }
        if (!record) continue;  // a row the buffer dropped meanwhile
        if (cookie) *cookie = info;
        // Buffer iterators hand out writable records; savers only read them.
        return const_cast<uint8_t*>(record);
    }
    if (cookie) *cookie = nullptr;
    return nullptr;
}

namespace {

std::vector<long> AllRows(CBufferDataSrcBase& source) {
    // A negative count gives no rows; FirstHeldRow 40 with three held rows gives 40, 41, 42.
    std::vector<long> rows(static_cast<size_t>(std::max<long>(source.HeldRowCount(), 0)));
    std::iota(rows.begin(), rows.end(), source.FirstHeldRow());
    return rows;
}

}  // namespace

CListViewFilteredIterator::CListViewFilteredIterator(CBufferDataSrcBase& source)
    : CRowListIterator(source, AllRows(source)) {}

CGridSelectedIterator::CGridSelectedIterator(CBufferDataSrcBase& source, const CUGCtrl& grid)
    : CRowListIterator(source, SelectedRows(grid)) {}

std::vector<long> CGridSelectedIterator::SelectedRows(const CUGCtrl& grid) {
    std::vector<long> rows;
    std::unordered_set<long> seen;
    for (const wxGridBlockCoords& block : grid.GetSelectedBlocks()) {
        for (long row = block.GetTopRow(); row <= block.GetBottomRow(); ++row) {
            // Overlapping blocks keep the first order: rows 2..5 then 4..7 give 2 to 7 once each.
            if (seen.insert(row).second) rows.push_back(row);
        }
    }
    return rows;
}
