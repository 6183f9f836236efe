/*
 * Tests how a schedule picks its next start from weekday bits, hours and an interval, and how
 * ticks drive a run through start and end with owner callbacks. It also covers cancelling,
 * building output paths with a fallback default folder, and the stored encoding of omSchedCollInfo
 * and omWebLogInfo. The fixture installs a ManualClock and a UTC zone and provides a tick source
 * that the tests drive by calling OnTick themselves. A RecordingOwner logs the callbacks in the
 * order they arrive. Runs are built with Schedule, which sets only the day bits, the hours and the
 * two durations.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/tick_notification_source.h"
#include "foundation/values/ber_archive.h"
#include "platform/clock.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/schedule_object.h"
#include "stats/reports/web_log_info.h"
#include "tests/scoped_environment.h"
#include "tests/scoped_time_zone.h"
#include "tests/stored_value_bytes.h"

namespace {

using namespace stored_value_test;

// Weekday bits: Sunday is the lowest bit and Saturday is 0x40, which fits IsDaySelected(7)
// wrapping to Sunday below.
constexpr uint32_t kSunday = 0x01;
constexpr uint32_t kSaturday = 0x40;

// Local time of the test's zone as seconds since 1970.
int64_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Times are compared as text so that a failing expectation prints readable dates.
std::string Text(int64_t when) { return schedule_time::FormatLocal(when, "%Y-%m-%d %H:%M:%S"); }

// Starts are allowed from hour "from" up to before hour "to", repeat every "every" minutes, and
// each run lasts "forMinutes" minutes.
omScheduleInfo* Schedule(uint32_t flags, int from, int to, int every, int forMinutes) {
    omScheduleSettings s;
    s.flags = flags;
    s.startHour = from;
    s.endHour = to;
    s.everyMinutes = every;
    s.forMinutes = forMinutes;
    return new omScheduleInfo(s);
}

// acceptStart decides what OnRunStart returns and automatic what IsAutomaticMode returns; calls
// keeps the callback order for the checks.
class RecordingOwner : public omScheduleOwner {
  public:
    bool OnRunStart(omScheduleObject&) override {
        calls.push_back("start");
        return acceptStart;
    }
    void OnRunEnd(omScheduleObject&) override { calls.push_back("end"); }
    void OnRunFailed(omScheduleObject&) override { calls.push_back("failed"); }
    bool IsAutomaticMode() const override { return automatic; }

    bool acceptStart = true;
    bool automatic = false;
    std::vector<std::string> calls;
};

// A clock under the test's control, a time zone, and a tick source that never
// ticks by itself during a test (the test ticks the runs).
class ScheduleTest : public ::testing::Test {
  protected:
    // The clock takes nanoseconds, so whole seconds are multiplied by 10^9.
    void SetNow(int64_t seconds) { clock_.SetRealtime(seconds * 1'000'000'000); }

    ScopedTimeZone zone_{"UTC0"};
    platform::ManualClock clock_;
    platform::ScopedClockSource installed_{clock_};
    CTickNotificationSource ticks_{3'600'000, true};
    RecordingOwner owner_;
};

struct NextCase {
    const char* what;
    uint32_t flags;
    int every;
    int64_t now;
    int64_t start;
};

TEST_F(ScheduleTest, NextStartFollowsWeekdaysHoursAndInterval) {
    // 3 March 2024 is a Sunday; 9 March a Saturday.
    const NextCase cases[] = {
        {"within the day: next full interval", kSunday, 60, Local(2024, 3, 3, 9, 0, 30),
         Local(2024, 3, 3, 10, 0)},
        {"before the first start", kSunday, 60, Local(2024, 3, 3, 7, 59, 50),
         Local(2024, 3, 3, 8, 0)},
        {"just before the last start", kSunday, 60, Local(2024, 3, 3, 16, 59, 50),
         Local(2024, 3, 3, 17, 0)},
        {"at the last start: next week", kSunday, 60, Local(2024, 3, 3, 16, 59, 55),
         Local(2024, 3, 10, 8, 0)},
        {"every 45: last start 17:45", kSunday, 45, Local(2024, 3, 3, 17, 40),
         Local(2024, 3, 3, 17, 45)},
        {"every 45: after the last start", kSunday, 45, Local(2024, 3, 3, 17, 46),
         Local(2024, 3, 10, 8, 0)},
        {"Saturday after its last start", kSaturday, 60, Local(2024, 3, 9, 18, 30),
         Local(2024, 3, 16, 8, 0)},
        {"a day not selected", kSunday, 60, Local(2024, 3, 5, 9, 0), Local(2024, 3, 10, 8, 0)},
    };
    // At 16:59:50 the run still gets 17:00, but at 16:59:55 it moves to the next Sunday, so a
    // start only 5 seconds ahead is passed over. With an interval of 45 from 08:00, 13 × 45
    // minutes gives 17:45 as the last start, since 18:30 is past the end hour.
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetNow(c.now);
        omScheduleObject run(Schedule(c.flags, 8, 18, c.every, 30), &owner_);
        ASSERT_TRUE(run.ScheduleNext(&ticks_));
        EXPECT_EQ(Text(run.StartTime()), Text(c.start));
        // While scheduled, the due time is the start, and the end lies the 30 minutes of
        // forMinutes after it.
        EXPECT_EQ(run.EndTime(), c.start + 30 * 60);
        EXPECT_EQ(run.DueTime(), c.start);
        EXPECT_EQ(run.GetState(), omScheduleObject::kScheduled);
        // The owner is detached before Cancel so that cases sharing owner_ add no callbacks.
        run.SetOwner(nullptr);
        run.Cancel();
    }
}

TEST_F(ScheduleTest, NextDayAddsWholeDaysAcrossDaylightSaving) {
    ScopedTimeZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
    // Summer time begins on Sunday 31 March 2024: 24 hours after Saturday 08:00
    // CET is Sunday 09:00 CEST.
    SetNow(Local(2024, 3, 30, 20, 0));
    omScheduleObject run(Schedule(kScheduleWeekdayMask, 8, 18, 60, 30), nullptr);
    ASSERT_TRUE(run.ScheduleNext(&ticks_));
    EXPECT_EQ(Text(run.StartTime()), "2024-03-31 09:00:00");
    run.Cancel();
}

TEST_F(ScheduleTest, NoWeekdayIsRefusedUnlessAutomatic) {
    SetNow(Local(2024, 3, 3, 9, 0));
    // 0x100 sets none of the weekday bits, so ScheduleNext fails, leaves the run idle and does not
    // subscribe it.
    omScheduleObject run(Schedule(0x100, 8, 18, 60, 30), &owner_);
    EXPECT_FALSE(run.ScheduleNext(&ticks_));
    EXPECT_EQ(run.ErrorText(), "No day for schedule selected");
    EXPECT_EQ(run.GetState(), omScheduleObject::kIdle);
    EXPECT_EQ(run.TickSource(), nullptr);

    omScheduleObject noSource(Schedule(kSunday, 8, 18, 60, 30), &owner_);
    // A missing tick source is refused with the same text, although Sunday is selected.
    EXPECT_FALSE(noSource.ScheduleNext(nullptr));
    EXPECT_EQ(noSource.ErrorText(), "No day for schedule selected");

    owner_.automatic = true;
    omScheduleObject automatic(Schedule(0, 8, 18, 60, 30), &owner_);
    // An automatic owner allows no day bits; the run then starts 5 seconds after now, at 09:00:05,
    // and ends 30 minutes later.
    ASSERT_TRUE(automatic.ScheduleNext(&ticks_));
    EXPECT_EQ(automatic.StartTime(), Local(2024, 3, 3, 9, 0, 5));
    EXPECT_EQ(automatic.EndTime(), Local(2024, 3, 3, 9, 30, 5));
    automatic.SetOwner(nullptr);
    automatic.Cancel();
    // With the owner detached, neither ScheduleNext nor Cancel produced a callback.
    EXPECT_TRUE(owner_.calls.empty());
}

TEST_F(ScheduleTest, TicksStartThenEndTheRun) {
    SetNow(Local(2024, 3, 3, 9, 0, 30));
    omScheduleObject run(Schedule(kSunday, 8, 18, 60, 30), &owner_);
    ASSERT_TRUE(run.ScheduleNext(&ticks_));

    EXPECT_TRUE(run.OnTick());  // 09:00:30: not yet
    EXPECT_TRUE(owner_.calls.empty());

    SetNow(Local(2024, 3, 3, 10, 0));
    // At the start the owner is called, the run is running, and the due time moves to the end,
    // 10:30.
    EXPECT_TRUE(run.OnTick());
    EXPECT_EQ(run.GetState(), omScheduleObject::kRunning);
    EXPECT_EQ(run.DueTime(), Local(2024, 3, 3, 10, 30));
    SetNow(Local(2024, 3, 3, 10, 29, 59));
    // One second before the end the run keeps running and stays subscribed.
    EXPECT_TRUE(run.OnTick());

    SetNow(Local(2024, 3, 3, 10, 30));
    // At the due time it ends, reports "end" and returns false to leave the tick source.
    EXPECT_FALSE(run.OnTick());  // leaves the tick source by itself
    EXPECT_EQ(run.GetState(), omScheduleObject::kFinished);
    EXPECT_EQ(run.TickSource(), nullptr);
    EXPECT_EQ(owner_.calls, (std::vector<std::string>{"start", "end"}));
}

TEST_F(ScheduleTest, RefusedStartFails) {
    SetNow(Local(2024, 3, 3, 7, 59, 50));
    owner_.acceptStart = false;
    omScheduleObject run(Schedule(kSunday, 8, 18, 60, 30), &owner_);
    ASSERT_TRUE(run.ScheduleNext(&ticks_));
    SetNow(Local(2024, 3, 3, 8, 0));
    // When the owner refuses the start, the run reports "failed", returns to idle and leaves the
    // tick source.
    EXPECT_FALSE(run.OnTick());
    EXPECT_EQ(run.GetState(), omScheduleObject::kIdle);
    EXPECT_EQ(owner_.calls, (std::vector<std::string>{"start", "failed"}));
}

TEST_F(ScheduleTest, CancelEndsARunningRunNow) {
    SetNow(Local(2024, 3, 3, 7, 59, 50));
    omScheduleObject run(Schedule(kSunday, 8, 18, 60, 30), &owner_);
    ASSERT_TRUE(run.ScheduleNext(&ticks_));
    SetNow(Local(2024, 3, 3, 8, 0));
    ASSERT_TRUE(run.OnTick());
    SetNow(Local(2024, 3, 3, 8, 12, 7));
    // Cancelling a running run makes now its end time, 08:12:07, and reports it as failed rather
    // than ended.
    run.Cancel();
    EXPECT_EQ(run.EndTime(), Local(2024, 3, 3, 8, 12, 7));
    EXPECT_EQ(run.GetState(), omScheduleObject::kIdle);
    EXPECT_EQ(owner_.calls, (std::vector<std::string>{"start", "failed"}));

    // A run that never was subscribed is cancelled silently.
    omScheduleObject idle(Schedule(kSunday, 8, 18, 60, 30), &owner_);
    idle.Cancel();
    EXPECT_EQ(owner_.calls.size(), 2u);
}

TEST_F(ScheduleTest, OutputPathIsDirectoryNameAndStart) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vexa-schedule-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    SetNow(Local(2024, 3, 5, 9, 0));

    omScheduleSettings s;
    s.flags = kScheduleWeekdayMask;
    // The trailing slashes are dropped from the folder. BuildOutputPath also creates the missing
    // folders.
    s.directory = (root / "a" / "b").string() + "//";
    s.name = "Net";
    omScheduleObject named(new omScheduleInfo(s), nullptr);
    named.StartNow();
    std::string path;
    platform::Descriptor folder;
    ASSERT_TRUE(named.BuildOutputPath(path, folder));
    // This base name carries the hour and minute only; the .kpz names in the collection tests add
    // seconds.
    EXPECT_EQ(path, (root / "a" / "b").string() + "/Net 2024-03-05 09h00");
    EXPECT_EQ(named.OutputDirectory(), (root / "a" / "b").string());
    EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b"));

    s.name.clear();
    omScheduleObject unnamed(new omScheduleInfo(s), nullptr);
    unnamed.StartNow();
    ASSERT_TRUE(unnamed.BuildOutputPath(path, folder));
    // With no name, the base name is just the start time.
    EXPECT_EQ(unnamed.BaseName(), "2024-03-05 09h00");

    // No folder, or the drive of an older settings file: the default folder,
    // in the data folder of a user without a documents folder.
    {
        ScopedEnvironment home("HOME", (root / "home").string());
        ScopedEnvironment config("XDG_CONFIG_HOME", (root / "config").string());
        ScopedEnvironment data("XDG_DATA_HOME", (root / "data").string());
        // An empty folder and Windows drive or share paths all fall back to the "vexa/output"
        // folder under XDG_DATA_HOME.
        for (const char* stored : {"", "C:", "D:\\Reports", "\\\\server\\share"}) {
            s.directory = stored;
            omScheduleObject run(new omScheduleInfo(s), nullptr);
            run.StartNow();
            ASSERT_TRUE(run.BuildOutputPath(path, folder)) << stored;
            EXPECT_EQ(run.OutputDirectory(), (root / "data" / "vexa" / "output").string())
                << stored;
        }
        EXPECT_TRUE(std::filesystem::is_directory(root / "data" / "vexa" / "output"));
    }

    std::ofstream(root / "file") << "x";
    s.directory = (root / "file" / "sub").string();
    omScheduleObject blocked(new omScheduleInfo(s), nullptr);
    // A regular file in the way of the folder makes BuildOutputPath fail.
    EXPECT_FALSE(blocked.BuildOutputPath(path, folder));
    std::filesystem::remove_all(root);
}

TEST(ScheduleInfo, LastStartOfTheDayLiesBeforeTheEndHour) {
    ScopedTimeZone zone("UTC0");
    const int64_t day = Local(2024, 3, 3, 12, 0);
    omRef<omScheduleInfo> every45(Schedule(kSunday, 8, 18, 45, 30));
    int64_t last = 0;
    // With starts every 45 minutes between 8 and 18, the last start of the day is 17:45.
    ASSERT_TRUE(every45->GetLastStartOfDay(day, last));
    EXPECT_EQ(last, Local(2024, 3, 3, 17, 45));
    omRef<omScheduleInfo> late(Schedule(kSunday, 24, 24, 60, 30));
    int64_t first = 0;
    // A day window from hour 24 to hour 24 has no start at all.
    EXPECT_FALSE(late->GetFirstStartOfDay(day, first));
    EXPECT_TRUE(every45->IsDaySelected(7));  // weekday numbers wrap
    EXPECT_FALSE(every45->IsDaySelected(1));
}

TEST(SchedCollInfo, StoresDirectoryNameAndNumbersBigEndian) {
    omScheduleSettings s;
    s.flags = 0x17F;
    s.startHour = 8;
    s.endHour = 18;
    s.everyMinutes = 45;
    s.forMinutes = 300;
    s.rowLimit = 2;
    s.name = "Net";
    s.directory = "/\351";  // a folder name that is no UTF-8 is kept as its bytes
    const omSchedCollInfo info(s);
    const Bytes stored = {0x53, 0x15, 0x04, 0x02, '/',  0xE9, 0x04, 0x03, 'N',  'e',  't', 0x00,
                          0x02, 0x01, 0x2C, 0x00, 0x2D, 18,   8,    0x00, 0x00, 0x01, 0x7F};
    // Encoding must give exactly these bytes, and decoding them below must give back every field.
    EXPECT_EQ(Encode(info), stored);

    omSchedCollInfo read;
    ASSERT_EQ(Decode(read, stored), kBerOk);
    const omScheduleSettings& r = read.Schedule();
    EXPECT_EQ(r.flags, 0x17Fu);
    EXPECT_EQ(r.startHour, 8);
    EXPECT_EQ(r.endHour, 18);
    EXPECT_EQ(r.everyMinutes, 45);
    EXPECT_EQ(r.forMinutes, 300);
    EXPECT_EQ(r.rowLimit, 2);
    EXPECT_EQ(r.name, "Net");
    EXPECT_EQ(r.directory, "/\351");
    // Flags 0x17F differ from the default 0x7F in the bit 0x100; this schedule reports IsScheduled
    // and the fresh one does not.
    EXPECT_TRUE(read.IsScheduled());
}

TEST(SchedCollInfo, DefaultsAndRefusedContent) {
    const omSchedCollInfo fresh;
    EXPECT_EQ(fresh.Schedule().flags, 0x7Fu);
    EXPECT_FALSE(fresh.IsScheduled());
    EXPECT_EQ(fresh.Schedule().name, "Vexa Packet Data");
    EXPECT_EQ(fresh.Schedule().directory, "") << "the default output folder";
    EXPECT_EQ(fresh.Schedule().everyMinutes, 60);

    omSchedCollInfo read;
    // 13 bytes of content are too short whatever they hold.
    EXPECT_EQ(Decode(read, {0x53, 0x0D, 0x04, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              kBerBadStructure);
    // A string running past the content.
    EXPECT_NE(Decode(read, {0x53, 0x0E, 0x04, 0x20, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              kBerOk);
    // 0x52 is the tag of the web log element, as the last test shows, so it is refused here.
    EXPECT_EQ(Decode(read, {0x52, 0x00}), kBerUnexpectedTag);

    // Assignment copies every field and both strings; other types are refused.
    omSchedCollInfo copy;
    omScheduleSettings s;
    s.name = "x";
    s.directory = "/y";
    s.flags = 3;
    // Assigning from the same type succeeds and copies both strings; a web log info is refused.
    ASSERT_TRUE(copy.Assign(omSchedCollInfo(s)));
    EXPECT_EQ(copy.Schedule().name, "x");
    EXPECT_EQ(copy.Schedule().directory, "/y");
    EXPECT_FALSE(copy.Assign(omWebLogInfo()));
}

TEST(WebLogInfo, StoresAnEmptyElement) {
    // The web log element is stored as its tag and a zero length; the schedule's tag is refused
    // when decoding it.
    EXPECT_EQ(Encode(omWebLogInfo()), (Bytes{0x52, 0x00}));
    omWebLogInfo read;
    EXPECT_EQ(Decode(read, {0x52, 0x00}), kBerOk);
    EXPECT_EQ(Decode(read, {0x53, 0x00}), kBerUnexpectedTag);
}

}  // namespace
