#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A byte ring of records that evicts its oldest records when a new one does
// not fit. One allocation holds two record-index tables and the data area.
// Every record sits in a slot: u32 slot size, u32 cookie handle, then the
// record bytes; slots never wrap around the end of the data area, and the
// bytes that the last wrap left unused at the end are the tail slack.
//
// The current index table lists the slots written since the last wrap, the
// old table the slots written before it that are still present; evicting
// walks the old table, so the records always lie in write order and
// eviction frees exactly the bytes the next record needs.
//
// Cookies are pointers (the sink keeps each record's decode record there), too
// wide for the slot's 32-bit word on a 64-bit machine. The slot's word holds a
// handle instead: the slot's block number (slot offset / block size), unique
// because no slot is smaller than a block. The pointers live in an array of
// their own, one per block. Index-table entries are 32-bit as well: the slot's
// offset in the data area plus one, 0 ending the table.
//
// Threads: Put runs on a capture thread under the hub lock; Clear only while
// the owner does not collect; iterators are used under the document's lock.
// Only the fill level is read from other threads, hence atomic.
class CRingBuffer {
  public:
    static constexpr uint32_t kDefaultBlockSize = 64;
    static constexpr uint32_t kDefaultAlignment = 8;
    static constexpr uint32_t kSlotHeaderBytes = 8;

    CRingBuffer() = default;
    // Frees the allocation without dropping: a subclass that must see its
    // records dropped calls Destroy in its own destructor.
    virtual ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // Makes the ring: block raised to a multiple of the alignment (a power of
    // two), size to a multiple of the block. False when the ring exists, a
    // size is 0 or not valid, the total (data area, the two tables and the
    // alignment) does not fit in 32 bits, or memory is short.
    bool Create(uint32_t size, uint32_t block = kDefaultBlockSize,
                uint32_t alignment = kDefaultAlignment);
    // Copies a record in, dropping the oldest records (through OnDrop) until
    // it fits. The address of the copy, or null when the ring does not exist
    // or the record's slot is larger than the whole data area (nothing is
    // dropped then).
    uint8_t* Put(const uint8_t* data, uint32_t length, void* cookie);
    // Drops every record, oldest first, and returns to the state after Create.
    void Clear();
    // Clear, then free the allocation.
    void Destroy();

    bool IsCreated() const { return memory_ != nullptr; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t FreeBytes() const { return free_; }
    uint32_t TailSlack() const { return tailSlack_; }
    uint32_t BlockSize() const { return blockSize_; }
    uint32_t Alignment() const { return alignment_; }
    // The slot bytes a record of `length` takes.
    uint32_t SlotSize(uint32_t length) const;
    // Bytes held by records, 0..capacity; read from any thread.
    uint32_t UsedBytes() const { return used_.load(std::memory_order_relaxed); }
    // used × 101 / capacity: 0..101, 101 for a completely filled data area.
    int FillPercent() const;

    // The oldest record and its cookie; null when the ring is empty.
    uint8_t* OldestRecord(void** cookie) const;
    // The slot size stored in front of a record that Put returned.
    static uint32_t StoredSlotSize(const uint8_t* record);

  protected:
    // Called for every record the ring drops, oldest first.
    virtual void OnDrop(uint8_t* data, void* cookie) {}

  private:
    friend class CRingBufferWalk;

    uint32_t* Table(int which) const { return which == 0 ? tableA_ : tableB_; }
    uint32_t* CurrentTable() const { return Table(tableFlag_); }
    uint32_t* OldTable() const { return Table(tableFlag_ ^ 1); }
    uint8_t* SlotAt(uint32_t entry) const { return data_ + (entry - 1); }
    void* CookieOf(const uint8_t* slot) const;
    // Drops the record at the old table's read position.
    void DropOldest();
    // The current table becomes the old one; writing starts again at the front.
    void Wrap();
    void ResetState();

    void* memory_ = nullptr;
    uint8_t* data_ = nullptr;
    uint32_t writeOffset_ = 0;
    uint32_t* tableA_ = nullptr;
    uint32_t* tableB_ = nullptr;
    void** cookies_ = nullptr;
    uint32_t writeIndex_ = 0;  // in the current table
    uint32_t readIndex_ = 0;   // in the old table
    int tableFlag_ = 0;        // 0: A is current, 1: B is current
    uint32_t capacity_ = 0;
    uint32_t free_ = 0;
    uint32_t tailSlack_ = 0;
    uint32_t blockSize_ = kDefaultBlockSize;
    uint32_t alignment_ = kDefaultAlignment;
    uint32_t alignMinus1_ = kDefaultAlignment - 1;
    uint32_t alignMask_ = ~(kDefaultAlignment - 1);
    uint32_t tableEntries_ = 0;  // per table, terminator included
    std::atomic<uint32_t> used_{0};
};

// Walks a ring from the oldest to the newest record: the rest of the old
// table, then the current table. Shared by the two ring iterators.
class CRingBufferWalk {
  public:
    explicit CRingBufferWalk(const CRingBuffer* ring) : ring_(ring) { Reset(); }
    void Reset();
    // The next record and its cookie; null at the end.
    uint8_t* Next(void** cookie);

  private:
    const CRingBuffer* ring_;
    uint32_t position_ = 0;
    int table_ = 0;
    bool firstPass_ = true;
};
