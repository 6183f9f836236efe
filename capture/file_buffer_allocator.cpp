/*
 * Appends blocks to a file buffer for a loader: Allocate or AddFileBlock adds one block and makes
 * it current, and SetDecodeInfo and SetTimestampAndLost then fill in that block. Which add call
 * succeeds follows the buffer's owns-data flag.
 */
#include "capture/file_buffer_allocator.h"

#include <cstdlib>
#include <new>

#include "decode/packet_decode_info.h"

CFileBufferAllocator::CFileBufferAllocator(CFileBuffer& buffer, uint32_t flags) : buffer_(buffer) {
    // The first filling decides; a later allocator of the other kind over a
    // filled buffer keeps the buffer's kind and refuses the other blocks.
    if (buffer_.Blocks().empty()) buffer_.ownsData = (flags & kFileOffsets) == 0;
}

bool CFileBufferAllocator::Append(FBMemBlock block) {
    try {
        buffer_.Blocks().push_back(block);
    } catch (const std::bad_alloc&) {
        return false;
    }
    current_ = &buffer_.Blocks().back();
    return true;
}

uint8_t* CFileBufferAllocator::Allocate(uint32_t n) {
    if (!buffer_.ownsData) return nullptr;
    const uint64_t align = buffer_.alignment;
    // Rounds n up to a multiple of the alignment, at least one alignment: with 8, n 0 gives 8 and
    // n 13 gives 16.
    const uint64_t bytes = std::max<uint64_t>((uint64_t{n} + align - 1) / align * align, align);
    auto* data = static_cast<uint8_t*>(std::malloc(bytes));
    if (!data) return nullptr;
    FBMemBlock block;
    block.data = data;
    if (!Append(block)) {
        std::free(data);
        return nullptr;
    }
    return data;
}

bool CFileBufferAllocator::SetDecodeInfo(CPacketDecodeInfo* info) {
    if (!current_) return false;
    // Replacing drops the one reference the block held.
    if (current_->decodeInfo) current_->decodeInfo->Release();
    current_->decodeInfo = info;
    return true;
}

bool CFileBufferAllocator::AddFileBlock(uint64_t offset) {
    if (buffer_.ownsData) return false;
    FBMemBlock block;
    block.offset = offset;
    return Append(block);
}

void CFileBufferAllocator::SetTimestampAndLost(uint64_t timestamp, uint32_t lostCount) {
    // Before any block has been added there is nothing to set, so the call is ignored.
    if (!current_) return;
    current_->timestamp = timestamp;
    current_->lostCount = lostCount;
}
