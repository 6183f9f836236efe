#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Starts loading the cache line at p. (GCC 12 silently drops __builtin_prefetch
// when the address comes out of a branch, as bucket slots do; an asm statement
// is always kept.)
inline void omPrefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// Fixed-size records with hash chains by key, kept in creation order.
//
// Records never move. Storage grows by whole segments that are added, never
// copied: segment sizes double every eight segments, so at most about an eighth
// of the capacity lies unused, and the segment table has a fixed size, so a
// reader on another thread can turn a record offset into an address while the
// owner adds records. Chains grow with the records by linear hashing: every
// record added beyond one per bucket splits one bucket, so chains stay short and
// no insertion ever rehashes the whole table.
//
// Only the owner (one thread at a time, under its own lock) finds, adds and
// removes records. Other threads may call Count, PayloadAt, ForEach, FillIndex
// and SortIndex at any time: a record becomes visible to them only after its
// payload was initialised.
//
// A record is a header, an optional prefix (the owner's key storage) and the
// payload. The "offset" of a record is its creation number times the stride, the
// form in which rows refer to records; offsets fit in 32 bits, and a store that
// would need larger ones refuses to grow.
class omHashRecordStore {
  public:
    struct Link {
        Link* next;  // next record of the chain
        uint32_t hash;
        uint32_t index;  // creation number
    };
    static constexpr uint32_t kHeaderBytes = sizeof(Link);
    // Orders two payloads: negative when a comes first.
    using CompareFunc = int (*)(const void* a, const void* b);

    omHashRecordStore() = default;
    // Frees the memory; the owner destroys the records' contents first.
    ~omHashRecordStore();
    omHashRecordStore(const omHashRecordStore&) = delete;
    omHashRecordStore& operator=(const omHashRecordStore&) = delete;

    // Sizes the store once: the initial bucket count, the payload and prefix
    // sizes, the records to hold from the start and the size of the smallest
    // segment (the bucket count when 0). False when already initialised or when
    // memory fails.
    bool Init(uint32_t bucketCount, uint32_t payloadSize, uint32_t initialCapacity,
              uint32_t growthStep, uint32_t prefixBytes = 0);
    bool IsInitialised() const { return stride_ != 0; }

    // The payload of the first record of the chain whose hash is equal and
    // that `match` accepts (it receives the payload), else null.
    template <class Match>
    void* Find(uint32_t hash, Match&& match) const {
        if (!stride_) return nullptr;
        for (Link* l = *BucketSlot(BucketIndex(hash)); l; l = l->next) {
            if (l->hash == hash && match(PayloadOf(l))) return PayloadOf(l);
        }
        return nullptr;
    }

    // Find, and when nothing matches add a zeroed record at the end of the chain:
    // `init` receives the new payload before readers can see the record and
    // returns false to withdraw it. Null when nothing matched and the store could
    // not grow (or init refused). `created` tells whether the record is new.
    template <class Match, class Init>
    void* FindOrAdd(uint32_t hash, Match&& match, Init&& init, bool& created) {
        created = false;
        if (!stride_) return nullptr;
        return FindOrAddIn(BucketSlot(BucketIndex(hash)), hash, match, init, created);
    }

    // Batched lookups: a caller that looks up many keys at once starts each
    // lookup ahead (StartProbe finds the bucket and starts loading it), then
    // starts loading the chain's first record, then its second when the first
    // has another hash, and does the lookups last: it waits for memory once per
    // step instead of once per lookup. `lines` is how many cache lines of a
    // record the match reads (a record's first line holds its header and the
    // start of its payload). A probe's bucket stays valid until buckets split,
    // that is until a record is added; the lookup finds it again after that.
    struct Probe {
        uint32_t hash = 0;
        uint32_t layout = 0;  // the store's bucket layout when the bucket was found
        Link** slot = nullptr;
    };
    [[gnu::always_inline]] Probe StartProbe(uint32_t hash) const {
        Probe p{hash, layout_, nullptr};
        if (stride_) {
            p.slot = BucketSlot(BucketIndex(hash));
            omPrefetch(p.slot);
        }
        return p;
    }
    [[gnu::always_inline]] void PrefetchFirst(const Probe& p, uint32_t lines) const {
        if (!p.slot) return;
        if (Link* l = *p.slot) PrefetchLines(l, lines);
    }
    [[gnu::always_inline]] void PrefetchSecond(const Probe& p, uint32_t lines) const {
        if (!p.slot) return;
        Link* l = *p.slot;
        if (l && l->hash != p.hash && l->next) PrefetchLines(l->next, lines);
    }
    template <class Match, class Init>
    void* FindOrAdd(const Probe& p, Match&& match, Init&& init, bool& created) {
        if (!p.slot || p.layout != layout_) return FindOrAdd(p.hash, match, init, created);
        created = false;
        return FindOrAddIn(p.slot, p.hash, match, init, created);
    }

    // Records visible to readers.
    uint32_t Count() const { return count_.load(std::memory_order_acquire); }
    uint32_t Stride() const { return stride_; }
    uint32_t BucketCount() const { return levelSize_ + split_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t OffsetOf(const void* payload) const;
    // The payload at an offset of a visible record, else null.
    void* PayloadAt(uint32_t offset) const;
    void* PrefixOf(void* payload) const { return static_cast<unsigned char*>(payload) - prefix_; }
    uint32_t HashOf(const void* payload) const { return LinkOf(payload)->hash; }
    // Longest chain; for tests and measurements.
    uint32_t LongestChain() const;
    // Memory the store holds (segments, bucket arrays).
    size_t AllocatedBytes() const;

    // Calls f(payload, offset) for every visible record in creation order.
    template <class F>
    void ForEach(F&& f) const {
        const uint32_t n = Count();
        uint32_t index = 0;
        for (uint32_t seg = 0; index < n; ++seg) {
            unsigned char* base = segments_[seg].load(std::memory_order_acquire);
            const uint32_t size = SegmentRecords(seg);
            for (uint32_t pos = 0; pos < size && index < n; ++pos, ++index) {
                f(static_cast<void*>(base + size_t(pos) * stride_ + kHeaderBytes + prefix_),
                  index * stride_);
            }
        }
    }

    // Writes the offsets of all visible records in creation order; returns how
    // many. Nothing when the array is too small or the store has no stride.
    std::optional<uint32_t> FillIndex(std::span<uint32_t> offsets) const;
    // Sorts offsets by the payloads they name; equal payloads keep creation
    // order, so the result is the same on every run.
    void SortIndex(std::span<uint32_t> offsets, CompareFunc compare) const;

    // Empties the store: chains cleared, used records zeroed, count 0. Memory is
    // kept for the records to come. The owner destroys the contents first.
    void RemoveAll();

  private:
    static constexpr uint32_t kSegmentsPerDoublingLog = 3;
    static constexpr uint32_t kSegmentsPerDoubling = 1u << kSegmentsPerDoublingLog;
    static constexpr uint32_t kMaxSegments = kSegmentsPerDoubling * 33;
    static constexpr uint32_t kMaxBucketSegments = 33;
    static constexpr uint32_t kMaxSegmentBits = 16;
    static constexpr uint32_t kMaxBucketBits = 16;

    template <class Match, class Init>
    void* FindOrAddIn(Link** slot, uint32_t hash, Match& match, Init& init, bool& created) {
        for (; *slot; slot = &(*slot)->next) {
            Link* l = *slot;
            if (l->hash == hash && match(PayloadOf(l))) return PayloadOf(l);
        }
        Link* link = TakeRecord(hash);
        if (!link) return nullptr;
        void* payload = PayloadOf(link);
        if (!init(payload)) {
            ReturnRecord(link);
            return nullptr;
        }
        *slot = link;
        Publish();
        created = true;
        return payload;
    }

    static void PrefetchLines(const Link* l, uint32_t lines) {
        for (uint32_t i = 0; i < lines; ++i) omPrefetch(reinterpret_cast<const char*>(l) + 64 * i);
    }
    void* PayloadOf(Link* l) const {
        return reinterpret_cast<unsigned char*>(l) + kHeaderBytes + prefix_;
    }
    Link* LinkOf(const void* payload) const {
        return reinterpret_cast<Link*>(const_cast<unsigned char*>(
            static_cast<const unsigned char*>(payload) - prefix_ - kHeaderBytes));
    }
    uint32_t SegmentRecords(uint32_t seg) const {
        return 1u << (segmentBits_ + seg / kSegmentsPerDoubling);
    }
    void Locate(uint32_t index, uint32_t& seg, uint32_t& pos) const;
    Link* RecordAt(uint32_t index) const;
    bool AddSegment();

    uint32_t BucketIndex(uint32_t hash) const {
        // Without a branch: which way it goes is as random as the hash.
        const uint32_t low = hash & (levelSize_ - 1);
        const uint32_t high = hash & (2 * levelSize_ - 1);
        return low < split_ ? high : low;
    }
    Link** BucketSlot(uint32_t bucket) const {
        const uint32_t base = 1u << baseBucketBits_;
        if (bucket < base) return &bucketSegments_[0][bucket];
        const uint32_t k = std::bit_width(bucket >> baseBucketBits_);
        return &bucketSegments_[k][bucket - (base << (k - 1))];
    }
    size_t BucketSegmentSize(uint32_t k) const {
        return size_t(1) << (k == 0 ? baseBucketBits_ : baseBucketBits_ + k - 1);
    }
    void SplitOneBucket();

    Link* TakeRecord(uint32_t hash);
    void ReturnRecord(Link* link);
    void Publish();

    void FreeAll();

    uint32_t stride_ = 0;
    uint32_t prefix_ = 0;
    uint32_t maxRecords_ = 0;
    uint32_t segmentBits_ = 0;  // log2 of the records of the smallest segment
    uint32_t segmentCount_ = 0;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;  // records taken, the owner's view
    std::atomic<uint32_t> count_{0};
    std::array<std::atomic<unsigned char*>, kMaxSegments> segments_{};

    // Linear hashing: buckets [0, levelSize_ + split_) are in use; bucket b <
    // split_ was already split at this level and uses one more hash bit.
    uint32_t baseBucketBits_ = 0;
    uint32_t levelSize_ = 0;
    uint32_t split_ = 0;
    uint32_t layout_ = 0;  // changes whenever records may move between buckets
    uint32_t bucketSegmentCount_ = 0;
    std::array<Link**, kMaxBucketSegments> bucketSegments_{};
};

// Mixes a 64-bit word into a 32-bit hash whose low bits all depend on every
// input bit (hash chains select buckets by the low bits).
inline uint32_t omMixHash64(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

// Hash of up to three object identities (pointers); order matters.
inline uint32_t omPointerHash(const void* a, const void* b = nullptr, const void* c = nullptr) {
    const uint64_t x = reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull ^
                       reinterpret_cast<uintptr_t>(b) * 0xC2B2AE3D27D4EB4Full ^
                       reinterpret_cast<uintptr_t>(c) * 0x165667B19E3779F9ull;
    return omMixHash64(x);
}
