#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "capture/notification_hub.h"
#include "platform/clock.h"
#include "platform/temporary_file.h"
#include "resources/command_ids.h"
#include "stats/reports/gui/report_doc.h"
#include "stats/reports/gui/schedule_view.h"
#include "stats/reports/report_sink.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_sink.h"
#include "tests/stats/reports/gui/schedule_window_test.h"
#include "tests/stats/reports/report_test_support.h"
#include "tests/stats/stat_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

using CountingReportDoc = CountingDoc<CReportDoc>;

// A report generator over a replayed capture: one module of L2 addresses
// with their sent packets, sorted descending.
class ReportWindow : public ScheduleWindowTest<CReportDoc, CReportSink, CReportView> {
  protected:
    // `chartWord`: the sent packets column's chart (0x0209: a bar table of
    // two entries).
    void Open(CReportDoc* doc, const std::string& directory, int every = 60, int forMinutes = 60,
              uint32_t chartWord = 0x0209) {
        omDir settings = SinkSettings();
        omScheduleSettings s = omReportInfo().Schedule();
        s.directory = directory;
        s.name = "Net";
        s.everyMinutes = every;
        s.forMinutes = forMinutes;
        s.flags = kScheduleWeekdayMask | kReportText | kReportHtml | kReportColumnHeading |
                  kReportTotalRow | kReportHasTitle;
        ASSERT_TRUE(settings.GetOrCreateSubDir(kReportSettingsSection)
                        .SetValue(kReportInfoKey,
                                  omRef<omReportInfo>(new omReportInfo(s, "Weekly")).Get()));
        omDir content = settings.GetOrCreateSubDir(kReportContentSection);
        content.SetString(kStatModuleKey, "L2AddrStat");
        report_test::AddColumns(content, {{2, 0, 0}, {6, kReportSortDescending, chartWord}});
        OpenDocument(settings, doc);
    }

    // The packets the run's module has counted (every frame has an L2 sender);
    // nothing closes the collector's interval before the run ends.
    static uint64_t Counted(omReportObject& run) {
        std::lock_guard hub(CNotificationHub::Lock());
        CStatCollectorBase& collector = *run.Module(0).collector;
        collector.CountWaitingFrames();
        uint64_t sent = 0;
        for (const StatDuplexEntry* e : stat_test::Duplex(collector)) {
            sent += e->current[kPacketsSent].Get() + e->total[kPacketsSent].Get();
        }
        return sent;
    }
};

TEST_F(ReportWindow, AutomaticModeCollectsTheReplayedPacketsAndWritesTheReport) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    TestApp().automaticMode = true;
    auto* doc = new CountingReportDoc();
    Open(doc, root_.string());
    ASSERT_EQ(doc->Runs().size(), 1u) << "the view's first messages plan the run";
    omReportObject* run = doc->Runs().front();
    EXPECT_EQ(run->StartTime(), platform::UnixTimeSeconds() + 5);
    EXPECT_EQ(Messages().GetNumRows(), 0) << "automatic mode shows no lines";

    // Start and Stop collect stay disabled: the runs collect.
    for (const int command : {doccmd::kStartCollect, doccmd::kStopCollect}) {
        wxUpdateUIEvent update(cmd::WxIdFromCommand(command));
        update.Enable(true);
        doc->ProcessEvent(update);
        EXPECT_FALSE(update.GetEnabled()) << command;
    }

    clock.Advance(5'000'000'000);
    ASSERT_TRUE(WaitFor([&] { return doc->RunningRuns().size() == 1; }));
    EXPECT_TRUE(doc->IsCollecting());
    ASSERT_EQ(run->ModuleCount(), 1);
    ASSERT_TRUE(WaitFor([&] { return Counted(*run) >= replay_->FrameCount(); }));
    EXPECT_EQ(doc->Runs().size(), 1u) << "automatic mode plans no second run";

    const std::string base = (root_ / run->BaseName()).string();
    clock.Advance(60LL * 60 * 1'000'000'000);
    ASSERT_TRUE(WaitFor([&] { return doc->closes > 0; }));
    EXPECT_TRUE(doc->Runs().empty());
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_TRUE(TestApp().worker.empty())
        << "an unattended run's report is written before its end is told";

    const std::string text = ReadFile(base + ".txt");
    EXPECT_EQ(text.rfind("Address (Raw)\tSent Packets (v)\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nTotal\t" + std::to_string(replay_->FrameCount()) + "\r\n"),
              std::string::npos)
        << text;
    const std::string html = ReadFile(base + ".htm");
    EXPECT_NE(html.find("<title>Weekly</title>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"charttitle\">Sent Packets</td>"), std::string::npos)
        << "the column's bar table";
    EXPECT_TRUE(fs::exists(root_ / "vexa.css"));
}

TEST_F(ReportWindow, OpensAsAReportGeneratorsWindow) {
    Open(nullptr, root_.string());
    ExpectWindowOfKind("Report Status", 264, 0x60003, "Report", "");
}

// A run that cannot start names the folder and the system's reason in a line
// and one message box; the next period is planned, and uses the folder once
// it can be written.
TEST_F(ReportWindow, AFolderThatCannotBeWrittenIsToldAndTheNextPeriodUsesItOnceItIsBack) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    TestApp().captureProblems.clear();
    fs::create_directories(root_);
    std::ofstream(root_ / "file") << "x";
    const fs::path folder = root_ / "file" / "below";
    Open(new CountingReportDoc(), folder.string(), 1, 1);
    CReportDoc* doc = doc_;
    ASSERT_EQ(doc->Runs().size(), 1u);
    omReportObject* run = doc->Runs().front();
    ASSERT_EQ(Messages().GetNumRows(), 1);
    EXPECT_EQ(Line(0), CReportDoc::kScheduledText);

    const auto advanceTo = [&clock](int64_t when) {
        const int64_t now = platform::UnixTimeSeconds();
        if (when > now) clock.Advance((when - now) * 1'000'000'000LL);
    };
    const int64_t failedStart = run->StartTime();
    advanceTo(failedStart);
    const std::string why =
        "\"" + folder.string() + "\": " + omReportObject::kOpenFailedText + ": Not a directory";
    const auto shown = [this](const std::string& text) {
        for (long row = 0; row < Messages().GetNumRows(); ++row) {
            if (Line(row) == text) return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return shown(why); }));
    EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{why});
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_TRUE(doc->IsSchedulingActive());
    const auto nextPlanned = [&](int64_t after) {
        return WaitFor([&] {
            const std::vector<omReportObject*> runs = doc->Runs();
            return runs.size() == 1 && runs.front()->StartTime() > after &&
                   shown(CReportDoc::kScheduledText);
        });
    };
    ASSERT_TRUE(nextPlanned(failedStart)) << "the next period";

    // The same failure in the next period: its own line, no second box.
    const int64_t secondStart = doc->Runs().front()->StartTime();
    advanceTo(secondStart);
    ASSERT_TRUE(nextPlanned(secondStart));
    long failures = 0;
    for (long row = 0; row < Messages().GetNumRows(); ++row) failures += Line(row) == why;
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{why});
    omReportObject* next = doc->Runs().front();

    fs::remove(root_ / "file");
    advanceTo(next->StartTime());
    ASSERT_TRUE(WaitFor([&] { return doc->RunningRuns().size() == 1; }));
    EXPECT_TRUE(doc->IsCollecting());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(TestApp().captureProblems.size(), 1u) << "told once";
}

// The temporary report files of a run that crashed go when the document
// starts; those another writer holds stay. A run's own temporary files become
// the report, and nothing temporary is left once the document has closed and
// the worker has written what it was handed.
TEST_F(ReportWindow, StaleTemporaryFilesGoAtTheStartAndNoneAreLeftAfterTheClose) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    fs::create_directories(root_);
    const fs::path stale = root_ / "Net 2024-03-05 09h00.txt.~vexaAbC123";
    std::ofstream(stale) << "half a report";
    fs::create_directories(root_ / "chart");
    const fs::path staleChart = root_ / "chart" / "Net 2024-03-05 09h00 c1.png.~vexaAbC123";
    std::ofstream(staleChart) << "half a chart";
    const fs::path finished = root_ / "Net 2024-03-05 09h00.txt";
    std::ofstream(finished) << "a finished report";
    platform::TemporaryFile held;
    ASSERT_TRUE(held.Create(root_ / "Other.htm"));
    const auto temporaries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) {
            const std::string name = entry.path().filename().string();
            if (platform::IsTemporaryFileName(name)) names.push_back(name);
        }
        return names;
    };

    Open(new CountingReportDoc(), root_.string());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleChart));
    EXPECT_TRUE(fs::exists(held.Path()));
    EXPECT_EQ(ReadFile(finished), "a finished report");
    held.Remove();

    CReportDoc* doc = doc_;
    ASSERT_EQ(doc->Runs().size(), 1u);
    omReportObject* run = doc->Runs().front();
    clock.Advance((run->StartTime() - platform::UnixTimeSeconds()) * 1'000'000'000LL);
    ASSERT_TRUE(WaitFor([&] { return doc->RunningRuns().size() == 1; }));
    EXPECT_EQ(temporaries().size(), 2u) << "the text and HTML files being written";
    const std::string base = (root_ / run->BaseName()).string();

    doc_->GetFirstView()->GetFrame()->Close(true);
    PumpEvents();
    ASSERT_FALSE(docAlive_);
    ASSERT_EQ(TestApp().worker.size(), 1u);
    TestApp().RunWorkerJobs();
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(fs::exists(base + ".txt"));
    EXPECT_TRUE(fs::exists(base + ".htm"));
}

// A report that cannot be written (a file where its folder was) is told
// with the system's reason: a line in the window and one message box.
TEST_F(ReportWindow, AReportThatCannotBeWrittenIsToldWithItsReason) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    TestApp().captureProblems.clear();
    Open(new CountingReportDoc(), root_.string(), 60, 10);
    CReportDoc* doc = doc_;
    ASSERT_EQ(doc->Runs().size(), 1u);
    omReportObject* run = doc->Runs().front();
    clock.Advance((run->StartTime() - platform::UnixTimeSeconds()) * 1'000'000'000LL);
    ASSERT_TRUE(WaitFor([&] { return doc->RunningRuns().size() == 1; }));
    clock.Advance((run->EndTime() - platform::UnixTimeSeconds()) * 1'000'000'000LL);
    ASSERT_TRUE(WaitFor([&] { return TestApp().worker.size() == 1; }));

    fs::remove_all(root_);
    std::ofstream(root_) << "a file in the folder's place";
    TestApp().RunWorkerJobs();
    PumpEvents();
    const std::string why =
        "\"" + root_.string() +
        "\": Failed to write report file: Not a directory; the report was not written";
    EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{why});
    bool shown = false;
    for (long row = 0; row < Messages().GetNumRows(); ++row) shown |= Line(row) == why;
    EXPECT_TRUE(shown) << "a line in the report's window";
}

// A link at the chart folder's name is not written through: the report is
// written without its chart image, and the user is told why.
TEST_F(ReportWindow, AChartFolderThatCannotBeUsedIsToldAndTheReportWrittenWithoutIt) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    TestApp().captureProblems.clear();
    const fs::path elsewhere = root_.parent_path() / (root_.filename().string() + "-elsewhere");
    fs::create_directories(elsewhere);
    fs::create_directories(root_);
    fs::create_directory_symlink(elsewhere, root_ / omReportWriter::kChartFolder);
    Open(new CountingReportDoc(), root_.string(), 60, 10, 0x0201);
    CReportDoc* doc = doc_;
    ASSERT_EQ(doc->Runs().size(), 1u);
    omReportObject* run = doc->Runs().front();
    clock.Advance((run->StartTime() - platform::UnixTimeSeconds()) * 1'000'000'000LL);
    ASSERT_TRUE(WaitFor([&] { return doc->RunningRuns().size() == 1; }));
    const std::string base = (root_ / run->BaseName()).string();
    clock.Advance((run->EndTime() - platform::UnixTimeSeconds()) * 1'000'000'000LL);
    ASSERT_TRUE(WaitFor([&] { return TestApp().worker.size() == 1; }));
    TestApp().RunWorkerJobs();
    PumpEvents();

    EXPECT_EQ(TestApp().captureProblems,
              std::vector<std::string>{"\"" + (root_ / omReportWriter::kChartFolder).string() +
                                       "\": Failed to write chart images: it is a symbolic "
                                       "link; the report was written without them"});
    EXPECT_EQ(ReadFile(base + ".htm").find("src=\"chart/"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing written through the link";
    fs::remove_all(elsewhere);
}

// Settings that leave the folder to the default (an empty folder) have the
// stale temporary files go from the default folder, where the reports are.
TEST_F(ReportWindow, StaleTemporaryFilesGoFromTheDefaultFolderToo) {
    const fs::path stale = UseDefaultOutputFolder() / "Net 2024-03-05 09h00.htm.~vexaAbC123";
    std::ofstream(stale) << "half a report";
    Open(new CountingReportDoc(), "");
    EXPECT_FALSE(fs::exists(stale));
}

// Whether collecting goes on when a run ends: while another run runs, or the
// next start is at most 30 seconds away.
TEST_F(ReportWindow, CollectingGoesOnOnlyWhileARunNeedsIt) {
    struct Case {
        int every, forMinutes;
        bool collectingAfterFirstEnd;
    };
    const Case cases[] = {{10, 15, true}, {60, 10, false}, {60, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "every " << c.every << " for " << c.forMinutes);
        platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
        platform::ScopedClockSource useClock(clock);
        const auto advanceTo = [&clock](int64_t when) {
            const int64_t now = platform::UnixTimeSeconds();
            if (when > now) clock.Advance((when - now) * 1'000'000'000LL);
        };
        TestApp().ResetRecords();
        Open(new CountingReportDoc(), root_.string(), c.every, c.forMinutes);
        CReportDoc* doc = doc_;
        ASSERT_EQ(doc->Runs().size(), 1u);
        omReportObject* first = doc->Runs().front();
        const int64_t firstEnd = first->StartTime() + c.forMinutes * 60;
        // A run that has started schedules the next one right after it is
        // counted as running: the test waits for both (no run ends before
        // the first one, so every run is running but the one scheduled).
        const auto nextScheduled = [doc] {
            return doc->Runs().size() == doc->RunningRuns().size() + 1;
        };
        advanceTo(first->StartTime());
        ASSERT_TRUE(WaitFor([&] { return doc->RunningRuns().size() == 1; }));
        ASSERT_TRUE(WaitFor(nextScheduled));
        EXPECT_TRUE(doc->IsCollecting());
        // Every run that starts before the first one ends.
        while (true) {
            const std::vector<omReportObject*> runs = doc->Runs();
            omReportObject* next = runs.back();
            if (next->StartTime() >= firstEnd) break;
            const size_t running = doc->RunningRuns().size();
            advanceTo(next->StartTime());
            ASSERT_TRUE(WaitFor([&] { return doc->RunningRuns().size() == running + 1; }));
            ASSERT_TRUE(WaitFor(nextScheduled));
        }
        advanceTo(firstEnd);
        ASSERT_TRUE(WaitFor([&] { return TestApp().worker.size() == 1; }));
        PumpEvents();
        EXPECT_EQ(doc->IsCollecting(), c.collectingAfterFirstEnd);
        CloseDocument();
    }
}

}  // namespace
