#include "platform/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

namespace {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = getenv("TZ")) {
            old_ = old;
            hadOld_ = true;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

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
    EXPECT_EQ(platform::CounterFromRealtime(platform::RealtimeNow()), 1'600'999'999);
}

TEST(Clock, LocalTimeOfDayFollowsTheTimeZone) {
    // 1970-01-02 13:14:15.678 UTC
    const int64_t nanos = ((86'400 + 13 * 3600 + 14 * 60 + 15) * 1000LL + 678) * 1'000'000 + 9;
    platform::ManualClock clock(0, nanos);
    platform::ScopedClockSource installed(clock);
    {
        ScopedTimeZone utc("UTC0");
        const platform::TimeOfDay t = platform::LocalTimeOfDay();
        EXPECT_EQ(t.hour, 13);
        EXPECT_EQ(t.minute, 14);
        EXPECT_EQ(t.second, 15);
        EXPECT_EQ(t.millisecond, 678);
    }
    {
        ScopedTimeZone east("XST-5:30");  // five and a half hours east of UTC
        const platform::TimeOfDay t = platform::LocalTimeOfDay();
        EXPECT_EQ(t.hour, 18);
        EXPECT_EQ(t.minute, 44);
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
