#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_manager.h"
#include "capture/packet_sink.h"
#include "capture/replay_road.h"
#include "foundation/ui/gui/message_view.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "packetlist/packet_list_file_reader.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "platform/clock.h"
#include "resources/command_ids.h"
#include "stats/reports/gui/dlg_sched_coll_settings.h"
#include "stats/reports/gui/dlg_web_log_settings.h"
#include "stats/reports/gui/sched_coll_doc.h"
#include "stats/reports/gui/sched_coll_view.h"
#include "stats/reports/gui/web_log_doc.h"
#include "stats/reports/sched_coll_sink.h"
#include "tests/shared_captures.h"
#include "tests/stats/reports/gui/reports_test_app.h"

namespace {

namespace fs = std::filesystem;

// Counts the main-window closes an automatic-mode document asks for.
class CountingSchedCollDoc : public CSchedCollDoc {
  public:
    int closes = 0;

  protected:
    void CloseMainWindow() override { ++closes; }
};

// A scheduled collector over a replayed capture: the capture manager opens
// the file as adapter 0, which the sink's settings mark active.
class SchedCollWindow : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SharedCapturesPresent());
        root_ = fs::temp_directory_path() / ("vexa-schedcoll-gui-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        ReportsTestApp& app = TestApp();
        CaptureManagerOptions options;
        options.capture.replayFiles = {SharedCapture(kCapture)};
        ASSERT_TRUE(app.captureManager.Init(
            {app.registry, *app.linkFinder, nullptr, app.time.Scale()}, options));
        std::string error;
        replay_ = platform::ReplayFile::Load(SharedCapture(kCapture), &error);
        ASSERT_TRUE(replay_) << error;
    }

    void TearDown() override {
        if (docAlive_) docAlive_->GetFirstView()->GetFrame()->Close(true);
        PumpEvents();
        EXPECT_FALSE(docAlive_) << "the document went with its frame";
        TestApp().captureManager.Shutdown();
        TestApp().automaticMode = false;
        fs::remove_all(root_);
    }

    // A collector sink with the collection settings stored as "sci" and the
    // replayed adapter active; the document of the template over it.
    void Open(bool scheduled, CSchedCollDoc* doc = nullptr) {
        ReportsTestApp& app = TestApp();
        sink_ = std::make_unique<CSchedCollSink>();
        CSchedCollSink* sink = sink_.get();
        const uint32_t bit = app.registry.AllocateSinkBit();
        ASSERT_NE(bit, 0u);
        sink->SetFilterBit(bit);
        omDir settings;
        ASSERT_TRUE(settings.Reset());
        omDir sources = settings.GetOrCreateSubDir(kSinkSourcesKey);
        const CDeviceInfo* device = app.captureManager.Sources().at(0)->GetDeviceInfo();
        sources.GetOrCreateSubDir(SinkSourceKey(device->adapterNumber, device->currentMacText))
            .SetInt(kSinkActiveKey, 1);
        omScheduleSettings s = omSchedCollInfo().Schedule();
        s.directory = root_.string();
        s.name = "Net";
        if (scheduled) s.flags |= kSchedCollScheduled;
        ASSERT_TRUE(
            settings.GetOrCreateSubDir(kSchedCollSection)
                .SetValue(kSchedCollInfoKey, omRef<omSchedCollInfo>(new omSchedCollInfo(s)).Get()));
        sink->SetSettings(settings);
        if (doc) {
            doc->SetDocumentTemplate(app.templates.at(SinkDocumentKind::kScheduledCollector));
            app.docManager->AddDocument(doc);
            doc->SetPacketSink(sink);
            ASSERT_TRUE(doc->OnNewDocument());
            auto* view = new CSchedCollView();
            view->SetDocument(doc);
            ASSERT_TRUE(view->OnCreate(doc, 0));
            view->OnInitialUpdate();
            doc_ = doc;
        } else {
            doc_ = dynamic_cast<CSchedCollDoc*>(app.OpenSinkDocument(sink, std::string()));
        }
        ASSERT_NE(doc_, nullptr);
        docAlive_ = doc_;
        PumpEvents();
    }

    CMessageView& View() { return *dynamic_cast<CMessageView*>(doc_->GetFirstView()); }
    omMessageList& Messages() { return const_cast<omMessageList&>(View().GetMessages()); }

    void Command(int command) {
        wxCommandEvent event(wxEVT_MENU, cmd::WxIdFromCommand(command));
        doc_->ProcessEvent(event);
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

    static constexpr const char* kCapture = "bgp-4byte-asn.pcap";
    fs::path root_;
    std::shared_ptr<const platform::ReplayFile> replay_;
    std::unique_ptr<CSchedCollSink> sink_;  // the sink view's in the program
    CSchedCollDoc* doc_ = nullptr;
    wxWeakRef<wxDocument> docAlive_;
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

TEST_F(SchedCollWindow, AnOutputFolderThatCannotBeMadeFailsTheRun) {
    std::ofstream(root_) << "a file where the folder should be";
    Open(false);
    Command(doccmd::kStartCollect);
    ASSERT_EQ(doc_->Runs().size(), 1u) << "the failed run stays with its line";
    EXPECT_FALSE(doc_->IsCollecting());
    EXPECT_FALSE(doc_->IsSchedulingActive());
    ASSERT_EQ(Messages().GetNumRows(), 1);
    CUGCell cell;
    std::string text;
    Messages().GetCell(0, 0, &cell);
    cell.GetValueText(text);
    EXPECT_EQ(text, "Packet collection failure");
    EXPECT_FALSE(doc_->CanStartCollection());
}

TEST_F(SchedCollWindow, AutomaticModeRunsOnceSilentlyAndEndsTheProgram) {
    platform::ManualClock clock(platform::CounterNow(), platform::RealtimeNow());
    platform::ScopedClockSource useClock(clock);
    TestApp().automaticMode = true;
    auto* doc = new CountingSchedCollDoc();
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

TEST_F(SchedCollWindow, ScheduledCollectorShowsItsNextRun) {
    Open(true);
    ASSERT_EQ(doc_->Runs().size(), 1u);
    EXPECT_EQ(doc_->Runs().front()->GetState(), omScheduleObject::kScheduled);
    ASSERT_EQ(Messages().GetNumRows(), 1);
    CUGCell cell;
    std::string text;
    Messages().GetCell(0, 0, &cell);
    cell.GetValueText(text);
    EXPECT_EQ(text, "Collection scheduled");
    // Save is never offered.
    wxUpdateUIEvent save(cmd::WxIdFromCommand(doccmd::kFileSave));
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
class SchedulePage : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(manager_.RegisterPage(page_));
        ASSERT_TRUE(manager_.AddVisiblePage(CDlgSchedCollSettings::kKey, true));
        manager_.SetInputTree(omDir());
        dialog_ = omSettingsDlg::ShowModeless(manager_, nullptr);
        dialog_->SetMessageSink([this](uint32_t id) { messages_.push_back(id); });
        PumpEvents();
        ASSERT_TRUE(page_.HasWindow());
    }
    void TearDown() override {
        if (manager_.IsInitialised()) dialog_->OnCancel();
        PumpEvents();
        if (omDir* tree = TestApp().GetSettingsTree())
            tree->RemoveSubDir(CDlgSchedCollSettings::kKey);
    }

    void Tick(int day, bool on) { page_.Weekday(day)->SetValue(on); }

    const omSchedCollInfo* Stored(const omDir& dir) {
        return static_cast<const omSchedCollInfo*>(
            dir.FindNamedValue(CDlgSchedCollSettings::kValueKey, &omSchedCollInfo::CreateInstance));
    }

    CDlgSchedCollSettings page_;
    omSettingsManager manager_;
    omSettingsDlg* dialog_ = nullptr;
    std::vector<uint32_t> messages_;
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
