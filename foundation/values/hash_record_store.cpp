#include "foundation/values/hash_record_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

uint32_t CeilLog2(uint32_t n) { return n <= 1 ? 0 : std::bit_width(n - 1); }

constexpr size_t kCacheLine = 64;
constexpr size_t kLargeBlock = size_t(256) << 10;

// Zeroed, cache-line aligned memory for segments and bucket arrays. Large
// blocks come straight from the kernel: their pages stay untouched (and cost
// nothing) until records land in them, so growing never zeroes a whole segment
// under the owner's lock. (No huge pages are asked for: faulting one in may
// compact memory, a stall the capture threads must not take under the hub lock.)
void* AllocateBlock(size_t bytes) {
    if (bytes >= kLargeBlock) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    const size_t rounded = (bytes + kCacheLine - 1) & ~(kCacheLine - 1);
    void* p = std::aligned_alloc(kCacheLine, rounded);
    if (p) std::memset(p, 0, rounded);
    return p;
}

void FreeBlock(void* p, size_t bytes) {
    if (!p) return;
    if (bytes >= kLargeBlock) {
        munmap(p, bytes);
    } else {
        std::free(p);
    }
}

// Records of up to a cache line take a power-of-two size, longer ones whole
// lines, so that a record's first line holds its header and key.
uint32_t StrideFor(uint64_t bytes) {
    bytes = (bytes + 7) & ~uint64_t(7);
    if (bytes <= kCacheLine) return std::bit_ceil(static_cast<uint32_t>(bytes));
    return static_cast<uint32_t>((bytes + kCacheLine - 1) & ~uint64_t(kCacheLine - 1));
}

}  // namespace

omHashRecordStore::~omHashRecordStore() { FreeAll(); }

void omHashRecordStore::FreeAll() {
    for (uint32_t s = 0; s < segmentCount_; ++s) {
        FreeBlock(segments_[s].exchange(nullptr, std::memory_order_relaxed),
                  size_t(SegmentRecords(s)) * stride_);
    }
    for (uint32_t k = 0; k < bucketSegmentCount_; ++k) {
        FreeBlock(bucketSegments_[k], BucketSegmentSize(k) * sizeof(Link*));
        bucketSegments_[k] = nullptr;
    }
    segmentCount_ = bucketSegmentCount_ = 0;
    capacity_ = used_ = 0;
    count_.store(0, std::memory_order_release);
    stride_ = 0;
}

bool omHashRecordStore::Init(uint32_t bucketCount, uint32_t payloadSize, uint32_t initialCapacity,
                             uint32_t growthStep, uint32_t prefixBytes) {
    if (stride_) return false;
    const uint64_t bytes = uint64_t(kHeaderBytes) + prefixBytes + payloadSize;
    if (bytes > UINT32_MAX / 4) return false;
    stride_ = StrideFor(bytes);
    prefix_ = prefixBytes;
    maxRecords_ = UINT32_MAX / stride_;

    const uint32_t buckets = std::max<uint32_t>(bucketCount, 1);
    segmentBits_ = std::min(CeilLog2(growthStep ? growthStep : buckets), kMaxSegmentBits);
    baseBucketBits_ = std::min(CeilLog2(buckets), kMaxBucketBits);
    levelSize_ = 1u << baseBucketBits_;
    split_ = 0;

    bucketSegments_[0] = static_cast<Link**>(AllocateBlock(size_t(levelSize_) * sizeof(Link*)));
    bool ok = bucketSegments_[0] != nullptr;
    if (ok) bucketSegmentCount_ = 1;
    while (ok && capacity_ < initialCapacity && capacity_ < maxRecords_) ok = AddSegment();
    if (!ok) FreeAll();
    return ok;
}

void omHashRecordStore::Locate(uint32_t index, uint32_t& seg, uint32_t& pos) const {
    const uint32_t groupBits = segmentBits_ + kSegmentsPerDoublingLog;
    const uint64_t group = std::bit_width((uint64_t(index) >> groupBits) + 1) - 1;
    const uint64_t groupStart = ((uint64_t(1) << group) - 1) << groupBits;
    const uint64_t rest = index - groupStart;
    const uint32_t shift = segmentBits_ + static_cast<uint32_t>(group);
    seg = static_cast<uint32_t>(group * kSegmentsPerDoubling + (rest >> shift));
    pos = static_cast<uint32_t>(rest & ((uint64_t(1) << shift) - 1));
}

omHashRecordStore::Link* omHashRecordStore::RecordAt(uint32_t index) const {
    uint32_t seg, pos;
    Locate(index, seg, pos);
    unsigned char* base = segments_[seg].load(std::memory_order_acquire);
    return reinterpret_cast<Link*>(base + size_t(pos) * stride_);
}

bool omHashRecordStore::AddSegment() {
    if (segmentCount_ >= kMaxSegments) return false;
    const uint32_t records = SegmentRecords(segmentCount_);
    void* memory = AllocateBlock(size_t(records) * stride_);
    if (!memory) return false;
    segments_[segmentCount_].store(static_cast<unsigned char*>(memory), std::memory_order_release);
    ++segmentCount_;
    capacity_ =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t(capacity_) + records, UINT32_MAX));
    return true;
}

void omHashRecordStore::SplitOneBucket() {
    if (levelSize_ >= (1u << 31)) return;
    if (split_ == 0) {
        // The buckets of the next level live in a segment of their own; chains
        // just get longer when it cannot be had.
        const uint32_t k = std::bit_width(levelSize_ >> baseBucketBits_);
        if (k >= bucketSegmentCount_) {
            if (k >= kMaxBucketSegments) return;
            auto* buckets = static_cast<Link**>(AllocateBlock(size_t(levelSize_) * sizeof(Link*)));
            if (!buckets) return;
            bucketSegments_[k] = buckets;
            bucketSegmentCount_ = k + 1;
        }
    }
    Link** from = BucketSlot(split_);
    Link** to = BucketSlot(levelSize_ + split_);
    const uint32_t mask = 2 * levelSize_ - 1;
    Link* keep = nullptr;
    Link** keepTail = &keep;
    Link* move = nullptr;
    Link** moveTail = &move;
    for (Link* l = *from; l;) {
        Link* next = l->next;
        if ((l->hash & mask) == split_) {
            *keepTail = l;
            keepTail = &l->next;
        } else {
            *moveTail = l;
            moveTail = &l->next;
        }
        l = next;
    }
    *keepTail = nullptr;
    *moveTail = nullptr;
    *from = keep;
    *to = move;
    ++layout_;
    if (++split_ == levelSize_) {
        levelSize_ <<= 1;
        split_ = 0;
    }
}

omHashRecordStore::Link* omHashRecordStore::TakeRecord(uint32_t hash) {
    if (used_ >= maxRecords_) return nullptr;
    if (used_ >= capacity_ && !AddSegment()) return nullptr;
    Link* link = RecordAt(used_);
    link->next = nullptr;
    link->hash = hash;
    link->index = used_;
    ++used_;
    return link;
}

void omHashRecordStore::ReturnRecord(Link* link) {
    --used_;
    std::memset(static_cast<void*>(link), 0, stride_);
}

void omHashRecordStore::Publish() {
    count_.store(used_, std::memory_order_release);
    // Two buckets per record: chains stay short enough that a lookup rarely
    // reads more than one record.
    for (int i = 0; i < 2 && used_ * uint64_t(2) > BucketCount(); ++i) SplitOneBucket();
}

uint32_t omHashRecordStore::OffsetOf(const void* payload) const {
    return LinkOf(payload)->index * stride_;
}

void* omHashRecordStore::PayloadAt(uint32_t offset) const {
    if (!stride_ || offset % stride_ != 0) return nullptr;
    const uint32_t index = offset / stride_;
    if (index >= Count()) return nullptr;
    return PayloadOf(RecordAt(index));
}

uint32_t omHashRecordStore::LongestChain() const {
    uint32_t longest = 0;
    for (uint32_t b = 0; stride_ && b < BucketCount(); ++b) {
        uint32_t n = 0;
        for (Link* l = *BucketSlot(b); l; l = l->next) ++n;
        longest = std::max(longest, n);
    }
    return longest;
}

size_t omHashRecordStore::AllocatedBytes() const {
    size_t bytes = size_t(capacity_) * stride_;
    for (uint32_t k = 0; k < bucketSegmentCount_; ++k) {
        const size_t n =
            k == 0 ? (size_t(1) << baseBucketBits_) : (size_t(1) << (baseBucketBits_ + k - 1));
        bytes += n * sizeof(Link*);
    }
    return bytes;
}

std::optional<uint32_t> omHashRecordStore::FillIndex(std::span<uint32_t> offsets) const {
    const uint32_t n = Count();
    if (!stride_ || offsets.size() < n) return std::nullopt;
    for (uint32_t i = 0; i < n; ++i) offsets[i] = i * stride_;
    return n;
}

void omHashRecordStore::SortIndex(std::span<uint32_t> offsets, CompareFunc compare) const {
    if (offsets.size() < 2 || !compare) return;
    // Resolve every offset once; an offset that names no record sorts last.
    std::vector<std::pair<const void*, uint32_t>> rows;
    rows.reserve(offsets.size());
    for (uint32_t offset : offsets) rows.emplace_back(PayloadAt(offset), offset);
    std::sort(rows.begin(), rows.end(), [compare](const auto& a, const auto& b) {
        if (a.first && b.first) {
            const int c = compare(a.first, b.first);
            if (c != 0) return c < 0;
        } else if (a.first != b.first) {
            return a.first != nullptr;
        }
        return a.second < b.second;
    });
    for (size_t i = 0; i < rows.size(); ++i) offsets[i] = rows[i].second;
}

void omHashRecordStore::RemoveAll() {
    if (!stride_) return;
    for (uint32_t k = 0; k < bucketSegmentCount_; ++k) {
        const size_t n =
            k == 0 ? (size_t(1) << baseBucketBits_) : (size_t(1) << (baseBucketBits_ + k - 1));
        std::memset(static_cast<void*>(bucketSegments_[k]), 0, n * sizeof(Link*));
    }
    levelSize_ = 1u << baseBucketBits_;
    split_ = 0;
    ++layout_;
    count_.store(0, std::memory_order_release);
    uint32_t left = used_;
    for (uint32_t seg = 0; left > 0; ++seg) {
        const uint32_t n = std::min(left, SegmentRecords(seg));
        std::memset(segments_[seg].load(std::memory_order_relaxed), 0, size_t(n) * stride_);
        left -= n;
    }
    used_ = 0;
}
