#include "capture/ring_buffer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

uint64_t RoundUp(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

CRingBuffer::~CRingBuffer() { std::free(memory_); }

bool CRingBuffer::Create(uint32_t size, uint32_t block, uint32_t alignment) {
    if (memory_ || size == 0 || alignment == 0 || !std::has_single_bit(alignment)) return false;
    const uint64_t blockBytes = RoundUp(block == 0 ? alignment : block, alignment);
    const uint64_t dataBytes = RoundUp(size, blockBytes);
    const uint64_t entries = dataBytes / blockBytes + 1;
    const uint64_t tableBytes = RoundUp(entries * sizeof(uint32_t), alignment);
    // Offsets and table entries are 32-bit: the whole allocation must fit that.
    if (dataBytes + 2 * tableBytes + alignment > UINT32_MAX) return false;
    const uint64_t cookieBytes = (entries - 1) * sizeof(void*);
    const uint64_t alignSlack = std::max<uint64_t>(alignment, alignof(void*));
    void* memory = std::calloc(1, dataBytes + 2 * tableBytes + cookieBytes + 2 * alignSlack);
    if (!memory) return false;

    const auto base = reinterpret_cast<uintptr_t>(memory);
    auto* first = reinterpret_cast<uint8_t*>(RoundUp(base, alignment));
    memory_ = memory;
    tableA_ = reinterpret_cast<uint32_t*>(first);
    tableB_ = reinterpret_cast<uint32_t*>(first + tableBytes);
    data_ = first + 2 * tableBytes;
    cookies_ = reinterpret_cast<void**>(
        RoundUp(reinterpret_cast<uintptr_t>(data_ + dataBytes), alignof(void*)));
    blockSize_ = static_cast<uint32_t>(blockBytes);
    alignment_ = alignment;
    alignMinus1_ = alignment - 1;
    alignMask_ = ~(alignment - 1);
    capacity_ = static_cast<uint32_t>(dataBytes);
    tableEntries_ = static_cast<uint32_t>(entries);
    ResetState();
    return true;
}

void CRingBuffer::ResetState() {
    writeOffset_ = 0;
    writeIndex_ = 0;
    readIndex_ = 0;
    tableFlag_ = 0;
    free_ = capacity_;
    tailSlack_ = 0;
    used_.store(0, std::memory_order_relaxed);
}

uint32_t CRingBuffer::SlotSize(uint32_t length) const {
    const uint64_t need = (uint64_t{length} + kSlotHeaderBytes + alignMinus1_) & alignMask_;
    if (need > UINT32_MAX) return UINT32_MAX & alignMask_;
    return need < blockSize_ ? blockSize_ : static_cast<uint32_t>(need);
}

void* CRingBuffer::CookieOf(const uint8_t* slot) const {
    uint32_t handle;
    std::memcpy(&handle, slot + 4, 4);
    return cookies_[handle];
}

uint32_t CRingBuffer::StoredSlotSize(const uint8_t* record) {
    uint32_t size;
    std::memcpy(&size, record - kSlotHeaderBytes, 4);
    return size;
}

void CRingBuffer::Wrap() {
    // The table that becomes current is the old one, exhausted: every entry
    // was cleared as its record was dropped.
    tableFlag_ ^= 1;
    readIndex_ = 0;
    writeIndex_ = 0;
    tailSlack_ = free_;
    free_ = 0;
    writeOffset_ = 0;
}

void CRingBuffer::DropOldest() {
    uint32_t* old = OldTable();
    uint8_t* slot = SlotAt(old[readIndex_]);
    uint32_t slotSize;
    std::memcpy(&slotSize, slot, 4);
    OnDrop(slot + kSlotHeaderBytes, CookieOf(slot));
    free_ += slotSize;
    old[readIndex_++] = 0;
    if (const uint32_t next = old[readIndex_]; next != 0) {
        // The next drop hands this cookie to OnDrop, usually a record written
        // a whole ring ago and long out of the cache: fetch it now, while the
        // rest of this packet is handled. (A prefetch never faults, whatever
        // the cookie holds.)
        __builtin_prefetch(cookies_[(next - 1) / blockSize_], 1);
    } else {
        free_ += tailSlack_;
        tailSlack_ = 0;
    }
}

uint8_t* CRingBuffer::Put(const uint8_t* data, uint32_t length, void* cookie) {
    if (!memory_) return nullptr;
    const uint32_t need = SlotSize(length);
    if (need > capacity_) return nullptr;
    while (free_ < need) {
        if (OldTable()[readIndex_] == 0) {
            Wrap();
            if (OldTable()[0] == 0) {  // nothing was stored: the whole area is free
                free_ = capacity_;
                tailSlack_ = 0;
                continue;
            }
        }
        DropOldest();
    }
    uint8_t* slot = data_ + writeOffset_;
    const uint32_t handle = writeOffset_ / blockSize_;
    std::memcpy(slot, &need, 4);
    std::memcpy(slot + 4, &handle, 4);
    std::memcpy(slot + kSlotHeaderBytes, data, length);
    cookies_[handle] = cookie;
    CurrentTable()[writeIndex_++] = writeOffset_ + 1;
    writeOffset_ += need;
    free_ -= need;
    // The next record most likely goes right behind this one, into lines a
    // whole ring old and out of the caches: ask for them now, as many as this
    // record took, so that its copy does not wait for them line by line.
    const uint32_t ahead = std::min(need, capacity_ - writeOffset_);
    for (uint32_t at = 0; at < ahead; at += 64) __builtin_prefetch(data_ + writeOffset_ + at, 1);
    used_.store(capacity_ - tailSlack_ - free_, std::memory_order_relaxed);
    return slot + kSlotHeaderBytes;
}

void CRingBuffer::Clear() {
    if (!memory_) return;
    while (true) {
        if (OldTable()[readIndex_] == 0) {
            if (CurrentTable()[0] == 0) break;
            Wrap();
        }
        DropOldest();
    }
    std::memset(tableA_, 0, tableEntries_ * sizeof(uint32_t));
    std::memset(tableB_, 0, tableEntries_ * sizeof(uint32_t));
    ResetState();
}

void CRingBuffer::Destroy() {
    Clear();
    std::free(memory_);
    memory_ = nullptr;
    data_ = nullptr;
    tableA_ = tableB_ = nullptr;
    cookies_ = nullptr;
    capacity_ = free_ = tailSlack_ = 0;
    tableEntries_ = 0;
    used_.store(0, std::memory_order_relaxed);
    blockSize_ = kDefaultBlockSize;
    alignment_ = kDefaultAlignment;
    alignMinus1_ = kDefaultAlignment - 1;
    alignMask_ = ~(kDefaultAlignment - 1);
}

int CRingBuffer::FillPercent() const {
    if (capacity_ == 0) return 0;
    return static_cast<int>(uint64_t{UsedBytes()} * 101 / capacity_);
}

uint8_t* CRingBuffer::OldestRecord(void** cookie) const {
    CRingBufferWalk walk(this);
    return walk.Next(cookie);
}

void CRingBufferWalk::Reset() {
    table_ = ring_->tableFlag_ ^ 1;
    position_ = ring_->readIndex_;
    firstPass_ = true;
}

uint8_t* CRingBufferWalk::Next(void** cookie) {
    if (!ring_->memory_) return nullptr;
    while (true) {
        const uint32_t entry = ring_->Table(table_)[position_];
        if (entry != 0) {
            ++position_;
            uint8_t* slot = ring_->SlotAt(entry);
            if (cookie) *cookie = ring_->CookieOf(slot);
            return slot + CRingBuffer::kSlotHeaderBytes;
        }
        if (!firstPass_) return nullptr;
        firstPass_ = false;
        table_ = ring_->tableFlag_;
        position_ = 0;
    }
}
