#pragma once

#include <cstdint>
#include <deque>

#include "platform/packet_record_header.h"

class CPacketDecodeInfo;
class CPacketSink;

// One stored packet of a list opened from a file: either a copy of its
// record that the block owns, or the record's offset in the file (read
// through the mapped file). The record length is the decode record's.
struct FBMemBlock {
    CPacketDecodeInfo* decodeInfo = nullptr;  // one reference; null until the loader sets it
    uint32_t lostCount = 0;                   // as stored in the file
    union {
        uint8_t* data;    // the owned copy
        uint64_t offset;  // the record's offset in the file
    };
    uint64_t timestamp = 0;  // microseconds

    FBMemBlock() : offset(0) {}
};

// Whether record bytes read at a block's file offset are still the record
// the block was made from: the stored header's time and lost count are the
// ones the block keeps. A file rewritten in place by another program (a part
// cut out of its middle) holds other bytes there.
inline bool StoredHeaderMatches(const FBMemBlock& block, const uint8_t* record) {
    const PacketRecordHeader header = ReadRecordHeader(record);
    return header.timestamp == block.timestamp && header.lostCount == block.lostCount;
}

// The packets of a file-buffered sink: a list of blocks that is filled once
// by a loader (through CFileBufferAllocator) and then only read. Blocks never
// move while the list grows, so rows may point at them.
class CFileBuffer {
  public:
    static constexpr uint32_t kDefaultAlignment = 8;

    explicit CFileBuffer(CPacketSink* sink) : sink_(sink) {}
    ~CFileBuffer() { Clear(); }
    CFileBuffer(const CFileBuffer&) = delete;
    CFileBuffer& operator=(const CFileBuffer&) = delete;

    // Every block in order: the sink's drop callback, the decode record
    // released, an owned copy freed; then the list is empty.
    void Clear();

    std::deque<FBMemBlock>& Blocks() { return blocks_; }
    const std::deque<FBMemBlock>& Blocks() const { return blocks_; }
    // The first block's timestamp, null when there is none.
    const uint64_t* FirstTimestamp() const {
        return blocks_.empty() ? nullptr : &blocks_.front().timestamp;
    }

    uint32_t alignment = kDefaultAlignment;
    // Blocks own copies (true) or refer to file offsets (false); decided by
    // the first allocator of a filling.
    bool ownsData = true;
    // The largest record the loader expects (sizes the detail-decode buffer).
    uint32_t sizeHint = 0;

  private:
    CPacketSink* sink_;
    std::deque<FBMemBlock> blocks_;
};
