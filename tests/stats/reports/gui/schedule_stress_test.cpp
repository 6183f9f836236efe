#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "stats/reports/gui/sched_coll_doc.h"
#include "stats/reports/gui/schedule_view.h"
#include "stats/reports/sched_coll_sink.h"
#include "tests/stats/reports/gui/schedule_window_test.h"

namespace {

class ScheduleStress : public ScheduleWindowTest<CSchedCollDoc, CSchedCollSink, CSchedCollView> {
  protected:
    void TearDown() override {
        TestApp().tick1->SetFixedPeriod(500);
        ScheduleWindowTest::TearDown();
    }
};

// Scheduled runs of a minute start and end on the tick thread as fast as a
// clock racing ahead makes them due, while the UI thread keeps stopping
// everything and planning anew and asks what Start and Stop would do: only
// the UI thread starts and stops collecting, so the thread sanitizer sees
// no race, and what is left at the end is consistent.
TEST_F(ScheduleStress, RunsStartAndEndWhileTheUiStopsEverything) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    TestApp().tick1->SetFixedPeriod(2);
    omDir settings = SinkSettings();
    omScheduleSettings s = omSchedCollInfo().Schedule();
    s.directory = root_.string();
    s.name = "Stress";
    s.flags |= kSchedCollScheduled;
    s.startHour = 0;
    s.endHour = 24;
    s.everyMinutes = 1;
    s.forMinutes = 1;
    ASSERT_TRUE(
        settings.GetOrCreateSubDir(kSchedCollSection)
            .SetValue(kSchedCollInfoKey, omRef<omSchedCollInfo>(new omSchedCollInfo(s)).Get()));
    OpenDocument(settings, nullptr);
    CSchedCollDoc* doc = doc_;
    ASSERT_FALSE(doc->IsManual());

    std::atomic<bool> done{false};
    std::thread time([&] {
        while (!done.load()) {
            clock.Advance(20'000'000'000LL);  // twenty seconds
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int started = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
        PumpEvents();
        if (doc->IsCollecting()) ++started;
        EXPECT_FALSE(doc->CanStopCollection()) << "a scheduled collector has no Stop";
        if (round % 7 == 3) {
            doc->StopAll();
            EXPECT_FALSE(doc->IsCollecting());
            doc->ScheduleFirst();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
    time.join();
    doc->StopAll();
    PumpEvents();
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_TRUE(doc->Runs().empty());
    EXPECT_GT(started, 0) << "runs started while the UI stopped them";
}

}  // namespace
