#pragma once

#include <vector>

#include "capture/buffer_iterator.h"
#include "capture/file_buffer.h"
#include "capture/large_mapped_file.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/packet_list_mapping_window.h"

// One row of a file data source: its block and the lost count it shows.
struct CFileBufferedPacketData {
    FBMemBlock* block;
    uint32_t lostCount;
};
using CFileBufferedPacketArray = std::vector<CFileBufferedPacketData>;

// The data source of a view of a packet list opened from a file: one row per
// shown block of the sink's file buffer. Its rows change only on the UI
// thread, so it has no lock of its own. Record bytes come from the block's
// copy or, for blocks that hold file offsets, straight from the document's
// shared file mapping.
class CFileBufferDataSrc : public CBufferDataSrcBase {
  public:
    CFileBufferDataSrc() = default;

    // Shares the document's mapping unless mapped already; true when mapped.
    bool ShareMapping(const CLargeMappedFile& file);
    void UnmapView() { file_.UnmapView(); }
    bool IsMapped() const { return mapped_; }
    bool RecordBytesLost() const override { return file_.Shrunk() || changed_; }

    // One row per block of a block iterator (kind 1), with each block's own
    // lost count; false (rows unchanged) for any other iterator.
    bool LoadFromIterator(CBufferInternalIterator& iterator);
    // Appends a row for a block of a source: the row shows the losses pending
    // for that source when there are any (they are then taken), otherwise
    // the block's own count.
    void AddPacketRow(FBMemBlock* block, uint32_t sourceIndex);
    // Advances the iterator: the next block's record bytes and decode record;
    // null at the end or when the bytes cannot be reached.
    const uint8_t* NextPacketBytes(CBufferInternalIterator& iterator, CPacketDecodeInfo** info);

    long GetNumRows() override { return rowCount_.load(std::memory_order_relaxed); }
    int GetCell(int col, long row, CUGCell* cell) override;

    void Refresh() override;
    void Clear() override;
    PacketDecodeRequest* PrepareDecodeRequest(long row) override;
    const uint8_t* GetRowPacket(long row, CPacketDecodeInfo** info) override;
    void ToggleMark(long row, uint32_t bits) override;
    bool GetTimestamp(long row, uint64_t* timestamp) override;
    CPacketDecodeInfo* GetRowDecodeInfo(long row) override;

  protected:
    int32_t SearchRowCount() const override { return rowCount_.load(std::memory_order_relaxed); }
    CPacketDecodeInfo* SearchRowInfo(int32_t index) override {
        return rows_[static_cast<size_t>(index)].block->decodeInfo;
    }

  private:
    const CFileBufferedPacketData* RowOf(long row) const;
    // The record bytes of a block: its copy, or its bytes in the mapped view.
    const uint8_t* BlockBytes(const FBMemBlock& block);
    static uint32_t RecordLength(const FBMemBlock& block);

    CLargeMappedFile file_{kPacketListMappingWindow};
    bool mapped_ = false;
    // A record read through the mapping was not the one its block was made
    // from: the file was rewritten in place.
    bool changed_ = false;
    bool blocksOwnData_ = true;
    CFileBufferedPacketArray rows_;
    uint32_t sizeHint_ = 0;
};
