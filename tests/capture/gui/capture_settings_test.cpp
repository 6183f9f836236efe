// Capture Settings of a capture document: the application's settings dialog
// runs the sink's pages for the sink's filter bit; OK hands what the pages
// stored to the sink (and, while collecting, the subscriptions follow),
// anything else leaves the sink as it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "capture/gui/capture_doc_base.h"
#include "capture/packet_sink.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/ui/settings_page.h"
#include "resources/command_ids.h"
#include "tests/capture/gui/capture_gui_test_app.h"

namespace {

// The packet sources page as the real one behaves: the check box the user
// sets is stored in the page's settings when the page validates for OK (and
// on Apply), whether or not the dialog then closes.
class SourcesPage : public omSettingsPage {
  public:
    std::string GetKey() const override { return kSinkSourcesKey; }
    bool SupportsApply() const override { return true; }
    void OnInitPage() override { checked = SettingsDir().GetInt(kSinkActiveKey, -1); }
    bool Validate(bool ok) override {
        if (ok) Store();
        return true;
    }
    bool ApplyChanges() override {
        Store();
        return true;
    }

    int checked = -1;

  private:
    void Store() { SettingsDir().SetInt(kSinkActiveKey, checked); }
};

// A page that refuses what it holds while told to.
class RefusingPage : public omSettingsPage {
  public:
    std::string GetKey() const override { return "fltio"; }
    bool Validate(bool ok) override { return !ok || !refuse; }
    bool refuse = false;
};

// A sink whose attach always succeeds and records the apply flag with the
// active mark its settings hold at that moment.
class SettingsSink : public CPacketSink {
  public:
    bool AttachToSources(std::span<CPacketSourceBase* const>, bool apply) override {
        attaches.emplace_back(apply, Active());
        return true;
    }
    bool DetachFromSources(std::span<CPacketSourceBase* const>) override { return true; }
    void OnPacket(CPacket*) override {}

    int Active() const {
        omDir sources;
        return Settings().FindSubDir(kSinkSourcesKey, sources) ? sources.GetInt(kSinkActiveKey, -1)
                                                               : -1;
    }

    std::vector<std::pair<bool, int>> attaches;
};

class SettingsDoc : public vexaBaseDoc<wxDocument> {
  public:
    int GetTickSource() override { return 0; }
    bool SupportsSettingsApply() override { return applies; }
    void OnCaptureSettingsChanged() override { ++changed; }
    void OnSettingsApplied(const char* pageKey) override {
        const auto* sink = static_cast<const SettingsSink*>(GetPacketSink());
        applied.emplace_back(pageKey ? pageKey : "(OK)", sink->Active());
    }

    bool applies = false;
    int changed = 0;
    // Key of each Apply (or "(OK)") with the sink's active mark it found.
    std::vector<std::pair<std::string, int>> applied;
};

class CaptureSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        CaptureGuiTestApp& app = TestApp();
        manager_.RegisterPage(sources_);
        manager_.RegisterPage(refusing_);
        app.settingsManager = &manager_;
        app.settingsBits.clear();
        sink_.SetEngines({&app.registry, app.modules.get()});
        sink_.SetFilterBit(app.registry.AllocateSinkBit());
        omDir settings;
        settings.GetOrCreateSubDir(kSinkSourcesKey).SetInt(kSinkActiveKey, 1);
        sink_.SetSettings(settings);
        doc_.SetPacketSink(&sink_);
    }
    void TearDown() override {
        doc_.OnStopCollect();
        TestApp().settingsManager = nullptr;
        TestApp().runSettings = nullptr;
    }

    // One run of the dialog: the user opens both pages, unchecks the source,
    // presses Apply when asked to and leaves with `answer`. With a refusing
    // second page the first OK fails and the user cancels instead.
    void Run(int answer, bool pressApply = false) {
        TestApp().runSettings = [this, answer, pressApply](omSettingsManager& manager) -> int {
            ++runs_;
            EXPECT_TRUE(manager.InitRun());
            EXPECT_TRUE(manager.ActivatePage(0, 1));
            EXPECT_TRUE(manager.ActivatePage(0, 0));
            canApply_ = manager.CanApply();
            sources_.checked = 0;
            if (pressApply) manager.Apply();
            if (answer == wxID_OK && !manager.ClosePages(true, false)) {
                manager.ClosePages(false, true);
                return wxID_CANCEL;
            }
            if (answer != wxID_OK) manager.ClosePages(false, true);
            return answer;
        };
        doc_.OnCaptureSettings();
    }

    omSettingsManager manager_;
    SourcesPage sources_;
    RefusingPage refusing_;
    SettingsSink sink_;
    SettingsDoc doc_;
    int runs_ = 0;
    bool canApply_ = false;
};

TEST_F(CaptureSettingsTest, OkHandsThePagesSettingsToTheSink) {
    Run(wxID_OK);
    EXPECT_EQ(runs_, 1);
    EXPECT_EQ(TestApp().settingsBits, std::vector<uint32_t>{sink_.FilterBit()});
    EXPECT_FALSE(canApply_);  // this document takes no Apply
    EXPECT_EQ(sink_.Active(), 0);
    EXPECT_EQ(doc_.changed, 1);
    EXPECT_TRUE(sink_.attaches.empty());  // idle: no subscription is touched
    EXPECT_TRUE(doc_.applied.empty());

    // While collecting the subscriptions follow the new settings.
    doc_.OnStartCollect();
    ASSERT_TRUE(doc_.IsCollecting());
    sink_.attaches.clear();
    omDir again;
    again.GetOrCreateSubDir(kSinkSourcesKey).SetInt(kSinkActiveKey, 1);
    sink_.SetSettings(again);
    Run(wxID_OK);
    EXPECT_EQ(sink_.attaches, (std::vector<std::pair<bool, int>>{{true, 0}}));
    EXPECT_EQ(doc_.changed, 2);
}

// Cancel, also after an OK that a page refused (the sources page had stored
// its check box by then), leaves the sink's settings and subscriptions alone.
TEST_F(CaptureSettingsTest, CancelChangesNothing) {
    doc_.OnStartCollect();
    ASSERT_TRUE(doc_.IsCollecting());
    sink_.attaches.clear();
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "OK refused, then Cancel" : "Cancel");
        refusing_.refuse = refuse;
        Run(refuse ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(sink_.Active(), 1);
        EXPECT_TRUE(sink_.attaches.empty());
        EXPECT_EQ(doc_.changed, 0);
    }
    EXPECT_EQ(runs_, 2);
}

// A document that takes Apply hears of every Apply with the applied settings
// already the sink's, and of the OK after it with a null key.
TEST_F(CaptureSettingsTest, ApplyReachesTheDocumentThroughTheSink) {
    doc_.applies = true;
    Run(wxID_OK, true);
    EXPECT_TRUE(canApply_);
    EXPECT_EQ(doc_.applied,
              (std::vector<std::pair<std::string, int>>{{kSinkSourcesKey, 0}, {"(OK)", 0}}));
    EXPECT_EQ(sink_.Active(), 0);
    EXPECT_EQ(doc_.changed, 1);
}

TEST_F(CaptureSettingsTest, NoSinkNoDialogAndFileContentDisablesTheCommand) {
    SettingsDoc bare;
    TestApp().runSettings = [this](omSettingsManager&) -> int {
        ++runs_;
        return wxID_OK;
    };
    bare.OnCaptureSettings();
    EXPECT_EQ(runs_, 0);
    EXPECT_TRUE(TestApp().settingsBits.empty());

    auto enabled = [](wxDocument& doc) {
        wxUpdateUIEvent event(cmd::WxIdFromCommand(doccmd::kCaptureSettings));
        doc.ProcessEvent(event);
        return event.GetSetEnabled() ? event.GetEnabled() : true;
    };
    EXPECT_TRUE(enabled(doc_));
    doc_.SetReadOnlyContent(true);
    EXPECT_FALSE(enabled(doc_));
}

}  // namespace
