#include "foundation/values/fixed_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "foundation/values/shared_pools.h"

namespace {

struct GeometryCase {
    uint32_t requested;
    int count;
    uint32_t elementSize;
    uint32_t perChunk;
    uint32_t chunkBytes;
};

class PoolGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PoolGeometry, FollowsTheSizeRules) {
    const GeometryCase& c = GetParam();
    omFixedPool pool(c.requested, c.count);
    EXPECT_EQ(pool.ElementSize(), c.elementSize);
    EXPECT_EQ(pool.ElementsPerChunk(), c.perChunk);
    EXPECT_EQ(pool.ChunkBytes(), c.chunkBytes);
}

// Elements hold an 8-byte link when free, so tiny sizes become 8 bytes; other
// sizes are raised to multiples of 4 as always.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PoolGeometry,
    ::testing::Values(GeometryCase{1, 0, 8, 504, 504 * 8 + 8}, GeometryCase{3, 0, 8, 504, 4040},
                      GeometryCase{10, 0, 12, 336, 336 * 12 + 8},
                      GeometryCase{5000, 0, 5000, 1, 5008}, GeometryCase{4032, 16, 4032, 16, 64520},
                      GeometryCase{56, 10, 56, 10, 568}, GeometryCase{64, -3, 64, 63, 4040}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) {
        return "Size" + std::to_string(info.param.requested) + "Count" +
               std::to_string(info.param.count < 0 ? 0 : info.param.count);
    });

TEST(FixedPool, SecondInitChangesNothing) {
    omFixedPool pool(24);
    pool.Init(100, 3);
    EXPECT_EQ(pool.ElementSize(), 24u);
    EXPECT_EQ(pool.ElementsPerChunk(), 168u);
}

TEST(FixedPool, HandsOutAdjacentElementsAndReusesFreedOnes) {
    omFixedPool pool(16);
    auto* a = static_cast<char*>(pool.Alloc());
    auto* b = static_cast<char*>(pool.Alloc());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 16);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(), a);
}

TEST(FixedPool, RefillsWhenAChunkRunsOut) {
    omFixedPool pool(16, 2);
    std::set<void*> seen;
    for (int i = 0; i < 7; ++i) seen.insert(pool.Alloc());
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen.count(nullptr), 0u);
}

TEST(FixedPool, AllocZeroedClearsTheWholeElement) {
    omFixedPool pool(40);
    void* e = pool.Alloc();
    std::memset(e, 0xAB, 40);
    pool.Free(e);
    auto* z = static_cast<unsigned char*>(pool.AllocZeroed());
    ASSERT_EQ(z, e);
    EXPECT_TRUE(std::all_of(z, z + 40, [](unsigned char c) { return c == 0; }));
}

// After FreeAll no element of the old chunks is handed out again: the next
// four elements are the adjacent ones of one new chunk. Without it, the three
// left free in the third chunk would come first and the fourth from another.
TEST(FixedPool, FreeAllEmptiesThePool) {
    omFixedPool pool(16, 4);
    for (int i = 0; i < 9; ++i) pool.Alloc();
    pool.FreeAll();
    auto* first = static_cast<char*>(pool.Alloc());
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(pool.Alloc(), first + 16 * i) << i;
}

TEST(FixedPool, LockIsReentrant) {
    omFixedPool pool(16);
    omCritSecLock outer(pool.Lock());
    omCritSecLock inner(pool.Lock());
    EXPECT_TRUE(pool.Lock().HeldByCurrentThread());
    EXPECT_NE(pool.Alloc(), nullptr);
}

TEST(SharedPools, ElementSizesFitTheirObjectsOnThisPlatform) {
    EXPECT_EQ(omPool8().ElementSize(), 16u);
    EXPECT_EQ(omPool12().ElementSize(), 24u);
    EXPECT_EQ(omPool40().ElementSize(), 80u);
    EXPECT_EQ(omStreamBlockPool().ElementSize(), 4032u);
    EXPECT_EQ(omStreamBlockPool().ElementsPerChunk(), 16u);
    struct ThreePointers {
        void *a, *b, *c;
    };
    EXPECT_TRUE(omPoolHolds<ThreePointers>(12));
    EXPECT_FALSE(omPoolHolds<ThreePointers>(8));
}

// Several threads take and return elements without the pool's lock (as the
// size-class blocks do); every element must be handed to one owner at a time.
TEST(FixedPoolStress, ConcurrentAllocAndFreeKeepOwnershipExclusive) {
    omFixedPool pool(32, 8);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> conflicts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint64_t*> held;
            for (int i = 0; i < kRounds; ++i) {
                auto* e = static_cast<uint64_t*>(pool.Alloc());
                ASSERT_NE(e, nullptr);
                // Mark the element as ours; another owner would overwrite it.
                const uint64_t mark = (uint64_t(t) << 32) | uint32_t(i);
                e[1] = mark;
                held.push_back(e);
                if (held.size() > 5 || (i % 3) == 0) {
                    uint64_t* back = held.front();
                    held.erase(held.begin());
                    if (back[1] >> 32 != uint64_t(t)) conflicts.fetch_add(1);
                    pool.Free(back);
                }
            }
            for (uint64_t* e : held) pool.Free(e);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(conflicts.load(), 0);
}

}  // namespace
