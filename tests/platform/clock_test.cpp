#include "platform/clock.h"

#include <gtest/gtest.h>

#include "tests/scoped_time_zone.h"

namespace {

TEST(Clock, InstalledSourceDrivesEveryReading) {
    platform::ManualClock clock(-1, -1);  // just before the epoch / the counter's origin
    platform::ScopedClockSource installed(clock);
    EXPECT_EQ(platform::CounterNow(), -1);
    EXPECT_EQ(platform::MonotonicMillis(), -1);  // rounded down, not toward zero
    EXPECT_EQ(platform::UnixTimeSeconds(), -1);
    clock.SetCounter(1'600'999'999);
    clock.SetRealtime(86'400'000'000'000 + 1'999'999'999);
    EXPECT_EQ(platform::MonotonicMillis(), 1600);
    EXPECT_EQ(platform::UnixTimeSeconds(), 86'401);
}

TEST(Clock, LocalUtcOffsetFollowsTheTimeZoneAndItsDate) {
    const int64_t january = 1'767'225'600;  // 2026-01-01 00:00 UTC
    const int64_t july = 1'782'864'000;     // 2026-07-01 00:00 UTC
    {
        ScopedTimeZone utc("UTC0");
        EXPECT_EQ(platform::LocalUtcOffsetSeconds(july), 0);
    }
    {
        ScopedTimeZone east("XST-5:30");  // five and a half hours east of UTC
        EXPECT_EQ(platform::LocalUtcOffsetSeconds(january), 5 * 3600 + 1800);
    }
    {
        ScopedTimeZone summer("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(platform::LocalUtcOffsetSeconds(january), 3600);
        EXPECT_EQ(platform::LocalUtcOffsetSeconds(july), 7200);
    }
}

TEST(Clock, SystemClocksAreRestored) {
    {
        platform::ManualClock clock(5, 5);
        platform::ScopedClockSource installed(clock);
        EXPECT_EQ(platform::CounterNow(), 5);
    }
    EXPECT_GT(platform::RealtimeNow(), 1'000'000'000LL * 1'000'000'000);  // after 2001
}

}  // namespace
