/*
 * Keeps the rows of one packet-list view over the document's packet ring and answers the grid's
 * questions about them, with every row access under `lock_`. Capture threads append rows with
 * AddPacketRow and remove them with DropOldestRow, while the grid asks for cells, counts and row
 * data. Rows dropped since the grid's last count query are counted in `scrolledOut_`, and RowOf
 * subtracts that count to turn a grid row number into a current index. GetNumRows and Refresh
 * reset that count when the grid gets a new row count. Refresh runs only when a change set
 * `rowsChanged_`.
 */
#include "packetlist/ring_buffer_data_src.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "capture/device_info.h"
#include "decode/packet.h"
#include "platform/packet_record_header.h"

namespace {

uint64_t RecordTimestamp(const uint8_t* record) { return ReadRecordHeader(record).timestamp; }

}  // namespace

void CRingBufferDataSrc::AddPacketRow(CPacket* packet) {
    CPacketDecodeInfo* info = packet->decodeInfo;
    const CDeviceInfo* device = info ? info->GetDeviceInfo() : nullptr;
    // The frame length leaves out the record header that precedes the frame in the ring.
    const uint32_t frameLength = packet->RecordLength() - kPacketRecordHeaderBytes;
    std::lock_guard guard(lock_);
    // The lost count is taken under the lock, so the frames lost on this device before the packet
    // are shown on exactly one row.
    const uint32_t lost = device ? TakePendingLost(device->sourceIndex) : 0;
    char text[48];
    const size_t length = FormatRowText(time_, packet->Timestamp(), frameLength, lost, text);
    CBufferedPacketData* row = rows_.Append();
    if (!row) return;  // no memory for the row: the packet is not shown
    // A row that shows a lost count gets 40 bytes, and any other row 26. If Allocate fails, the
    // row is still added, just without text.
    if (char* chars = row->text.Allocate(lost != 0 ? 40 : 26)) {
        // One byte is kept for the NUL. For example, 30 formatted characters with no loss are cut
        // to 25.
        const size_t n = std::min<size_t>(length, lost != 0 ? 39 : 25);
        std::memcpy(chars, text, n);
        chars[n] = '\0';
        row->text.SetLength(static_cast<int64_t>(n));
    }
    row->record = packet->Record();
    // The row holds its own reference to the decode record, so the record outlives the packet
    // object.
    if (info) info->AddRef();
    row->decodeInfo = info;
    cachedRow_ = kNoCachedRow;
    rowCount_.fetch_add(1, std::memory_order_relaxed);
    rowsChanged_.store(true, std::memory_order_relaxed);
}

void CRingBufferDataSrc::DropOldestRow(const uint8_t* data) {
    std::lock_guard guard(lock_);
    // The ring drops records oldest first, so only the front row can match. A record that matches
    // no row was never shown in this view.
    if (rows_.Empty() || rows_.Front().record != data) return;
    rows_.RemoveFront();
    rowCount_.fetch_sub(1, std::memory_order_relaxed);
    // Grid row numbers stay valid until the next count query. For example, after 2 drops, grid row
    // 5 maps to index 3.
    ++scrolledOut_;
    cachedRow_ = kNoCachedRow;  // current row numbers moved
    rowsChanged_.store(true, std::memory_order_relaxed);
}

long CRingBufferDataSrc::GetNumRows() {
    std::lock_guard guard(lock_);
    // The count returned here uses current indexes, so no drop is pending any more.
    scrolledOut_ = 0;
    return rowCount_.load(std::memory_order_relaxed);
}

CBufferedPacketData* CRingBufferDataSrc::RowOf(long gridRow) {
    const long row = gridRow - scrolledOut_;
    // The row number may come out negative after the adjustment. Such rows, and rows past the end,
    // have no data.
    if (row < 0 || row >= static_cast<long>(rows_.Count())) return nullptr;
    return &rows_[static_cast<uint32_t>(row)];
}

int CRingBufferDataSrc::GetCell(int col, long row, CUGCell* cell) {
    const int id = ColumnId(col);
    // An unknown column is rejected before the lock is taken.
    if (id < 0) return kUgNa;
    std::lock_guard guard(lock_);
    const long adjusted = row - scrolledOut_;
    CBufferedPacketData* data = RowOf(row);
    if (!data) {
        // A row that is out of range still gets a cell, filled from its adjusted number.
        FillOutsideCell(col, adjusted, cell);
        return kUgSuccess;
    }
    FillRowCell(id, adjusted, data->decodeInfo, data->text.Text(), RecordTimestamp(data->record),
                cell);
    return kUgSuccess;
}

void CRingBufferDataSrc::Refresh() {
    // This check runs without the lock, so a tick with nothing new costs no lock.
    if (!rowsChanged_.load(std::memory_order_relaxed)) return;
    // The count reaches the grid under the lock: a count the tick thread
    // posts never lands after a newer one the UI thread set (a refilter).
    std::lock_guard guard(lock_);
    const long count = rowCount_.load(std::memory_order_relaxed);
    rowsChanged_.store(false, std::memory_order_relaxed);
    // While the grid takes the new count, PrepareDecodeRequest and GetRowPacket find no row.
    refreshing_.store(true, std::memory_order_relaxed);
    const long dropped = scrolledOut_;
    scrolledOut_ = 0;
    cachedRow_ = kNoCachedRow;
    // The grid gets both the new count and the number of rows dropped since its last count.
    if (grid_) grid_->SetNumberRows(count, dropped);
    refreshing_.store(false, std::memory_order_relaxed);
}

void CRingBufferDataSrc::Clear() {
    std::lock_guard guard(lock_);
    // An empty list sets no change flag and leaves the pending lost counts as they are.
    if (rows_.Empty()) return;
    rows_.Clear();
    rowCount_.store(0, std::memory_order_relaxed);
    scrolledOut_ = 0;
    cachedRow_ = kNoCachedRow;
    rowsChanged_.store(true, std::memory_order_relaxed);
    ClearPendingLost();
}

PacketDecodeRequest* CRingBufferDataSrc::PrepareDecodeRequest(long row) {
    // The request buffer is sized to the largest adapter read, or to kDefaultRequestBytes when
    // none is known.
    const uint32_t capacity = largestAdapterBuffer_ > 0
                                  ? static_cast<uint32_t>(largestAdapterBuffer_)
                                  : kDefaultRequestBytes;
    if (!request_.EnsureBuffer(capacity)) return nullptr;
    if (!request_.TryTake()) return nullptr;  // the running request is not disturbed
    CPacketDecodeInfo* info = nullptr;
    std::string text;
    uint32_t length = 0;
    {
        std::lock_guard guard(lock_);
        CBufferedPacketData* data =
            refreshing_.load(std::memory_order_relaxed) ? nullptr : RowOf(row);
        if (!data || !data->decodeInfo) {
            request_.Abandon();
            return nullptr;
        }
        info = data->decodeInfo;
        // This reference keeps the decode record alive after the lock is released, until
        // MakeRequestPacket has used it.
        info->AddRef();
        text.assign(data->text.View());
        // The copy is cut to the buffer's capacity, so a record longer than the buffer is decoded
        // truncated.
        length = std::min(info->recordLength, request_.Capacity());
        std::memcpy(request_.Buffer(), data->record, length);
    }
    CPacket* packet = MakeRequestPacket(request_.Buffer(), length, info);
    info->Release();
    if (!packet) {
        request_.Abandon();
        return nullptr;
    }
    request_.Set(packet, std::move(text));
    return &request_;
}

const uint8_t* CRingBufferDataSrc::GetRowPacket(long row, CPacketDecodeInfo** info) {
    std::lock_guard guard(lock_);
    CBufferedPacketData* data = refreshing_.load(std::memory_order_relaxed) ? nullptr : RowOf(row);
    // No reference is added, so the record and the decode info are only good while the row stays.
    if (info) *info = data ? data->decodeInfo : nullptr;
    return data ? data->record : nullptr;
}

void CRingBufferDataSrc::ToggleMark(long row, uint32_t bits) {
    std::lock_guard guard(lock_);
    // A row without decode info cannot be marked and is left alone.
    if (CBufferedPacketData* data = RowOf(row); data && data->decodeInfo) {
        data->decodeInfo->ToggleFlags(bits);
    }
}

bool CRingBufferDataSrc::GetTimestamp(long row, uint64_t* timestamp) {
    std::lock_guard guard(lock_);
    CBufferedPacketData* data = RowOf(row);
    *timestamp = data ? RecordTimestamp(data->record) : 0;
    return data != nullptr;
}

CPacketDecodeInfo* CRingBufferDataSrc::GetRowDecodeInfo(long row) {
    std::lock_guard guard(lock_);
    CBufferedPacketData* data = RowOf(row);
    if (!data || !data->decodeInfo) return nullptr;
    // The caller receives its own reference and releases it.
    data->decodeInfo->AddRef();
    return data->decodeInfo;
}

int CRingBufferDataSrc::FindSameValue(int col, long row, int* key) {
    std::lock_guard guard(lock_);
    // The search runs under the lock, so rows cannot be added or dropped while the base walks
    // SearchRowCount and GridRowOffset.
    return CBufferDataSrcBase::FindSameValue(col, row, key);
}

int CRingBufferDataSrc::FindMarked(long row, uint32_t bits, bool forward) {
    std::lock_guard guard(lock_);
    return CBufferDataSrcBase::FindMarked(row, bits, forward);
}
