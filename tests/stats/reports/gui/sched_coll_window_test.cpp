#include <gtest/gtest.h>
#include <sys/resource.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/replay_road.h"
#include "packetlist/packet_list_file_reader.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/clock.h"
#include "platform/temporary_file.h"
#include "resources/command_ids.h"
#include "stats/reports/gui/dlg_sched_coll_settings.h"
#include "stats/reports/gui/dlg_web_log_settings.h"
#include "stats/reports/gui/sched_coll_doc.h"
#include "stats/reports/gui/schedule_view.h"
#include "stats/reports/gui/web_log_doc.h"
#include "stats/reports/sched_coll_sink.h"
#include "stats/reports/schedule_output_folder.h"
#include "tests/menu_command.h"
#include "tests/stats/reports/gui/schedule_window_test.h"
#include "tests/stats/reports/gui/settings_page_test.h"

namespace {

namespace fs = std::filesystem;

// While it lives, a write past `bytes` into any file of the process fails
// with EFBIG (the signal such a write raises is ignored).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(uintmax_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// A scheduled collector over a replayed capture.
class SchedCollWindow : public ScheduleWindowTest<CSchedCollDoc, CSchedCollSink, CSchedCollView> {
  protected:
    // The collection settings stored as "sci", the output in `directory`
    // (null: the test's folder); the document `doc`, or (null) the template's.
    void Open(bool scheduled, CSchedCollDoc* doc = nullptr, const char* directory = nullptr) {
        omDir settings = SinkSettings();
        omScheduleSettings s = omSchedCollInfo().Schedule();
        s.directory = directory ? directory : root_.string();
        s.name = "Net";
        if (scheduled) s.flags |= kSchedCollScheduled;
        ASSERT_TRUE(
            settings.GetOrCreateSubDir(kSchedCollSection)
                .SetValue(kSchedCollInfoKey, omRef<omSchedCollInfo>(new omSchedCollInfo(s)).Get()));
        OpenDocument(settings, doc);
    }

    // Clicks a menu command of the collector's window.
    void Command(int command) {
        SendCommand(dynamic_cast<wxFrame*>(doc_->GetFirstView()->GetFrame()), command);
        PumpEvents();
    }

    // Runs the capture through the capture road into the collector's sink.
    // The road delivers every frame; the adapter the capture manager opened
    // (which the sink's settings name) may add frames of its own meanwhile.
    void Replay() {
        ReportsTestApp& app = TestApp();
        std::string error;
        auto adapter = platform::ReplayCaptureAdapter::Open(replay_, 0, 0, &error);
        ASSERT_TRUE(adapter) << error;
        ReplayRoad road(app.registry, *app.linkFinder, app.time.Scale());
        double seconds = 0;
        ASSERT_TRUE(road.Run(std::move(adapter), *sink_, &seconds, &error)) << error;
    }

    // Every record of a packet-list file; the read must succeed.
    static size_t RecordsOf(const std::string& path) {
        struct Count : PacketRecordConsumer {
            bool OnPacketRecord(const PacketListRecord&) override { return ++n, true; }
            size_t n = 0;
        } count;
        CPacketListFileReader reader;
        const PacketListReadResult result = reader.Read(fs::path(path), count);
        EXPECT_TRUE(result.Ok()) << path << ": " << result.Message();
        return count.n;
    }
};

TEST_F(SchedCollWindow, ManualCollectionWritesTheReplayedPacketsIntoAFile) {
    Open(false);
    ASSERT_TRUE(doc_->IsManual());
    EXPECT_TRUE(doc_->Runs().empty()) << "a manual collector waits for Start collect";
    Command(doccmd::kStartCollect);
    ASSERT_EQ(doc_->Runs().size(), 1u);
    omSchedCollObject* run = doc_->Runs().front();
    const std::string path = run->FilePath();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::path(path).extension(), ".kpz");
    EXPECT_TRUE(doc_->IsCollecting());
    ASSERT_EQ(Messages().GetNumRows(), 1);

    Replay();
    const uint64_t written = run->RecordCount();
    EXPECT_GE(written, replay_->FrameCount());
    Command(doccmd::kStopCollect);
    EXPECT_TRUE(doc_->Runs().empty());
    EXPECT_FALSE(doc_->IsCollecting());
    EXPECT_EQ(Messages().GetNumRows(), 0) << "the run's line goes with it";
    EXPECT_GE(RecordsOf(path), written);

    // A second collection within the same minute gets a file of its own.
    Command(doccmd::kStartCollect);
    ASSERT_EQ(doc_->Runs().size(), 1u);
    const std::string second = doc_->Runs().front()->FilePath();
    Command(doccmd::kStopCollect);
    EXPECT_NE(second, path);
    RecordsOf(second);
    EXPECT_GE(RecordsOf(path), written) << "the first collection is kept";
}

// A start that fails names the folder and the system's reason in a line and
// one message box; Start collect is offered again and uses the folder once it
// can be made.
TEST_F(SchedCollWindow, AnOutputFolderThatCannotBeMadeIsToldAndAStartLaterUsesIt) {
    TestApp().captureProblems.clear();
    std::ofstream(root_) << "a file where the folder should be";
    Open(false);
    Command(doccmd::kStartCollect);
    EXPECT_TRUE(doc_->Runs().empty());
    EXPECT_FALSE(doc_->IsCollecting());
    const std::string why =
        "\"" + root_.string() + "\": " + CSchedCollDoc::kOpenFailedText + ": Not a directory";
    ASSERT_EQ(Messages().GetNumRows(), 1);
    EXPECT_EQ(Line(0), why);
    EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{why});
    EXPECT_TRUE(doc_->CanStartCollection());

    fs::remove(root_);
    Command(doccmd::kStartCollect);
    ASSERT_EQ(doc_->Runs().size(), 1u);
    EXPECT_TRUE(doc_->IsCollecting());
    EXPECT_TRUE(fs::exists(doc_->Runs().front()->FilePath()));
    Command(doccmd::kStopCollect);
}

// A collection whose folder is removed while it runs is written whole when
// it stops: the folder is made again and the list placed there from the
// open file, with every record and its end mark. Where the folder cannot be
// made again (a file took its place), that is told with the system's reason.
TEST_F(SchedCollWindow, AFolderRemovedDuringTheRunIsMadeAgainForTheWholeList) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "a file in the folder's place" : "the folder removed");
        TestApp().captureProblems.clear();
        Open(false);
        Command(doccmd::kStartCollect);
        ASSERT_EQ(doc_->Runs().size(), 1u);
        const std::string path = doc_->Runs().front()->FilePath();
        Replay();
        const uint64_t records = doc_->Runs().front()->RecordCount();
        ASSERT_GE(records, replay_->FrameCount());
        fs::remove_all(root_);
        if (blocked) std::ofstream(root_) << "a file where the output folder was";
        TestApp().captureProblems.clear();  // a replay that has ended
        Command(doccmd::kStopCollect);
        if (blocked) {
            const std::string why =
                "\"" + path + "\": " + CSchedCollDoc::kCloseFailedText + ": Not a directory";
            ASSERT_TRUE(WaitFor([&] { return !TestApp().captureProblems.empty(); }));
            EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{why});
            fs::remove(root_);
        } else {
            PumpEvents();
            EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{});
            EXPECT_EQ(RecordsOf(path), records) << "the whole list, with its end mark";
        }
        CloseDocument();
    }
}

// A collection started by hand on a source that has played its file to the
// end says so, in a line and a message box, as the other documents do.
TEST_F(SchedCollWindow, AStartOnAnEndedSourceSaysTheSourceHasEnded) {
    Open(false);
    Command(doccmd::kStartCollect);
    ASSERT_EQ(doc_->Runs().size(), 1u);
    const omSchedCollObject& run = *doc_->Runs().front();
    const CPacketSource& source = *TestApp().captureManager.Sources().at(0);
    // The source ends once it has read its file; its frames reach the run
    // afterwards, and a run stopped without them would add a line of its own.
    ASSERT_TRUE(WaitFor([&] { return source.HasEnded() && run.RecordCount() > 0; }))
        << "the replay played to its end into the run";
    Command(doccmd::kStopCollect);
    ASSERT_EQ(Messages().GetNumRows(), 0) << "a run with packets ends without a line";
    TestApp().captureProblems.clear();

    Command(doccmd::kStartCollect);
    ASSERT_TRUE(doc_->IsCollecting());
    const std::string said = "Packet source 1 (" + source.GetDeviceInfo()->adapterName +
                             ") has ended: it delivers no more packets.";
    ASSERT_TRUE(WaitFor([&] { return !TestApp().captureProblems.empty(); }));
    EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{said});
    std::vector<std::string> lines;
    for (long row = 0; row < Messages().GetNumRows(); ++row) lines.push_back(Line(row));
    ASSERT_EQ(Messages().GetNumRows(), 2) << ::testing::PrintToString(lines);
    EXPECT_EQ(Line(0), CSchedCollDoc::kRunningText) << "the collection's state above the lines";
    EXPECT_EQ(Line(1), said);
    Command(doccmd::kStopCollect);
}

// A collection whose file cannot be written is told with the system's
// reason, once, whether its writer fails while the run collects (many
// packets, the file already at its largest) or only as its file is completed
// (the file reaches its largest after the packets).
TEST_F(SchedCollWindow, AFileThatCannotBeWrittenIsToldOnceWithItsReason) {
    struct Case {
        bool limitFirst;
        const char* failure;
    };
    const Case cases[] = {{true, "Failed to write packet-list file"},
                          {false, "Failed to complete packet-list file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        TestApp().captureProblems.clear();
        Open(false);
        Command(doccmd::kStartCollect);
        ASSERT_EQ(doc_->Runs().size(), 1u);
        TestApp().captureProblems.clear();  // the replay that has ended
        const std::string path = doc_->Runs().front()->FilePath();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limitFirst) limit = std::make_unique<FileSizeLimit>(fs::file_size(path));
            for (int i = 0; i < 50 && TestApp().captureProblems.empty(); ++i) {
                Replay();
                PumpEvents();
                if (!c.limitFirst) break;
            }
            if (!limit) limit = std::make_unique<FileSizeLimit>(fs::file_size(path));
            Command(doccmd::kStopCollect);
        }
        const std::string why = "\"" + path + "\": " + c.failure + ": File too large";
        EXPECT_EQ(TestApp().captureProblems, std::vector<std::string>{why});
        EXPECT_EQ(Line(0), why) << "a line in the collector's window";
        CloseDocument();
    }
}

// When a collector opens, the temporary files a crash left in its folder go
// (here the default folder that a Windows path in the settings stands for);
// a file another writer holds stays.
TEST_F(SchedCollWindow, StaleTemporaryFilesGoFromTheCollectionFolder) {
    const fs::path folder = UseDefaultOutputFolder();
    const fs::path stale = folder / "List.kpz.~vexaAbC123";
    std::ofstream(stale) << "half a list";
    platform::TemporaryFile held;
    ASSERT_TRUE(held.Create(folder / "Other.kpz"));
    Open(false, nullptr, "C:\\Captures");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held.Path()));
}

TEST_F(SchedCollWindow, AutomaticModeRunsOnceSilentlyAndEndsTheProgram) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    TestApp().automaticMode = true;
    auto* doc = new CountingDoc<CSchedCollDoc>();
    Open(true, doc);
    ASSERT_EQ(doc->Runs().size(), 1u) << "the view's first update plans the run";
    omSchedCollObject* run = doc->Runs().front();
    EXPECT_EQ(run->StartTime(), platform::UnixTimeSeconds() + 5);
    EXPECT_EQ(Messages().GetNumRows(), 0) << "automatic mode shows no lines";

    clock.Advance(5'000'000'000);
    ASSERT_TRUE(WaitFor([&] { return run->GetState() == omScheduleObject::kRunning; }));
    EXPECT_TRUE(doc->IsCollecting());
    Replay();
    const std::string path = run->FilePath();
    EXPECT_GE(run->RecordCount(), replay_->FrameCount());
    EXPECT_EQ(doc->Runs().size(), 1u) << "automatic mode plans no second run";

    clock.Advance(60LL * 60 * 1'000'000'000);
    ASSERT_TRUE(WaitFor([&] { return doc->closes > 0; }));
    EXPECT_TRUE(doc->Runs().empty());
    EXPECT_FALSE(doc->IsCollecting());
    EXPECT_GE(RecordsOf(path), replay_->FrameCount());
    EXPECT_EQ(Messages().GetNumRows(), 0);
}

// An automatic run tells the application how it ended, whatever ended it:
// at the end of its period it is done; closed before (as a signal or a lost
// display closes it) it was cut short, with what it had collected written
// (also when its folder went meanwhile: it is made again) or nothing, when
// its period had not begun; a list that could not be completed is a failure.
TEST_F(SchedCollWindow, AnAutomaticRunTellsHowItEndedWhateverEndedIt) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    const std::string written =
        "stopped: The packet collection was cut short as the program ended (a signal or a lost "
        "display); what it had collected is written into \"" +
        root_.string() + "\".";
    const struct Case {
        const char* what;
        bool start;  // the period begins
        bool end;    // the period ends before the close
        int folder;  // 0 kept, 1 removed, 2 a file in its place
        std::string outcome;
    } cases[] = {
        {"its period ended", true, true, 0, "done"},
        {"closed while it collects", true, false, 0, written},
        {"closed after its folder went", true, false, 1, written},
        {"closed before its period", false, false, 0,
         "stopped: The packet collection was cut short as the program ended (a signal or a lost "
         "display); it had not begun to collect, so nothing was written."},
        {"closed with its folder blocked", true, false, 2, "failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_);
        TestApp().automaticMode = true;
        TestApp().ResetRecords();
        auto* doc = new CountingDoc<CSchedCollDoc>();
        Open(true, doc);
        ASSERT_EQ(doc->Runs().size(), 1u);
        omSchedCollObject* run = doc->Runs().front();
        std::string path;
        if (c.start) {
            clock.Advance(5'000'000'000);
            ASSERT_TRUE(WaitFor([&] { return run->GetState() == omScheduleObject::kRunning; }));
            Replay();
            path = run->FilePath();
        }
        if (c.folder > 0) fs::remove_all(root_);
        if (c.folder == 2) std::ofstream(root_) << "a file where the output folder was";
        if (c.end) {
            clock.Advance(60LL * 60 * 1'000'000'000);
            ASSERT_TRUE(WaitFor([&] { return doc->closes > 0; }));
        }
        doc->GetFirstView()->GetFrame()->Close(true);
        PumpEvents();
        const std::vector<std::string>& told = TestApp().automaticOutcomes;
        ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
        EXPECT_EQ(told[0].substr(0, c.outcome.size()), c.outcome);
        if (c.folder == 2) {
            EXPECT_NE(
                told[0].find(std::string(CSchedCollDoc::kCloseFailedText) + ": Not a directory"),
                std::string::npos)
                << told[0];
            fs::remove(root_);
        } else if (c.start) {
            EXPECT_GE(RecordsOf(path), replay_->FrameCount());
        } else {
            EXPECT_FALSE(fs::exists(root_) && !fs::is_empty(root_)) << "nothing written";
        }
        CloseDocument();
    }
}

TEST_F(SchedCollWindow, OpensAsAScheduledCollectorsWindow) {
    Open(false);
    ExpectWindowOfKind("Collection Status", 284, 0x60008, "Packet Collector", "kpz");
}

TEST_F(SchedCollWindow, ScheduledCollectorShowsItsNextRun) {
    Open(true);
    ASSERT_EQ(doc_->Runs().size(), 1u);
    EXPECT_EQ(doc_->Runs().front()->GetState(), omScheduleObject::kScheduled);
    ASSERT_EQ(Messages().GetNumRows(), 1);
    EXPECT_EQ(Line(0), "Collection scheduled");
    // Save is never offered.
    wxUpdateUIEvent save(cmd::WxIdFromCommand(cmd::kFileSave));
    save.Enable(true);
    doc_->ProcessEvent(save);
    EXPECT_FALSE(save.GetEnabled());
}

TEST_F(SchedCollWindow, WebLoggerCollectsAndWritesNothing) {
    ReportsTestApp& app = TestApp();
    // Any sink: the web logger takes no packets from it.
    sink_ = std::make_unique<CSchedCollSink>();
    CSchedCollSink* sink = sink_.get();
    sink->SetFilterBit(app.registry.AllocateSinkBit());
    omDir settings;
    ASSERT_TRUE(settings.Reset());
    const CDeviceInfo* device = app.captureManager.Sources().at(0)->GetDeviceInfo();
    settings.GetOrCreateSubDir(kSinkSourcesKey)
        .GetOrCreateSubDir(SinkSourceKey(device->adapterNumber, device->currentMacText))
        .SetInt(kSinkActiveKey, 1);
    sink->SetSettings(settings);
    auto* doc =
        dynamic_cast<CWebLogDoc*>(app.templates.at(SinkDocumentKind::kWebLogger)
                                      ->OpenDocumentFileWithSink(sink, std::string(), true));
    ASSERT_NE(doc, nullptr);
    wxWeakRef<wxDocument> alive(doc);
    EXPECT_EQ(sink->Owner(), nullptr) << "no packet callback";
    doc->OnStartCollect();
    EXPECT_TRUE(doc->IsCollecting());
    PumpEvents();
    EXPECT_FALSE(app.GetSettingsTree()->HasSubDir(CDlgWebLogSettings::kKey));
    doc->GetFirstView()->GetFrame()->Close(true);
    PumpEvents();
    EXPECT_FALSE(alive) << "closing stops collecting and closes the document";
    EXPECT_FALSE(fs::exists(root_)) << "no file was written";
}

// The collection page in the settings dialog, over a sink's settings.
class SchedulePage : public SettingsPageTest<CDlgSchedCollSettings> {
  protected:
    void Tick(int day, bool on) { page_.Weekday(day)->SetValue(on); }

    const omSchedCollInfo* Stored(const omDir& dir) {
        return static_cast<const omSchedCollInfo*>(
            dir.FindNamedValue(CDlgSchedCollSettings::kValueKey, &omSchedCollInfo::CreateInstance));
    }
};

TEST_F(SchedulePage, NewPageShowsTheCollectionDefaults) {
    for (int day = 0; day < 7; ++day) EXPECT_TRUE(page_.Weekday(day)->GetValue()) << day;
    EXPECT_TRUE(page_.Manual()->GetValue());
    EXPECT_FALSE(page_.StartHour()->IsEnabled()) << "manual start disables the schedule";
    EXPECT_EQ(page_.Name()->GetValue(), "Vexa Packet Data");
    EXPECT_EQ(page_.StartHour()->GetSelection(), 0);
    EXPECT_EQ(page_.EndHour()->GetSelection(), 23);
    EXPECT_TRUE(page_.StartHour()->GetString(8).StartsWith("8:00  ("));
}

TEST_F(SchedulePage, RefusesNoWeekdayAndAnEndNotAfterTheStart) {
    for (int day = 0; day < 7; ++day) Tick(day, false);
    EXPECT_FALSE(page_.ApplyChanges());
    omDir file;
    ASSERT_TRUE(file.Reset());
    page_.SaveToDir(file, 0);
    EXPECT_EQ(Stored(file), nullptr) << "not saved to a page file either";
    EXPECT_EQ(messages_, (std::vector<uint32_t>{3012, 3012}));

    Tick(1, true);
    page_.StartHour()->SetSelection(8);  // 8:00
    page_.EndHour()->SetSelection(7);    // 8:00
    EXPECT_FALSE(page_.Validate(true));
    EXPECT_EQ(messages_.back(), 3011u);

    page_.Every()->SetValue("0");
    EXPECT_FALSE(page_.Validate(true)) << "N below 1 keeps the page open";
}

// A folder longer than the edits of old took (one 199-byte name, five of 40
// bytes) shows whole, whether a settings file or the folder browser put it
// there, and is stored whole: the runs write where it says. One too long for
// the names of a run's files is refused and nothing is applied.
TEST_F(SchedulePage, LongFoldersAreKeptWholeAndOneTooLongIsRefused) {
    const std::string base = "/tmp/vexa-folders";
    std::string deep = base;
    for (int i = 0; i < 5; ++i) deep += "/" + std::string(40, static_cast<char>('a' + i));
    const std::string oneName = base + "/" + std::string(199, 'n');
    for (const std::string& folder : {deep, oneName}) {
        SCOPED_TRACE(folder.size());
        omDir file;
        ASSERT_TRUE(file.Reset());
        omScheduleSettings s = omSchedCollInfo().Schedule();
        s.directory = folder;
        file.SetValue(CDlgSchedCollSettings::kValueKey,
                      omRef<omSchedCollInfo>(new omSchedCollInfo(s)).Get());
        page_.LoadFromDir(file, 0);
        EXPECT_EQ(page_.Directory()->GetValue().utf8_string(), folder);
        ASSERT_TRUE(page_.ApplyChanges());
        EXPECT_EQ(Stored(page_.SettingsDir())->Schedule().directory, folder);

        page_.Directory()->SetValue("");
        page_.Directory()->SetValue(wxString::FromUTF8(folder));  // as the browser sets it
        omDir saved;
        ASSERT_TRUE(saved.Reset());
        page_.SaveToDir(saved, 0);
        ASSERT_NE(Stored(saved), nullptr);
        EXPECT_EQ(Stored(saved)->Schedule().directory, folder);
    }
    page_.Directory()->SetValue("/" + std::string(kMaxScheduleFolderBytes, 'f'));
    EXPECT_FALSE(page_.ApplyChanges());
    omDir saved;
    ASSERT_TRUE(saved.Reset());
    page_.SaveToDir(saved, 0);
    EXPECT_EQ(Stored(saved), nullptr) << "refused, never stored as another folder";
}

TEST_F(SchedulePage, ApplyStoresTheScheduleHereAndForTheNextCollector) {
    page_.Scheduled()->SetValue(true);
    Tick(0, false);
    page_.StartHour()->SetSelection(8);
    page_.EndHour()->SetSelection(17);  // 18:00
    page_.Every()->SetValue("45");
    page_.For()->SetValue("30");
    page_.Name()->SetValue("  Net ");
    page_.Directory()->SetValue("");
    ASSERT_TRUE(page_.ApplyChanges());
    const omSchedCollInfo* stored = Stored(page_.SettingsDir());
    ASSERT_NE(stored, nullptr);
    const omScheduleSettings& s = stored->Schedule();
    EXPECT_EQ(s.flags, 0x17Eu);
    EXPECT_EQ(s.startHour, 8);
    EXPECT_EQ(s.endHour, 18);
    EXPECT_EQ(s.everyMinutes, 45);
    EXPECT_EQ(s.forMinutes, 30);
    EXPECT_EQ(s.name, "Net");
    EXPECT_EQ(s.directory, "") << "an empty directory stands for the default folder";
    const omSchedCollInfo* app =
        Stored(TestApp().GetSettingsTree()->GetSubDir(CDlgSchedCollSettings::kKey));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->Schedule().flags, 0x17Eu);

    // Loading a page file shows what it holds.
    omDir file;
    ASSERT_TRUE(file.Reset());
    omScheduleSettings other = omSchedCollInfo().Schedule();
    other.flags = 0x41;
    file.SetValue(CDlgSchedCollSettings::kValueKey,
                  omRef<omSchedCollInfo>(new omSchedCollInfo(other)).Get());
    page_.LoadFromDir(file, 0);
    EXPECT_TRUE(page_.Weekday(0)->GetValue());
    EXPECT_FALSE(page_.Weekday(1)->GetValue());
    EXPECT_TRUE(page_.Weekday(6)->GetValue());
    EXPECT_TRUE(page_.Manual()->GetValue());
}

}  // namespace
