#include "capture/tick_notification_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "capture/notification_hub.h"
#include "capture/one_shot_time_notification_sink.h"
#include "capture/single_tick_notification_sink.h"
#include "hub_test_support.h"
#include "platform/clock.h"
#include "tests/wait_until.h"

namespace {

using hubtest::FlushHub;
using namespace std::chrono_literals;

class CountingTickSource : public CTickNotificationSource {
  public:
    using CTickNotificationSource::CTickNotificationSource;
    ~CountingTickSource() override { DetachFromHub(); }
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

  protected:
    void OnFirstSink() override {
        ++starts;
        CTickNotificationSource::OnFirstSink();
    }
    void OnLastSink() override {
        ++stops;
        CTickNotificationSource::OnLastSink();
    }
};

class CountingSink : public CSingleTickNotificationSink {
  public:
    std::atomic<int> ticks{0};
    std::function<void()> action;
    void OnTickAction() override {
        ++ticks;
        if (action) action();
    }
};

class CountingOneShot : public COneShotTimeNotificationSink {
  public:
    std::atomic<int> ticks{0};
    std::atomic<int> actions{0};
    bool OnTick() override {
        ++ticks;
        return COneShotTimeNotificationSink::OnTick();
    }
    void OnTickAction() override { ++actions; }
};

TEST(TickNotificationSource, ThreadRunsFromFirstToLastSinkOnly) {
    CountingSink a, b;
    CountingTickSource source(1, true);
    EXPECT_EQ(source.ThreadId(), 0u);
    source.Subscribe(&a);
    source.Subscribe(&b);
    ASSERT_TRUE(WaitUntil([&] { return a.ticks >= 3 && b.ticks >= 3; }));
    EXPECT_NE(source.ThreadId(), 0u);

    EXPECT_TRUE(source.Unsubscribe(&a));
    EXPECT_NE(source.ThreadId(), 0u);
    EXPECT_TRUE(source.Unsubscribe(&b));
    EXPECT_EQ(source.ThreadId(), 0u);  // stopped by the hub thread before the reply
    EXPECT_EQ(source.starts, 1);
    EXPECT_EQ(source.stops, 1);
}

TEST(TickNotificationSource, SinkLeavingByItsResultStopsTheThreadFromTheTickThread) {
    platform::ManualClock clock(0, 1000 * 1'000'000'000LL);
    platform::ScopedClockSource installed(clock);
    CountingOneShot due, later;
    due.SetDueTime(999);  // in the past: fires on the next tick and leaves
    later.SetDueTime(1010);
    CountingTickSource source(1, true);
    source.Subscribe(&due);
    source.Subscribe(&later);
    ASSERT_TRUE(WaitUntil([&] { return later.ticks >= 3; }));
    EXPECT_EQ(due.actions, 1);
    EXPECT_EQ(later.actions, 0);

    clock.AdvanceMillis(10'000);  // now 1010: the second one fires and leaves too
    ASSERT_TRUE(WaitUntil([&] { return source.ThreadId() == 0; }));
    EXPECT_EQ(due.actions, 1);
    EXPECT_EQ(later.actions, 1);
    EXPECT_EQ(source.stops, 1);  // the stop was deferred and finished by the tick thread
    EXPECT_EQ(source.starts, 1);
}

TEST(TickNotificationSource, OneShotFlagClearedFiresOnEveryTick) {
    platform::ManualClock clock(0, 50 * 1'000'000'000LL);
    platform::ScopedClockSource installed(clock);
    CountingOneShot repeating;
    repeating.SetOneShot(false);
    repeating.SetDueTime(50);
    CountingTickSource source(1, true);
    source.Subscribe(&repeating);
    ASSERT_TRUE(WaitUntil([&] { return repeating.actions >= 3; }));
    EXPECT_TRUE(source.Unsubscribe(&repeating));
}

// Counts the clock readings so the test knows the tick thread has taken its
// starting point before the clock is moved.
class WatchedClock : public platform::ManualClock {
  public:
    std::atomic<int> counterReads{0};
    int64_t CounterNow() override {
        ++counterReads;
        return ManualClock::CounterNow();
    }
};

TEST(TickNotificationSource, ClockModeCatchesUpOneTickPerMissedPeriod) {
    WatchedClock clock;
    platform::ScopedClockSource installed(clock);
    std::mutex mutex;
    std::vector<int64_t> tickTimes;
    CountingSink sink;
    sink.action = [&] {
        std::lock_guard guard(mutex);
        tickTimes.push_back(platform::MonotonicMillis());
    };
    CTickNotificationSource source(1, true);
    source.SetClockPeriod(500, 1);  // 500 ms on the clock, looked at every real millisecond
    source.Subscribe(&sink);
    ASSERT_TRUE(WaitUntil([&] { return clock.counterReads >= 2; }));
    EXPECT_EQ(sink.ticks, 0);

    clock.AdvanceMillis(1600);  // the thread was "blocked" for 1.6 s
    ASSERT_TRUE(WaitUntil([&] { return sink.ticks >= 3; }));
    clock.AdvanceMillis(400);  // 2000: the next aligned tick
    ASSERT_TRUE(WaitUntil([&] { return sink.ticks >= 4; }));
    EXPECT_TRUE(source.Unsubscribe(&sink));
    std::lock_guard guard(mutex);
    EXPECT_EQ(tickTimes, (std::vector<int64_t>{1600, 1600, 1600, 2000}));
}

TEST(TickNotificationSource, StopOnBehalfOfALockHolderDoesNotWaitForTheTickThread) {
    CountingSink sink;
    auto source = std::make_unique<CountingTickSource>(1, true);
    source->Subscribe(&sink);
    ASSERT_TRUE(WaitUntil([&] { return sink.ticks >= 1; }));
    const uint64_t abandoned = platform::AbandonedThreadCount();
    int ticksAtStop = 0;
    {
        // The tick thread soon waits for this lock; the hub thread stops the
        // source for this lock holder and must not wait for that thread.
        std::lock_guard guard(CNotificationHub::Lock());
        EXPECT_TRUE(source->Unsubscribe(&sink));
        EXPECT_EQ(source->ThreadId(), 0u);
        ticksAtStop = sink.ticks;
    }
    source.reset();  // waits for the released thread to end
    EXPECT_EQ(sink.ticks, ticksAtStop);
    EXPECT_EQ(platform::AbandonedThreadCount(), abandoned);
}

TEST(TickNotificationSource, BlockedThreadIsLeftRunningAfterTheBoundedWait) {
    platform::Event inTick(true), release(true);
    CountingSink sink;
    sink.action = [&] {
        inTick.Set();
        release.Wait();
    };
    auto source = std::make_unique<CountingTickSource>(1, true);
    source->Subscribe(&sink);
    ASSERT_TRUE(inTick.WaitFor(kWaitCap));
    const uint64_t abandoned = platform::AbandonedThreadCount();
    std::thread unblock([&] {
        // Once the destructor has given up on the thread, let its tick finish so
        // the destructor can take the hub lock.
        WaitUntil([&] { return platform::AbandonedThreadCount() > abandoned; });
        release.Set();
    });
    source.reset();
    unblock.join();
    EXPECT_EQ(platform::AbandonedThreadCount(), abandoned + 1);
    EXPECT_EQ(sink.ticks, 1);
}

TEST(TickNotificationSource, PeriodsAndModes) {
    CTickNotificationSource source(500, true);
    EXPECT_TRUE(source.IsFixedMode());
    source.SetClockPeriod(500, 50);
    EXPECT_FALSE(source.IsFixedMode());
    EXPECT_EQ(source.Granularity(), 50u);
    source.SetClockPeriod(250, -1);  // a negative granularity is not taken
    EXPECT_EQ(source.Period(), 250u);
    EXPECT_EQ(source.Granularity(), 50u);
    source.SetFixedPeriod(100);
    EXPECT_TRUE(source.IsFixedMode());
    EXPECT_EQ(source.Period(), 100u);
}

}  // namespace
