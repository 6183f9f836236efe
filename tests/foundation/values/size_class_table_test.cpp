/*
 * Tests the size-class table that maps a block's total size to a fixed pool, or to the heap when
 * no class fits. The startup classes are 12, 20, 36, 48, 68 and 132 bytes. Each block carries a
 * 4-byte header before its payload, holding the owning class number, 0 for heap blocks.
 */
#include "foundation/values/size_class_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SizeClassTable, StartupClassesCoverTheirRanges) {
    omSizeClassTable table;
    omAddStartupSizeClasses(table);
    struct Case {
        uint32_t total;
        uint32_t poolSize;  // 0: heap
    } cases[] = {{0, 12},  {12, 12}, {13, 20}, {20, 20}, {21, 36},  {36, 36},
                 {37, 48}, {48, 48}, {49, 68}, {68, 68}, {69, 132}, {132, 132},
                 {133, 0}, {255, 0}, {256, 0}, {1000, 0}};
    // A total takes the smallest class at least that large: 13 goes to 20, 69 to 132, and anything
    // above 132 to the heap.
    for (const Case& c : cases) {
        omFixedPool* pool = table.PoolFor(c.total);
        if (c.poolSize == 0) {
            EXPECT_EQ(pool, nullptr) << c.total;
        } else {
            ASSERT_NE(pool, nullptr) << c.total;
            EXPECT_EQ(pool->ElementSize(), c.poolSize) << c.total;
        }
    }
}

TEST(SizeClassTable, AddClassRules) {
    omSizeClassTable table;
    EXPECT_EQ(table.AddClass(300), nullptr);
    // Sizes round up to a multiple of 4 and a class of 256 bytes or more is refused, so 300 and
    // 253 get no pool and leave the table empty.
    EXPECT_EQ(table.AddClass(253), nullptr);  // raised to 256
    EXPECT_EQ(table.PoolFor(100), nullptr);

    omFixedPool* p12 = table.AddClass(12);
    omFixedPool* p20 = table.AddClass(20);
    // Adding a size again, or one that rounds to it, returns the pool already made.
    EXPECT_EQ(table.AddClass(20), p20);
    EXPECT_EQ(table.AddClass(12), p12);
    EXPECT_EQ(table.AddClass(19), p20);  // raised to 20: the existing class
}

TEST(SizeClassTable, SmallerClassSplitsALargerRange) {
    omSizeClassTable table;
    omFixedPool* p132 = table.AddClass(132);
    omFixedPool* p68 = table.AddClass(68);
    ASSERT_NE(p68, p132);
    // Adding 68 after 132 splits the range: totals 0..68 now go to 68, and 69..132 still go to
    // 132.
    EXPECT_EQ(table.PoolFor(0), p68);
    EXPECT_EQ(table.PoolFor(68), p68);
    EXPECT_EQ(table.PoolFor(69), p132);
    EXPECT_EQ(table.PoolFor(132), p132);
    EXPECT_EQ(table.PoolFor(133), nullptr);
}

TEST(SizeClassTable, BlocksComeFromTheRightClassOrTheHeap) {
    omSizeClassTable table;
    omAddStartupSizeClasses(table);
    struct Case {
        size_t payload;
        uint32_t owner;  // class number in the header: 1 = 12 bytes ... 6 = 132, 0 = heap
    } cases[] = {{0, 1}, {8, 1}, {9, 2}, {16, 2}, {44, 4}, {128, 6}, {129, 0}, {252, 0}, {4000, 0}};
    // The total is payload plus the 4-byte header: 8 + 4 = 12 fits class 1, 9 + 4 = 13 needs class
    // 2, 44 + 4 = 48 is class 4, and 129 + 4 = 133 exceeds every class.
    for (const Case& c : cases) {
        auto* p = static_cast<unsigned char*>(table.Alloc(c.payload, false));
        ASSERT_NE(p, nullptr);
        uint32_t owner;
        // The header sits in the 4 bytes just before the returned pointer.
        std::memcpy(&owner, p - 4, 4);
        EXPECT_EQ(owner, c.owner) << c.payload;
        std::memset(p, 0x5A, c.payload);  // the payload is really that long (ASan checks)
        table.Free(p);
    }
}

TEST(SizeClassTable, ZeroedBlocksAndNullFree) {
    omSizeClassTable table;
    omAddStartupSizeClasses(table);
    for (size_t n : {10u, 100u, 200u}) {
        auto* p = static_cast<unsigned char*>(table.Alloc(n, false));
        std::memset(p, 0xFF, n);
        table.Free(p);
        // The freed block was filled with 0xFF, yet a zeroed allocation must read back all zeros,
        // whether it comes from a pool (10 and 100) or the heap (200).
        auto* z = static_cast<unsigned char*>(table.Alloc(n, true));
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(z[i], 0) << n;
        table.Free(z);
    }
    // Both free calls must accept null and do nothing.
    table.Free(nullptr);
    omFreeBlock(nullptr);
}

}  // namespace
