/*
 * Exercises CRingBuffer, a byte ring that stores variable-length records in slots and evicts the
 * oldest to make room, reporting each eviction through the virtual OnDrop. TestRing writes an id
 * into each record and derives its cookie from that id, so OnDrop and RecordIds can check that
 * data and cookie stay paired. The tests pin slot sizing, the rounding and limits of Create,
 * eviction order across wraps, the tail slack a wrapping write leaves, iterator reset and the fill
 * percentage.
 */
#include "capture/ring_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "capture/ring_buffer_iterator.h"

namespace {

// A ring whose records carry their id in the first 4 bytes and as cookie; it
// records what it drops.
class TestRing : public CRingBuffer {
  public:
    // Calling Destroy here, while TestRing is still the dynamic type, lets any drops made during
    // teardown reach this class's OnDrop; from the base destructor they would not.
    ~TestRing() override { Destroy(); }

    uint8_t* PutId(uint32_t id, uint32_t length) {
        std::vector<uint8_t> bytes(length, static_cast<uint8_t>(id));
        // The id sits in the first 4 bytes, where OnDrop and RecordIds read it back; the rest of
        // the record is the id's low byte.
        if (length >= 4) std::memcpy(bytes.data(), &id, 4);
        return Put(bytes.data(), length, Cookie(id));
    }
    // Adding 1 keeps id 0 from producing a null cookie, which the cookie iterator returns to
    // signal the end.
    static void* Cookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id} + 1); }

    std::vector<uint32_t> dropped;

  protected:
    void OnDrop(uint8_t* data, void* cookie) override {
        uint32_t id;
        std::memcpy(&id, data, 4);
        EXPECT_EQ(cookie, Cookie(id));
        dropped.push_back(id);
    }
};

// Walks a record iterator and a cookie iterator side by side, checks that they agree on every
// record and end together, and returns the ids in iteration order.
std::vector<uint32_t> RecordIds(const CRingBuffer& ring) {
    std::vector<uint32_t> ids;
    CRingBufferIterator records(ring);
    CRingBufferCookieIterator cookies(ring);
    void* cookie = nullptr;
    while (uint8_t* record = records.Next(&cookie)) {
        uint32_t id;
        std::memcpy(&id, record, 4);
        EXPECT_EQ(cookie, TestRing::Cookie(id));
        EXPECT_EQ(static_cast<void*>(cookies.Next()), cookie);
        ids.push_back(id);
    }
    EXPECT_EQ(cookies.Next(), nullptr);
    return ids;
}

TEST(RingBuffer, SlotSizesRoundToTheAlignmentAndAtLeastOneBlock) {
    CRingBuffer ring;
    ASSERT_TRUE(ring.Create(1 << 20));
    struct Case {
        uint32_t length, slot;
    };
    // The cases fit length plus 8 bytes rounded up to a multiple of 8, at least one 64-byte block:
    // 57 + 8 = 65 becomes 72, and 1530 + 8 = 1538 becomes 1544.
    for (const Case& c : {Case{0, 64}, Case{16, 64}, Case{56, 64}, Case{57, 72}, Case{64, 72},
                          Case{1514 + 16, 1544}}) {
        EXPECT_EQ(ring.SlotSize(c.length), c.slot) << c.length;
    }
}

TEST(RingBuffer, CreateRoundsSizesAndRefusesWhatItCannotMake) {
    CRingBuffer ring;
    // 60 rounds up to a 64-byte block, and 1000 rounds up to a whole number of blocks, 1024.
    ASSERT_TRUE(ring.Create(1000, 60, 8));
    EXPECT_EQ(ring.BlockSize(), 64u);
    EXPECT_EQ(ring.Capacity(), 1024u);
    EXPECT_EQ(ring.FreeBytes(), 1024u);
    EXPECT_FALSE(ring.Create(4096)) << "the ring exists already";

    CRingBuffer other;
    EXPECT_FALSE(other.Create(0));
    EXPECT_FALSE(other.Create(4096, 64, 6)) << "alignment must be a power of two";
    // The data area and its tables must be addressable with 32 bits.
    EXPECT_FALSE(other.Create(0xFFFF0000u));
    EXPECT_FALSE(other.IsCreated());
    EXPECT_EQ(other.Put(reinterpret_cast<const uint8_t*>("x"), 1, nullptr), nullptr);

    ring.Destroy();
    EXPECT_FALSE(ring.IsCreated());
    EXPECT_TRUE(ring.Create(4096));
}

TEST(RingBuffer, AMegabyteHoldsSixteenThousandMinimumRecords) {
    TestRing ring;
    ASSERT_TRUE(ring.Create(1 << 20));
    // 56-byte records take 64-byte slots, and 1 MiB / 64 = 16384 of them fill the ring exactly.
    for (uint32_t id = 0; id < 16384; ++id) ASSERT_NE(ring.PutId(id, 56), nullptr);
    EXPECT_TRUE(ring.dropped.empty());
    EXPECT_EQ(ring.FreeBytes(), 0u);
    ASSERT_NE(ring.PutId(16384, 56), nullptr);
    EXPECT_EQ(ring.dropped, std::vector<uint32_t>{0});
    std::vector<uint32_t> ids = RecordIds(ring);
    ASSERT_EQ(ids.size(), 16384u);
    EXPECT_EQ(ids.front(), 1u);
    EXPECT_EQ(ids.back(), 16384u);
}

TEST(RingBuffer, WrapLeavesTailSlackUntilTheOldRecordsAreGone) {
    TestRing ring;
    ASSERT_TRUE(ring.Create(1024));
    for (uint32_t id = 0; id < 5; ++id) ring.PutId(id, 192);  // slots of 200 bytes
    // Five 200-byte slots use 1000 of 1024 bytes; the 24 left are too few for another slot.
    EXPECT_EQ(ring.FreeBytes(), 24u);

    ring.PutId(5, 192);  // wraps: the 24 bytes at the end become tail slack
    EXPECT_EQ(ring.dropped, std::vector<uint32_t>{0});
    EXPECT_EQ(ring.TailSlack(), 24u);
    EXPECT_EQ(ring.FreeBytes(), 0u);
    EXPECT_EQ(RecordIds(ring), (std::vector<uint32_t>{1, 2, 3, 4, 5}));

    // A record exactly filling what the next eviction frees.
    ring.PutId(6, 192);
    EXPECT_EQ(ring.dropped, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ring.FreeBytes(), 0u);

    // Evicting the last old record hands the tail slack back.
    ring.PutId(7, 392);  // a 400-byte slot: drops 2 and 3
    ring.PutId(8, 192);  // drops 4, the last of the old table
    EXPECT_EQ(ring.dropped, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ring.TailSlack(), 0u);
    // 1024 − 1000 = 24: the former tail slack counts as free again.
    EXPECT_EQ(ring.FreeBytes(), 1024u - 200 - 200 - 400 - 200);
    EXPECT_EQ(RecordIds(ring), (std::vector<uint32_t>{5, 6, 7, 8}));
}

TEST(RingBuffer, ARecordFillingTheWholeAreaFitsAndALargerOneIsRefused) {
    TestRing ring;
    ASSERT_TRUE(ring.Create(1024));
    ring.PutId(1, 100);
    ring.PutId(2, 100);
    // 100-byte records take 112-byte slots; a refused Put returns null and leaves both records in
    // place.
    EXPECT_EQ(ring.PutId(3, 1017), nullptr) << "slot of 1032 bytes";
    EXPECT_TRUE(ring.dropped.empty()) << "a refused record drops nothing";
    EXPECT_EQ(RecordIds(ring), (std::vector<uint32_t>{1, 2}));

    // 1016 + 8 = 1024, the whole area, so both earlier records are evicted to make it fit.
    ASSERT_NE(ring.PutId(4, 1016), nullptr);
    EXPECT_EQ(ring.dropped, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(RecordIds(ring), std::vector<uint32_t>{4});
    ring.PutId(5, 56);
    EXPECT_EQ(RecordIds(ring), std::vector<uint32_t>{5});
}

// Records of random sizes against a model of what the ring must hold: every
// record is dropped exactly once, oldest first, and the iterators always
// yield the records still held, in write order, across every wrap.
TEST(RingBuffer, EvictionOrderMatchesTheDropsAcrossManyWraps) {
    TestRing ring;
    ASSERT_TRUE(ring.Create(8192));
    std::mt19937 random(7);
    std::deque<uint32_t> held;
    std::deque<uint32_t> slots;
    uint32_t heldBytes = 0;
    for (uint32_t id = 0; id < 5000; ++id) {
        // Lengths run from 4 to 1603, giving slots from 64 to 1616 bytes, so a single Put may
        // evict none, one or several records.
        const uint32_t length = 4 + random() % 1600;
        const size_t droppedBefore = ring.dropped.size();
        uint8_t* record = ring.PutId(id, length);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(CRingBuffer::StoredSlotSize(record), ring.SlotSize(length));
        // The drops this Put made must be the oldest held ids, in order; each one removes its slot
        // size from the model's byte total.
        for (size_t i = droppedBefore; i < ring.dropped.size(); ++i) {
            ASSERT_FALSE(held.empty());
            ASSERT_EQ(ring.dropped[i], held.front());
            heldBytes -= slots.front();
            held.pop_front();
            slots.pop_front();
        }
        held.push_back(id);
        slots.push_back(ring.SlotSize(length));
        heldBytes += slots.back();
        ASSERT_EQ(ring.UsedBytes(), heldBytes);
        // The assertion allows less-or-equal, so used, free and slack bytes need not account for
        // every byte of the capacity.
        ASSERT_LE(heldBytes + ring.FreeBytes() + ring.TailSlack(), ring.Capacity());
        if (id % 97 == 0) {
            ASSERT_EQ(RecordIds(ring), std::vector<uint32_t>(held.begin(), held.end()));
        }
    }
    ring.Clear();
    std::vector<uint32_t> expected(5000);
    for (uint32_t id = 0; id < 5000; ++id) expected[id] = id;
    // Ids 0 to 4999 each dropped once and in order: the evictions made during the loop, then the
    // rest dropped by Clear.
    EXPECT_EQ(ring.dropped, expected) << "Clear drops the rest, oldest first";
    EXPECT_TRUE(RecordIds(ring).empty());
    EXPECT_EQ(ring.FreeBytes(), ring.Capacity());
    EXPECT_EQ(ring.TailSlack(), 0u);
}

TEST(RingBuffer, IteratorsResetToTheOldestRecord) {
    TestRing ring;
    ASSERT_TRUE(ring.Create(1024));
    // Five 200-byte slots fit in 1024 bytes, so after eight Puts ids 0 to 2 have been evicted and
    // 3 is the oldest.
    for (uint32_t id = 0; id < 8; ++id) ring.PutId(id, 192);  // wrapped once
    CRingBufferIterator records(ring);
    void* cookie = nullptr;
    uint32_t first;
    std::memcpy(&first, records.Next(&cookie), 4);
    while (records.Next(&cookie)) {
    }
    records.Reset();
    uint32_t again;
    std::memcpy(&again, records.Next(&cookie), 4);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, 3u);
    void* oldest = nullptr;
    ASSERT_NE(ring.OldestRecord(&oldest), nullptr);
    EXPECT_EQ(oldest, TestRing::Cookie(3));
}

TEST(RingBuffer, FillPercentRunsFromZeroToOneHundredAndOne) {
    TestRing ring;
    EXPECT_EQ(ring.FillPercent(), 0) << "no capacity";
    ASSERT_TRUE(ring.Create(6400));
    EXPECT_EQ(ring.FillPercent(), 0);
    ring.PutId(1, 56);
    EXPECT_EQ(ring.FillPercent(), 1);  // 64 × 101 / 6400
    for (uint32_t id = 2; id <= 100; ++id) ring.PutId(id, 56);
    // Full gives 6400 × 101 / 6400 = 101. One slot short gives 6336 × 101 / 6400 = 99 by integer
    // division, so with 64-byte slots this ring never reads 100.
    EXPECT_EQ(ring.FillPercent(), 101);
    ring.Clear();
    EXPECT_EQ(ring.FillPercent(), 0);
}

}  // namespace
