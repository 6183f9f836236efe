/*
 * Tests that CSourceOutages folds a second Began into the span under way, ignores an Ended with
 * none under way, and reports for a period how many spans touch it and how many of their seconds
 * fall inside, an unfinished span counting up to the period's end.
 */
#include "capture/source_outages.h"

#include <gtest/gtest.h>

namespace {

// Outages at 100-110 and 200-(under way); periods that meet them or not.
TEST(SourceOutages, PeriodsCountTheSpansTheyOverlapAndTheSecondsCovered) {
    CSourceOutages outages;
    outages.Began(100);
    outages.Began(105);  // still the same span
    outages.Ended(110);
    outages.Ended(120);  // none under way: nothing
    outages.Began(200);
    struct Case {
        int64_t from, to;
        int spans;
        int64_t seconds;
    } cases[] = {
        {0, 99, 0, 0},     {0, 100, 1, 0},    {105, 150, 1, 5}, {111, 199, 0, 0},
        {0, 1000, 2, 810}, {250, 260, 1, 10}, {90, 205, 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to);
        // For 0-1000, the 10 seconds of 100-110 plus the 800 of 200-1000 make 810.
        const CSourceOutages::Summary got = outages.Within(c.from, c.to);
        EXPECT_EQ(got.spans, c.spans);
        EXPECT_EQ(got.seconds, c.seconds);
    }
}

TEST(SourceOutages, AClockSetBackMakesNoNegativeSpan) {
    CSourceOutages outages;
    outages.Began(500);
    outages.Ended(400);
    EXPECT_EQ(outages.Within(0, 1000).seconds, 0);
    EXPECT_EQ(outages.Within(0, 1000).spans, 1);
}

}  // namespace
