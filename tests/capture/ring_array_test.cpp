/*
 * Checks CRingArray, a ring of elements indexed logically from the oldest, against a std::deque
 * model and against exact capacities for its growth rule. Append hands out an element and
 * RemoveFront releases the oldest. A released element must come back in its default state, which
 * Element's value of -1 makes visible.
 */
#include "capture/ring_array.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

// -1 is the default state; any other value in a freshly appended element means a released slot
// came back unreset.
struct Element {
    int value = -1;
};

// Appends and front removals against a deque: logical indexing must follow
// the deque across wraps and growth.
TEST(RingArray, FollowsADequeAcrossWrapsAndGrowth) {
    struct Case {
        uint32_t growth;
        int appendPercent;
    };
    for (const Case& c : {Case{0, 60}, Case{0, 50}, Case{3, 55}, Case{1, 70}}) {
        CRingArray<Element> ring(c.growth);
        std::deque<int> model;
        // Seeding from the case keeps each case's sequence of operations the same on every run.
        std::mt19937 random(c.growth * 100 + c.appendPercent);
        for (int step = 0; step < 20000; ++step) {
            if (static_cast<int>(random() % 100) < c.appendPercent) {
                Element* e = ring.Append();
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->value, -1) << "a free element is a released one";
                e->value = step;
                model.push_back(step);
            } else if (!model.empty()) {
                ring.RemoveFront();
                model.pop_front();
            }
            ASSERT_EQ(ring.Count(), model.size());
            ASSERT_LE(ring.Count(), ring.Capacity());
            // A full index comparison costs the whole count, so it runs only every 101st step;
            // count and capacity are checked at each step.
            if (step % 101 == 0) {
                for (uint32_t i = 0; i < ring.Count(); ++i) ASSERT_EQ(ring[i].value, model[i]);
            }
        }
        ring.Clear();
        EXPECT_TRUE(ring.Empty());
    }
}

TEST(RingArray, AutomaticGrowthIsHalfTheCountBetween64And8192) {
    CRingArray<Element> ring;
    ring.Append();
    EXPECT_EQ(ring.Capacity(), 64u);
    while (ring.Count() < 64) ring.Append();
    ring.Append();
    EXPECT_EQ(ring.Capacity(), 64u + 64u);
    while (ring.Count() < 200) ring.Append();
    // Traced: the first append gives 64; the 65th grows by 64 to 128; at 128 full half is 64,
    // giving 192; at 192 full half is 96, giving 288.
    EXPECT_EQ(ring.Capacity(), 128u + 64u + 96u);  // 192 full: + 96
}

TEST(RingArray, AppendingAfterFrontRemovalsWrapsInsteadOfGrowing) {
    CRingArray<Element> ring(4);
    for (int i = 0; i < 4; ++i) ring.Append()->value = i;
    ring.RemoveFront();
    ring.RemoveFront();
    ring.Append()->value = 4;  // wraps to the storage start
    ring.Append()->value = 5;
    EXPECT_EQ(ring.Capacity(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ring[i].value, static_cast<int>(i) + 2);
    ring.Append()->value = 6;  // full: grows, order kept
    EXPECT_EQ(ring.Capacity(), 8u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ring[i].value, static_cast<int>(i) + 2);
}

}  // namespace
