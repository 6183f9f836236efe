#pragma once

#include "capture/buffered_packet_data.h"
#include "packetlist/buffer_data_src_base.h"
#include "platform/recursive_lock.h"

class CPacket;

// The data source of a live packet list's view: one row per packet of the
// document's ring that this view shows, oldest first. Rows are added by the
// document's packet callback and dropped by its drop callback, both on
// capture threads under the hub lock; the grid reads on the UI thread and the
// tick refreshes on the tick thread. The data source's own lock guards the
// rows and counters and is taken after the hub lock and the document's lock.
//
// Grid row numbers are those the grid saw at its last row-count query: every
// operation that takes a row first subtracts the rows dropped since then.
class CRingBufferDataSrc : public CBufferDataSrcBase {
  public:
    CRingBufferDataSrc() = default;
    ~CRingBufferDataSrc() override = default;

    // Appends a row for a packet the ring stored (its record lies in the ring
    // and the row holds a reference to its decode record).
    void AddPacketRow(CPacket* packet);
    // The ring dropped `data`: when it is the oldest row's record, the row
    // goes. Any other record never had a row here (filtered out of this view).
    void DropOldestRow(const uint8_t* data);

    long GetNumRows() override;
    int GetCell(int col, long row, CUGCell* cell) override;

    void Refresh() override;
    void Clear() override;
    PacketDecodeRequest* PrepareDecodeRequest(long row) override;
    const uint8_t* GetRowPacket(long row, CPacketDecodeInfo** info) override;
    void ToggleMark(long row, uint32_t bits) override;
    bool GetTimestamp(long row, uint64_t* timestamp) override;
    CPacketDecodeInfo* GetRowDecodeInfo(long row) override;
    int FindSameValue(int col, long row, int* key) override;
    int FindMarked(long row, uint32_t bits, bool forward) override;

    // The largest adapter read size (the capture manager's); the request
    // buffer takes 8192 bytes when it is not positive.
    void SetLargestAdapterBuffer(int32_t bytes) { largestAdapterBuffer_ = bytes; }
    platform::RecursiveLock& Lock() { return lock_; }
    // The record of a current row (no adjustment), for checks against the ring.
    const uint8_t* RecordAt(uint32_t index) {
        std::lock_guard guard(lock_);
        return index < rows_.Count() ? rows_[index].record : nullptr;
    }

  protected:
    int32_t SearchRowCount() const override { return static_cast<int32_t>(rows_.Count()); }
    CPacketDecodeInfo* SearchRowInfo(int32_t index) override { return rows_[index].decodeInfo; }
    long GridRowOffset() const override { return scrolledOut_; }

  private:
    // The current row of a grid row, null when out of range (lock held).
    CBufferedPacketData* RowOf(long gridRow);

    CBufferedPacketDataArray rows_;
    long scrolledOut_ = 0;
    int32_t largestAdapterBuffer_ = 0;
    platform::RecursiveLock lock_;
};
