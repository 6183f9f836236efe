#pragma once

#include <cstdint>

class CPacketDecodeInfo;
struct FBMemBlock;

// Walks the records a packet buffer stores, oldest first. The buffer's owner
// makes iterators; the caller deletes them and uses them under the document's
// lock (the buffer must not change meanwhile).
class CBufferIterator {
  public:
    virtual ~CBufferIterator() = default;
    virtual void Reset() = 0;
    // The next record (header and frame), null at the end; *cookie receives
    // what the buffer keeps beside the record (its decode record).
    virtual uint8_t* Next(void** cookie) = 0;
};

// Walks the decode records of the stored records, oldest first.
class CCookieIterator {
  public:
    virtual ~CCookieIterator() = default;
    virtual void Reset() = 0;
    // The next record's decode record, null at the end.
    virtual CPacketDecodeInfo* Next() = 0;
};

// Walks the stored blocks of a buffer that keeps blocks (kind 1).
class CBufferInternalIterator {
  public:
    static constexpr int kBlockIterator = 1;

    virtual ~CBufferInternalIterator() = default;
    virtual void Reset() = 0;
    virtual FBMemBlock* Next() = 0;
    virtual uint32_t Count() const = 0;
    virtual int Kind() const = 0;
    // The largest record the buffer expects.
    virtual uint32_t SizeHint() const = 0;
    // True when the blocks own copies of their records, false when they hold
    // file offsets (whose bytes only the mapped file can give).
    virtual bool BlocksOwnData() const = 0;
};

// Appends records to a buffer (the loader of a packet-list file).
class CBufferAllocator {
  public:
    virtual ~CBufferAllocator() = default;
    // A new block owning n bytes for a record copy; null when memory is short.
    virtual uint8_t* Allocate(uint32_t n) = 0;
    // Gives the current block its decode record (one reference taken over);
    // false when there is no current block.
    virtual bool SetDecodeInfo(CPacketDecodeInfo* info) = 0;
    // A new block that refers to a record at a file offset.
    virtual bool AddFileBlock(uint64_t offset) = 0;
    virtual void SetTimestampAndLost(uint64_t timestamp, uint32_t lostCount) = 0;
    virtual void SetSizeHint(uint32_t bytes) = 0;
};
