/*
 * Hands out each record's bytes in block order, either the block's own copy or the record read
 * from the file into one reused buffer that the next call overwrites, and stops at the first
 * record it cannot read or whose stored header no longer matches its block.
 */
#include "packetlist/gui/file_buffer_full_iterator.h"

#include "capture/file_buffer.h"
#include "decode/packet_decode_info.h"

uint8_t* CFileBufferFullIterator::Next(void** cookie) {
    // A failure holds until Reset, so later calls cannot skip the gap.
    if (failed_) return nullptr;
    FBMemBlock* block = blocks_->Next();
    if (!block) return nullptr;
    if (cookie) *cookie = block->decodeInfo;
    if (blocks_->BlocksOwnData()) return block->data;
    const uint32_t length = block->decodeInfo ? block->decodeInfo->recordLength : 0;
    record_.resize(length);
    if (length == 0 || !file_.HasMapping() ||
        !file_.Seek(static_cast<int64_t>(block->offset), CLargeMappedFile::kFromBegin) ||
        file_.Read(record_.data(), length) != length) {
        failed_ = true;
        return nullptr;
    }
    if (length < kPacketRecordHeaderBytes || !StoredHeaderMatches(*block, record_.data())) {
        failed_ = changed_ = true;
        return nullptr;
    }
    return record_.data();
}
