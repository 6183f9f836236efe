/*
 * Exercises the hash record store and the typed hash array built on it. omHashRecordStore is
 * driven directly with raw payloads, hashes and batched probes. RowArray, a minimal omValHashArray
 * of Row records, is driven through value-data keys. The tests pin down the record stride, that
 * records never move and sit at creation-ordered offsets, and that chains stay short as buckets
 * split. They also check how keys are cloned or shared by reference count, iteration and index
 * order, and that a concurrent reader sees only finished records; most arrays start tiny so that a
 * few thousand records force repeated growth.
 */
#include "foundation/values/hash_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "foundation/values/scalar_values.h"

namespace {

// Payload of each array record: AddInt fills key, the sort test sets group, and hits is only
// checked to start at zero.
struct Row {
    int32_t key;
    uint32_t group;
    uint64_t hits;
};

// Smallest concrete array: the address of CreateInstance serves as its type key, Clone yields an
// empty array and Assign always refuses.
class RowArray : public omValHashArray<Row> {
  public:
    static omValBaseData* CreateInstance() { return new RowArray; }
    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData& other) override { return false; }
};

// A key whose hash is always the same, so all such keys share one chain.
class SameHashKey : public omValBaseData {
  public:
    explicit SameHashKey(int v) : value(v) {}
    static omValBaseData* CreateInstance() { return new SameHashKey(0); }
    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return new SameHashKey(value); }
    bool Assign(const omValBaseData&) override { return false; }
    bool Equals(const omValBaseData& other) const override {
        // The type check comes before the cast, so a key of another type is never read as a
        // SameHashKey.
        return other.IsOfType(&CreateInstance) &&
               static_cast<const SameHashKey&>(other).value == value;
    }
    uint32_t Hash() const override { return 7; }
    int value;
};

// Looks up k with a cloned key and, on a fresh record whose key is still 0, copies k into the
// payload; an existing record keeps its stored key, and for k = 0 both cases leave 0.
Row* AddInt(RowArray& array, int32_t k, bool* created = nullptr) {
    omValIntData key(k);
    Row* row = array.FindOrAdd(key, true, created);
    if (row && row->key == 0) row->key = k;
    return row;
}

// Records up to a cache line long take a power of two, longer ones whole lines,
// so a record's header and key never straddle two lines.
TEST(HashRecordStore, StrideKeepsRecordsWithinCacheLines) {
    struct Case {
        uint32_t payload, prefix, stride;
    };
    // The expected strides equal payload plus prefix plus 16 bytes, rounded up: 0 + 16 stays 16
    // and 16 + 16 gives 32, while 20 + 16 = 36 and 16 + 8 + 16 = 40 both give 64. Past one line,
    // 49 + 16 = 65 takes two 64-byte lines (128) and 280 + 16 = 296 takes five (320).
    for (Case c : {Case{16, 0, 32}, Case{20, 0, 64}, Case{16, 8, 64}, Case{48, 0, 64},
                   Case{49, 0, 128}, Case{280, 0, 320}, Case{0, 0, 16}}) {
        omHashRecordStore store;
        ASSERT_TRUE(store.Init(157, c.payload, 100, 50, c.prefix));
        EXPECT_EQ(store.Stride(), c.stride) << c.payload << "+" << c.prefix;
        EXPECT_GE(store.Capacity(), 100u);
        // A second Init on a store already set up fails and leaves the stride as it was.
        EXPECT_FALSE(store.Init(17, 8, 1, 1));
        EXPECT_EQ(store.Stride(), c.stride);
    }
}

// Batched lookups prepare their probes first; adding records splits buckets
// under the waiting probes, and every lookup must still find its own record and
// add each new key once.
TEST(HashRecordStore, ProbesStayCorrectWhileRecordsAreAdded) {
    omHashRecordStore store;
    // A 4-byte payload and tiny starting sizes, so 5000 records force many bucket splits and store
    // growth.
    ASSERT_TRUE(store.Init(4, sizeof(uint32_t), 4, 4));
    // Runs lookups in three passes as a batch would: it starts every probe from the key's hash,
    // then prefetches every first step and then every second step. Only after that does it call
    // FindOrAdd, whose first callback matches a stored key and whose second fills a new payload.
    auto lookupAll = [&](uint32_t first, uint32_t count) {
        std::vector<omHashRecordStore::Probe> probes;
        for (uint32_t k = first; k < first + count; ++k) {
            probes.push_back(store.StartProbe(omPointerHash(reinterpret_cast<void*>(k))));
        }
        for (const auto& p : probes) store.PrefetchFirst(p, 1);
        for (const auto& p : probes) store.PrefetchSecond(p, 1);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t k = first + i;
            bool created = false;
            void* payload = store.FindOrAdd(
                probes[i], [k](void* q) { return *static_cast<uint32_t*>(q) == k; },
                [k](void* q) {
                    *static_cast<uint32_t*>(q) = k;
                    return true;
                },
                created);
            ASSERT_NE(payload, nullptr);
            EXPECT_EQ(*static_cast<uint32_t*>(payload), k);
        }
    };
    lookupAll(1, 3000);     // every lookup adds, splitting buckets under later probes
    lookupAll(1001, 4000);  // 2000 found again, 2000 new
    EXPECT_EQ(store.Count(), 5000u);
    std::vector<uint32_t> keys;
    store.ForEach([&](void* p, uint32_t) { keys.push_back(*static_cast<uint32_t*>(p)); });
    std::vector<uint32_t> expected(5000);
    std::iota(expected.begin(), expected.end(), 1u);
    // ForEach visits records in creation order: 1..3000 from the first batch, then 3001..5000
    // added by the second, so the keys come out ascending.
    EXPECT_EQ(keys, expected);
}

// Before Init there is no storage, so neither lookup can create or find a record.
TEST(HashArray, UninitialisedArrayFindsAndAddsNothing) {
    RowArray array;
    omValIntData key(1);
    EXPECT_EQ(array.FindOrAdd(key, true), nullptr);
    EXPECT_EQ(array.Find(key), nullptr);
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST(HashArray, GrowingKeepsEveryRecordAtItsAddressAndOffset) {
    RowArray array;
    ASSERT_TRUE(array.Init(4, 4, 4));
    std::vector<Row*> rows;
    for (int32_t k = 1; k <= 5000; ++k) {
        bool created = false;
        Row* row = AddInt(array, k, &created);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(created);
        // Offsets are (k - 1) times the stride, so records are laid out in creation order and
        // growing the array never moves an earlier one.
        EXPECT_EQ(array.OffsetOf(row), (k - 1) * array.Stride());
        rows.push_back(row);
    }
    EXPECT_EQ(array.GetCount(), 5000u);
    for (int32_t k = 1; k <= 5000; ++k) {
        bool created = true;
        EXPECT_EQ(AddInt(array, k, &created), rows[k - 1]);
        EXPECT_FALSE(created);
        EXPECT_EQ(array.At((k - 1) * array.Stride()), rows[k - 1]);
        EXPECT_EQ(array.Find(omValIntData(k)), rows[k - 1]);
    }
    // At returns null for an offset past the last record or one that is not a multiple of the
    // stride.
    EXPECT_EQ(array.At(5000 * array.Stride()), nullptr);
    EXPECT_EQ(array.At(array.Stride() / 2), nullptr);
}

TEST(HashArray, KeysInOneChainAreAllFoundAndKeptInOrder) {
    RowArray array;
    ASSERT_TRUE(array.Init(157, 100, 50));
    SameHashKey a(1), b(2);
    Row* ra = array.FindOrAdd(a, true);
    Row* rb = array.FindOrAdd(b, true);
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_NE(ra, rb);
    EXPECT_EQ(array.Find(SameHashKey(1)), ra);
    EXPECT_EQ(array.Find(SameHashKey(2)), rb);
    // Both keys hash to 7, so they share one chain of length 2 and are told apart only by Equals.
    EXPECT_EQ(array.Store().LongestChain(), 2u);
    EXPECT_TRUE(array.KeyAt(0)->Equals(a));
    EXPECT_TRUE(array.KeyAt(array.Stride())->Equals(b));
}

TEST(HashArray, ChainsStayShortAsTheTableGrows) {
    RowArray array;
    ASSERT_TRUE(array.Init(157, 100, 50));
    // 100000 keys spaced 16 apart; the bucket count must reach at least half the record count and
    // no chain may exceed 12.
    for (int32_t k = 0; k < 100000; ++k) ASSERT_NE(AddInt(array, k * 16), nullptr);
    EXPECT_GE(array.Store().BucketCount(), 100000u / 2);
    EXPECT_LE(array.Store().LongestChain(), 12u);
}

TEST(HashArray, KeysAreClonedOrShared) {
    RowArray array;
    ASSERT_TRUE(array.Init(17, 10, 10));
    omValBaseData* shared = new omValIntData(5);
    // Passing false shares the key: the array stores the same pointer and takes a reference,
    // raising the count from 1 to 2.
    array.FindOrAdd(*shared, false);
    EXPECT_EQ(shared->RefCount(), 2);
    EXPECT_EQ(array.KeyAt(0), shared);
    omValIntData local(6);
    // Passing true stores a clone, so the local key's count stays 1 and its address is not kept.
    array.FindOrAdd(local, true);
    EXPECT_NE(array.KeyAt(array.Stride()), &local);
    EXPECT_EQ(local.RefCount(), 1);

    // RemoveAll drops the array's reference and empties it, and the next record starts again at
    // offset 0 with a zeroed hits field.
    array.RemoveAll();
    EXPECT_EQ(shared->RefCount(), 1);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.Find(omValIntData(5)), nullptr);
    // The emptied array takes new records from the start again.
    Row* row = AddInt(array, 9);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->hits, 0u);
    EXPECT_EQ(array.OffsetOf(row), 0u);

    array.FindOrAdd(*shared, false);
    EXPECT_EQ(shared->RefCount(), 2);
    {
        // A second array takes its own reference, given back when it is destroyed at the end of
        // the scope.
        RowArray other;
        ASSERT_TRUE(other.Init(17, 10, 10));
        other.FindOrAdd(*shared, false);
        EXPECT_EQ(shared->RefCount(), 3);
    }
    EXPECT_EQ(shared->RefCount(), 2);
    // The array's reference must go before the test's own Release drops the last one.
    array.RemoveAll();
    shared->Release();
}

TEST(HashArray, IterationFollowsCreationOrder) {
    RowArray array;
    // With starting sizes of 2 the eight keys force growth, yet iteration still follows insertion
    // order, not key or hash order.
    ASSERT_TRUE(array.Init(4, 2, 2));
    for (int32_t k : {50, 3, 77, 12, 9, 1000, 4, 18}) AddInt(array, k);
    std::vector<int32_t> seen;
    // NewIterator returns an owned iterator whose Next yields payload pointers and then null;
    // Reset starts over at the first record.
    std::unique_ptr<omValBaseContainerIterator> it(array.NewIterator());
    ASSERT_TRUE(it);
    while (void* p = it->Next()) seen.push_back(static_cast<Row*>(p)->key);
    EXPECT_EQ(seen, (std::vector<int32_t>{50, 3, 77, 12, 9, 1000, 4, 18}));
    it->Reset();
    EXPECT_EQ(static_cast<Row*>(it->Next())->key, 50);
}

TEST(HashArray, FillIndexNeedsRoomForEveryRecord) {
    RowArray array;
    ASSERT_TRUE(array.Init(17, 10, 10));
    for (int32_t k = 1; k <= 3; ++k) AddInt(array, k);
    std::vector<uint32_t> small(2, 99);
    // With three records a two-slot vector is too small: the call returns no value and leaves
    // every slot untouched.
    EXPECT_FALSE(array.FillIndex(small).has_value());
    EXPECT_EQ(small, (std::vector<uint32_t>{99, 99}));
    std::vector<uint32_t> index(5, 99);
    EXPECT_EQ(array.FillIndex(index), 3u);
    const uint32_t s = array.Stride();
    // The index holds each record's byte offset in creation order; slots past the count keep their
    // old value 99.
    EXPECT_EQ(index, (std::vector<uint32_t>{0, s, 2 * s, 99, 99}));
}

// Three-way comparison of the group fields of two record payloads.
int CompareGroup(const void* a, const void* b) {
    const uint32_t ga = static_cast<const Row*>(a)->group;
    const uint32_t gb = static_cast<const Row*>(b)->group;
    return ga < gb ? -1 : ga > gb ? 1 : 0;
}

TEST(HashArray, SortBreaksTiesByCreationOrder) {
    RowArray array;
    ASSERT_TRUE(array.Init(17, 10, 10));
    const uint32_t groups[] = {3, 1, 3, 2, 1, 3, 1, 2, 2, 3, 1, 1, 2, 3, 3, 1, 2, 1, 3, 2};
    for (int32_t k = 0; k < 20; ++k) AddInt(array, k + 1)->group = groups[k];
    std::vector<uint32_t> index(20);
    ASSERT_EQ(array.FillIndex(index), 20u);
    // Start from a shuffled index: the result must not depend on it.
    std::reverse(index.begin(), index.end());
    std::rotate(index.begin(), index.begin() + 7, index.end());
    // SortIndex orders the offsets by the comparator and breaks ties by record order. Whatever the
    // starting permutation, the result equals a stable sort of record numbers 0..19 by group,
    // scaled to byte offsets.
    array.SortIndex(index, &CompareGroup);
    std::vector<uint32_t> expected(20);
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return groups[a] < groups[b]; });
    for (uint32_t& e : expected) e *= array.Stride();
    EXPECT_EQ(index, expected);
}

TEST(HashArray, ReadersSeeOnlyCompleteRecordsWhileTheArrayGrows) {
    RowArray array;
    ASSERT_TRUE(array.Init(4, 4, 4));
    constexpr int32_t kRecords = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load(std::memory_order_acquire)) {
            const uint32_t n = array.GetCount();
            // Reads up to the 64 newest records below the published count. Keys go in as 1, 2,
            // 3..., so record i must hold key i + 1; a missing or different key counts as bad.
            for (uint32_t i = n > 64 ? n - 64 : 0; i < n; ++i) {
                const auto* key = static_cast<const omValIntData*>(array.KeyAt(i * array.Stride()));
                if (!key || key->GetValue() != int32_t(i) + 1) bad.fetch_add(1);
            }
        }
    });
    for (int32_t k = 1; k <= kRecords; ++k) {
        omValIntData key(k);
        array.FindOrAdd(key, true);
    }
    // Release pairs with the reader's acquire, so the reader stops only after the last record is
    // added.
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
