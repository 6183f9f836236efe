/*
 * Keeps one row per shown block of a file buffer, each with the lost count it displays, and
 * answers the grid and the packet list view from those rows. Rows arrive all at once from
 * LoadFromIterator or one at a time from AddPacketRow; both raise rowsChanged_, which Refresh
 * clears when it gives the grid the new row count. Record bytes come from a block's own copy when
 * blocksOwnData_ is set; otherwise they come through the mapped file at the block's offset, where
 * StoredHeaderMatches must accept the stored header or changed_ is raised and nothing is returned.
 * Every row lookup goes through RowOf, which bounds the row by rowCount_.
 */
#include "packetlist/file_buffer_data_src.h"

#include <algorithm>
#include <new>

#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "platform/packet_record_header.h"

bool CFileBufferDataSrc::ShareMapping(const CLargeMappedFile& file) {
    // Once mapped, later calls share nothing and just return true.
    if (!mapped_ && file.HasMapping() && file_.ShareMapping(file)) mapped_ = true;
    return mapped_;
}

uint32_t CFileBufferDataSrc::RecordLength(const FBMemBlock& block) {
    return block.decodeInfo ? block.decodeInfo->recordLength : 0;
}

bool CFileBufferDataSrc::LoadFromIterator(CBufferInternalIterator& iterator) {
    if (iterator.Kind() != CBufferInternalIterator::kBlockIterator) return false;
    // Rows are built in a local vector, so a failed allocation leaves the current rows and count
    // untouched.
    CFileBufferedPacketArray rows;
    try {
        rows.reserve(iterator.Count());
        iterator.Reset();
        while (FBMemBlock* block = iterator.Next()) rows.push_back({block, block->lostCount});
    } catch (const std::bad_alloc&) {
        return false;
    }
    rows_ = std::move(rows);
    sizeHint_ = iterator.SizeHint();
    blocksOwnData_ = iterator.BlocksOwnData();
    // RowOf bounds rows by rowCount_, not by rows_.size(), so the count is set only after rows_
    // has been replaced.
    rowCount_.store(static_cast<int32_t>(rows_.size()), std::memory_order_relaxed);
    rowsChanged_.store(true, std::memory_order_relaxed);
    return true;
}

void CFileBufferDataSrc::AddPacketRow(FBMemBlock* block, uint32_t sourceIndex) {
    // A row takes pending losses only for a source index below kMaxPacketSources whose bit is set
    // in changedSources_; for source 3, that is bit value 8.
    const bool pending =
        sourceIndex < kMaxPacketSources &&
        (changedSources_.load(std::memory_order_relaxed) & (uint32_t{1} << sourceIndex)) != 0;
    const uint32_t lost = pending ? TakePendingLost(sourceIndex) : block->lostCount;
    try {
        rows_.push_back({block, lost});
    } catch (const std::bad_alloc&) {
        return;
    }
    // The count rises only after the push succeeds, so it never exceeds rows_.size().
    rowCount_.fetch_add(1, std::memory_order_relaxed);
    rowsChanged_.store(true, std::memory_order_relaxed);
}

const uint8_t* CFileBufferDataSrc::BlockBytes(const FBMemBlock& block) {
    if (blocksOwnData_) return block.data;
    if (!mapped_) return nullptr;
    const uint32_t length = RecordLength(block);
    // A length of 0, whether from a missing decode record or an empty record, means there is
    // nothing to read.
    if (length == 0 ||
        !file_.Seek(static_cast<int64_t>(block.offset), CLargeMappedFile::kFromBegin)) {
        return nullptr;
    }
    const uint8_t* start = nullptr;
    const uint8_t* end = nullptr;
    // GetBufferPtr must return the whole record length; a shorter view is treated as unreadable.
    if (file_.GetBufferPtr(CLargeMappedFile::kBufferRead, length, &start, &end) != length) {
        return nullptr;  // beyond the file end or no view: the bytes are not shown
    }
    // A record shorter than the header cannot be compared, so it is treated like a mismatched one.
    if (length < kPacketRecordHeaderBytes || !StoredHeaderMatches(block, start)) {
        changed_ = true;  // another record's bytes are never shown as this one's
        return nullptr;
    }
    return start;
}

const uint8_t* CFileBufferDataSrc::NextPacketBytes(CBufferInternalIterator& iterator,
                                                   CPacketDecodeInfo** info) {
    FBMemBlock* block = iterator.Next();
    if (info) *info = block ? block->decodeInfo : nullptr;
    return block ? BlockBytes(*block) : nullptr;
}

const CFileBufferedPacketData* CFileBufferDataSrc::RowOf(long row) const {
    if (row < 0 || row >= rowCount_.load(std::memory_order_relaxed)) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

int CFileBufferDataSrc::GetCell(int col, long row, CUGCell* cell) {
    const int id = ColumnId(col);
    if (id < 0) return kUgNa;
    const CFileBufferedPacketData* data = RowOf(row);
    if (!data) {
        FillOutsideCell(col, row, cell);
        return kUgSuccess;
    }
    const FBMemBlock& block = *data->block;
    char text[48] = "";
    // Only the time-and-length column gets text; every other column receives an empty string. The
    // shown length excludes the record header, and a record no longer than the header shows 0.
    if (id == kColTimeAndLength) {
        const uint32_t length = RecordLength(block);
        FormatRowText(time_, block.timestamp,
                      length > kPacketRecordHeaderBytes ? length - kPacketRecordHeaderBytes : 0,
                      data->lostCount, text);
    }
    FillRowCell(id, row, block.decodeInfo, text, block.timestamp, cell);
    return kUgSuccess;
}

void CFileBufferDataSrc::Refresh() {
    if (!rowsChanged_.load(std::memory_order_relaxed)) return;
    rowsChanged_.store(false, std::memory_order_relaxed);
    refreshing_.store(true, std::memory_order_relaxed);
    // The cached row may belong to the old row set, so it is dropped before the grid is resized.
    cachedRow_ = kNoCachedRow;
    if (grid_) grid_->SetNumberRows(rowCount_.load(std::memory_order_relaxed), 0);
    refreshing_.store(false, std::memory_order_relaxed);
}

void CFileBufferDataSrc::Clear() {
    if (rows_.empty()) return;
    rows_.clear();
    rowCount_.store(0, std::memory_order_relaxed);
    rowsChanged_.store(true, std::memory_order_relaxed);
    cachedRow_ = kNoCachedRow;
    ClearPendingLost();
}

PacketDecodeRequest* CFileBufferDataSrc::PrepareDecodeRequest(long row) {
    // The buffer is sized from the iterator's size hint, or from kDefaultRequestBytes when no hint
    // was stored.
    if (!request_.EnsureBuffer(sizeHint_ > 0 ? sizeHint_ : kDefaultRequestBytes)) return nullptr;
    // Once taken, the request is either given back through Abandon on each failure below or handed
    // out through Set.
    if (!request_.TryTake()) return nullptr;
    const CFileBufferedPacketData* data = RowOf(row);
    CPacketDecodeInfo* info = data ? data->block->decodeInfo : nullptr;
    if (!info) {
        request_.Abandon();
        return nullptr;
    }
    const FBMemBlock& block = *data->block;
    // Bytes beyond the request's capacity are neither copied nor read; the packet is made from the
    // first wanted bytes.
    const uint32_t wanted = std::min(RecordLength(block), request_.Capacity());
    uint32_t length = 0;
    if (blocksOwnData_) {
        std::copy_n(block.data, wanted, request_.Buffer());
        length = wanted;
    } else if (mapped_ &&
               file_.Seek(static_cast<int64_t>(block.offset), CLargeMappedFile::kFromBegin) &&
               file_.Read(request_.Buffer(), wanted) == wanted) {
        // A record the file no longer holds whole is not shown in part, nor
        // the bytes of another record where it was.
        if (wanted >= kPacketRecordHeaderBytes && StoredHeaderMatches(block, request_.Buffer())) {
            length = wanted;
        } else {
            changed_ = true;
        }
    }
    // A length of 0 means neither the copy nor a checked file read supplied the bytes.
    CPacket* packet = length != 0 ? MakeRequestPacket(request_.Buffer(), length, info) : nullptr;
    if (!packet) {
        request_.Abandon();
        return nullptr;
    }
    char text[48];
    FormatRowText(time_, block.timestamp,
                  RecordLength(block) > kPacketRecordHeaderBytes
                      ? RecordLength(block) - kPacketRecordHeaderBytes
                      : 0,
                  data->lostCount, text);
    request_.Set(packet, text);
    return &request_;
}

const uint8_t* CFileBufferDataSrc::GetRowPacket(long row, CPacketDecodeInfo** info) {
    const CFileBufferedPacketData* data = RowOf(row);
    if (info) *info = data ? data->block->decodeInfo : nullptr;
    return data ? BlockBytes(*data->block) : nullptr;
}

void CFileBufferDataSrc::ToggleMark(long row, uint32_t bits) {
    const CFileBufferedPacketData* data = RowOf(row);
    if (data && data->block->decodeInfo) data->block->decodeInfo->ToggleFlags(bits);
}

bool CFileBufferDataSrc::GetTimestamp(long row, uint64_t* timestamp) {
    const CFileBufferedPacketData* data = RowOf(row);
    *timestamp = data ? data->block->timestamp : 0;
    return data != nullptr;
}

CPacketDecodeInfo* CFileBufferDataSrc::GetRowDecodeInfo(long row) {
    const CFileBufferedPacketData* data = RowOf(row);
    CPacketDecodeInfo* info = data ? data->block->decodeInfo : nullptr;
    // The returned record carries a reference that the caller must Release.
    if (info) info->AddRef();
    return info;
}
