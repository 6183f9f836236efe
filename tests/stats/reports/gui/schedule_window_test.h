#pragma once

// The fixture of the report and scheduled-collection window tests: a schedule
// document over a replayed capture, with its message view.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_manager.h"
#include "capture/gui/packet_sink_doc_template.h"
#include "capture/packet_sink.h"
#include "foundation/ui/gui/max_mdi_child_frame.h"
#include "foundation/ui/gui/message_view.h"
#include "foundation/values/dir_handle.h"
#include "platform/capture/replay_file.h"
#include "stats/reports/gui/report_doc.h"
#include "stats/reports/schedule_output_folder.h"
#include "tests/gui_test_runner.h"
#include "tests/scoped_environment.h"
#include "tests/shared_captures.h"
#include "tests/stats/reports/gui/reports_test_app.h"

// Counts the main-window closes an automatic-mode document asks for.
template <class Doc>
class CountingDoc : public Doc {
  public:
    int closes = 0;

  protected:
    void CloseMainWindow() override { ++closes; }
};

// The capture manager opens the replayed capture as adapter 0, which the
// sink's settings mark active. The document's frame closes at the end, and
// report runs handed to the worker and not run by the test are dropped (a
// dropped run is written where it is dropped).
template <class Doc, class Sink, class View>
class ScheduleWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SharedCapturesPresent());
        root_ = std::filesystem::temp_directory_path() /
                ("vexa-schedule-gui-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        ReportsTestApp& app = TestApp();
        CaptureManagerOptions options;
        options.capture.replayFiles = {SharedCapture(kCapture)};
        ASSERT_TRUE(app.captureManager.Init(
            {app.registry, *app.linkFinder, nullptr, app.time.Scale()}, options));
        std::string error;
        replay_ = platform::ReplayFile::Load(SharedCapture(kCapture), &error);
        ASSERT_TRUE(replay_) << error;
        app.ResetRecords();
    }

    void TearDown() override {
        CloseDocument();
        TestApp().captureManager.Shutdown();
        TestApp().automaticMode = false;
        std::filesystem::remove_all(root_);
    }

    // Closes the document's frame; the document goes with it.
    void CloseDocument() {
        if (docAlive_) docAlive_->GetFirstView()->GetFrame()->Close(true);
        PumpEvents();
        EXPECT_FALSE(docAlive_) << "the document went with its frame";
        TestApp().ResetRecords();
    }

    // Sink settings in which the replayed adapter is active.
    static omDir SinkSettings() {
        omDir settings;
        EXPECT_TRUE(settings.Reset());
        const CDeviceInfo* device = TestApp().captureManager.Sources().at(0)->GetDeviceInfo();
        settings.GetOrCreateSubDir(kSinkSourcesKey)
            .GetOrCreateSubDir(SinkSourceKey(device->adapterNumber, device->currentMacText))
            .SetInt(kSinkActiveKey, 1);
        return settings;
    }

    // A sink over `settings` and its document: `doc` with a view of its own,
    // or (null) the one the template opens.
    void OpenDocument(const omDir& settings, Doc* doc) {
        ReportsTestApp& app = TestApp();
        sink_ = std::make_unique<Sink>();
        const uint32_t bit = app.registry.AllocateSinkBit();
        ASSERT_NE(bit, 0u);
        sink_->SetFilterBit(bit);
        sink_->SetSettings(settings);
        if (doc) {
            doc->SetDocumentTemplate(app.templates.at(sink_->GetDocumentKind()));
            app.docManager->AddDocument(doc);
            doc->SetPacketSink(sink_.get());
            ASSERT_TRUE(doc->OnNewDocument());
            auto* view = new View();
            view->SetDocument(doc);
            ASSERT_TRUE(view->OnCreate(doc, 0));
            view->OnInitialUpdate();
            doc_ = doc;
        } else {
            doc_ = dynamic_cast<Doc*>(app.OpenSinkDocument(sink_.get(), std::string()));
        }
        ASSERT_NE(doc_, nullptr);
        docAlive_ = doc_;
        PumpEvents();
    }

    // Makes the default output folder (of settings with an empty or a
    // Windows folder) one in the test's folder, for the rest of the test.
    std::filesystem::path UseDefaultOutputFolder() {
        const std::filesystem::path home = root_ / "home";
        std::filesystem::create_directories(home / "Documents");
        home_.emplace("HOME", home.string());
        config_.emplace("XDG_CONFIG_HOME");
        const std::filesystem::path folder = DefaultScheduleOutputFolder();
        std::filesystem::create_directories(folder);
        return folder;
    }

    // What the document's window shows of its kind: the status heading, the
    // icon, the help topic and a title after the template's document name;
    // the template gives the runs' files their extension.
    void ExpectWindowOfKind(const char* heading, int icon, uint32_t helpContext, const char* name,
                            const char* extension) {
        std::string text;
        MessageView().GetColumnHeading(0, text);
        EXPECT_EQ(text, heading);
        MessageView().GetColumnHeading(1, text);
        EXPECT_EQ(text, "Time");
        EXPECT_EQ(MessageView().GetIconId(), icon);
        auto* frame = dynamic_cast<omMaxMDIChildWnd*>(doc_->GetFirstView()->GetFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetHelpContext(), helpContext);
        EXPECT_TRUE(frame->GetTitle().StartsWith(name)) << frame->GetTitle();
        EXPECT_EQ(doc_->GetDocumentTemplate()->GetDefaultExtension(), extension);
    }

    CMessageView& MessageView() { return *dynamic_cast<CMessageView*>(doc_->GetFirstView()); }
    omMessageList& Messages() { return const_cast<omMessageList&>(MessageView().GetMessages()); }
    // The text of a line's column; empty when there is no such line.
    std::string Line(long row, int col = 0) {
        CUGCell cell;
        std::string text;
        if (Messages().GetCell(col, row, &cell) == kUgSuccess) cell.GetTextCopy(text);
        return text;
    }

    static constexpr const char* kCapture = "bgp-4byte-asn.pcap";
    std::filesystem::path root_;
    std::shared_ptr<const platform::ReplayFile> replay_;
    std::unique_ptr<Sink> sink_;  // the sink view's in the program
    Doc* doc_ = nullptr;
    wxWeakRef<wxDocument> docAlive_;
    std::optional<ScopedEnvironment> home_;
    std::optional<ScopedEnvironment> config_;
};
