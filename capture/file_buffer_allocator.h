#pragma once

#include "capture/buffer_iterator.h"
#include "capture/file_buffer.h"

// Appends blocks to a file buffer: owned copies, or (flag bit 0) records
// referred to by their file offset. Blocks of both kinds never mix in one
// buffer: the file buffer frees blocks by its one owns-data flag.
class CFileBufferAllocator final : public CBufferAllocator {
  public:
    static constexpr uint32_t kFileOffsets = 1;

    CFileBufferAllocator(CFileBuffer& buffer, uint32_t flags);

    // A block owning n bytes (raised to the alignment); null when memory is
    // short or the buffer refers to file offsets (no block is added).
    uint8_t* Allocate(uint32_t n) override;
    bool SetDecodeInfo(CPacketDecodeInfo* info) override;
    // False when the buffer holds owned copies.
    bool AddFileBlock(uint64_t offset) override;
    void SetTimestampAndLost(uint64_t timestamp, uint32_t lostCount) override;
    void SetSizeHint(uint32_t bytes) override { buffer_.sizeHint = bytes; }

  private:
    bool Append(FBMemBlock block);

    CFileBuffer& buffer_;
    FBMemBlock* current_ = nullptr;
};
