/*
 * Tests the load-over-time window from end to end. A fixture builds a CTimeStatDoc with a frame
 * the test creates, over a CTimeStatSink whose settings each test stores. It replays a shared
 * capture through a ReplayRoad into that sink and makes periods by calling the document's tick
 * update by hand. Tests then check the history's totals, the view's period count, the rendered
 * chart's pixels and the first bytes of the files WriteChart writes. The chart save dialog's free
 * functions are checked against tables of typed fields and names. A second fixture opens the
 * settings page in a modeless dialog and reads what OK stores in the working tree.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_doc_template.h"
#include "capture/notification_hub.h"
#include "capture/replay_road.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/values/dir_handle.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "stats/reports/gui/chart_save_dialog.h"
#include "stats/reports/gui/dlg_time_stat_settings.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "stats/reports/gui/time_stat_frame.h"
#include "stats/reports/gui/time_stat_view.h"
#include "stats/reports/time_stat_chart.h"
#include "stats/reports/time_stat_history.h"
#include "stats/reports/time_stat_info.h"
#include "stats/reports/time_stat_sink.h"
#include "stats/stat_column_choice.h"
#include "stats/stat_type_entry.h"
#include "tests/gui_test_runner.h"
#include "tests/shared_captures.h"
#include "tests/stats/reports/gui/reports_test_app.h"

namespace {

constexpr uint16_t kBytesColumn = 53;  // "Bytes" of the protocol statistics

// Reads at most n bytes from the start of the file, and gcount trims the string to what was really
// read. A short or missing file therefore gives a shorter or empty head, which fails the
// comparison instead of passing as zero bytes.
std::string FileHead(const std::filesystem::path& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string head(n, '\0');
    in.read(head.data(), static_cast<std::streamsize>(n));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// A load-over-time window over a sink whose settings the test gives.
class TimeStatWindow : public testing::Test {
  protected:
    // Every test opens the load-over-time template, so a missing template fails here, before Open
    // looks it up.
    void SetUp() override {
        ASSERT_NE(TestApp().templates.count(SinkDocumentKind::kLoadOverTime), 0u);
        dir_ = std::filesystem::path(TestOutputDir()) / "time_stat";
        std::filesystem::create_directories(dir_);
    }

    // The frame is closed by force and events are pumped, and then alive_, a weak reference, must
    // have gone null because the document closed with its window. Tests that never open anything
    // leave frame_ null and only pump events.
    void TearDown() override {
        if (frame_) frame_->Close(true);
        PumpEvents();
        EXPECT_FALSE(alive_) << "the document closes with its window";
    }

    // The sink gets its settings before OnNewDocument, so the document sees them when it is made.
    // With empty settings History() stays null, as WithoutSettingsNothingCollectsOrDraws expects.
    void Open(const omDir& settings) {
        sink_.SetSettings(settings);
        doc_ = new CTimeStatDoc();
        alive_ = doc_;
        doc_->SetDocumentTemplate(TestApp().templates[SinkDocumentKind::kLoadOverTime]);
        TestApp().docManager->AddDocument(doc_);
        doc_->SetPacketSink(&sink_);
        ASSERT_TRUE(doc_->OnNewDocument());
        // The test creates the frame itself instead of the template. ActivateFrame and PumpEvents
        // let the view exist and settle before any tick or render.
        frame_ = new CTimeStatFrame();
        ASSERT_TRUE(frame_->Create(doc_, TestApp().mainFrame, doc_->GetTitle()));
        frame_->ActivateFrame();
        PumpEvents();
    }

    // Replays a capture into the sink as the capture road delivers it.
    double Replay(const char* name) {
        std::string error;
        auto file = platform::ReplayFile::Load(SharedCapture(name), &error);
        EXPECT_TRUE(file) << error;
        if (!file) return 0;
        // bytes is the sum of the capture's frame lengths. It is the first history total expected
        // when the bytes column is charted.
        double bytes = 0;
        for (size_t i = 0; i < file->FrameCount(); ++i) bytes += file->FrameAt(i).length;
        // The filter bit is allocated and activated only on the first replay of a fixture, so
        // later replays in the same test reuse the same bit on the sink.
        if (!bit_) {
            bit_ = TestApp().registry.AllocateSinkBit();
            TestApp().registry.ActivateBits(bit_);
            sink_.SetFilterBit(bit_);
            // Closing the document gives the bit back.
            sink_.SetEngines({&TestApp().registry, TestApp().manager.get()});
        }
        // The tests tick right after Replay returns and expect the replayed bytes already counted,
        // so every frame must reach the sink within road.Run.
        ReplayRoad road(TestApp().registry, *TestApp().linkFinder, 1.0);
        auto adapter = platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
        EXPECT_TRUE(adapter) << error;
        double seconds = 0;
        EXPECT_TRUE(road.Run(std::move(adapter), sink_, &seconds, &error)) << error;
        return bytes;
    }

    // Each UpdateViewsOnTick stands for one timer tick. The notification hub's lock is taken once
    // and held across all the calls.
    void Tick(int times) {
        std::lock_guard hub(CNotificationHub::Lock());
        for (int i = 0; i < times; ++i) doc_->UpdateViewsOnTick();
    }

    // Null until Open has made a frame; the tests call it only after Open.
    CTimeStatView* View() const { return frame_ ? frame_->GetTimeStatView() : nullptr; }

    std::filesystem::path dir_;
    CTimeStatSink sink_;
    uint32_t bit_ = 0;
    CTimeStatDoc* doc_ = nullptr;
    wxWeakRef<wxDocument> alive_;
    CTimeStatFrame* frame_ = nullptr;
};

// Builds sink settings holding only the stored time-stat info. The EXPECT marks a refused store
// without ending the test.
omDir SettingsWith(const omTimeStatInfo::Fields& f) {
    omDir settings;
    EXPECT_TRUE(StoreTimeStatInfo(settings, f));
    return settings;
}

TEST_F(TimeStatWindow, ReplayedPeriodsReachTheHistoryAndTheChartIsDrawn) {
    ASSERT_TRUE(SharedCapturesPresent());
    omTimeStatInfo::Fields f;
    f.valueColumn = kBytesColumn;
    f.interval = 1;
    Open(SettingsWith(f));
    EXPECT_EQ(doc_->GetTitle(), "Traffic per Protocol") << "the module's easy-mode name";
    ASSERT_NE(doc_->History(), nullptr);

    doc_->OnCollectStarting();
    ASSERT_NE(sink_.Collector(), nullptr);
    const double bytes = Replay("bgp-4byte-asn.pcap");
    Tick(1);
    PumpEvents();
    EXPECT_EQ(View()->PeriodsSeen(), 0) << "a period is two ticks a second";
    Tick(1);
    PumpEvents();
    EXPECT_EQ(View()->PeriodsSeen(), 1);
    {
        // The history is read under its own lock. With the bytes column, Totals()[0] must equal
        // the sum of all replayed frame lengths, so no frame is lost or counted twice between the
        // road and the history.
        std::lock_guard guard(doc_->History()->Lock());
        EXPECT_DOUBLE_EQ(doc_->History()->Totals()[0], bytes);
        EXPECT_GT(doc_->History()->SelectedCount(), 0);
    }
    // Stopping adds the part period (empty here) and tells the view too.
    doc_->OnCollectStopped();
    PumpEvents();
    EXPECT_EQ(View()->PeriodsSeen(), 2);
    EXPECT_EQ(sink_.Collector(), nullptr);

    wxBitmap chart;
    // Renders off screen into a bitmap. A pixel with equal red, green and blue is a shade of grey
    // (black and white included) and is not counted, so more than 100 other pixels show the series
    // were drawn in colour.
    ASSERT_TRUE(View()->ChartWindow()->RenderChart(chart));
    const wxImage image = chart.ConvertToImage();
    size_t coloured = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const bool grey = image.GetRed(x, y) == image.GetGreen(x, y) &&
                              image.GetGreen(x, y) == image.GetBlue(x, y);
            coloured += grey ? 0 : 1;
        }
    }
    EXPECT_GT(coloured, 100u) << "the series are drawn in their colours";
    SaveScreenshot(frame_, "time_stat_window.png");
}

// Settings of an older version may name a text column of the module (a
// protocol's name): the window charts the module's first count instead of
// an empty chart.
TEST_F(TimeStatWindow, AStoredTextValueChartsTheFirstCount) {
    ASSERT_TRUE(SharedCapturesPresent());
    const StatTypeEntry* type = FindStatType("HighBaseProtStat");
    ASSERT_NE(type, nullptr);
    // The first text column among the module's value columns is stored as the value column, which
    // the document must replace when it opens.
    const std::vector<const StatColumnDef*> offered = StatValueColumns(*type);
    const auto text = std::find_if(offered.begin(), offered.end(),
                                   [](const StatColumnDef* def) { return def->IsText(); });
    ASSERT_NE(text, offered.end());
    omTimeStatInfo::Fields f;
    f.module = type->key;
    f.valueColumn = static_cast<uint16_t>((*text)->id);
    f.interval = 1;
    Open(SettingsWith(f));
    ASSERT_NE(doc_->History(), nullptr);
    doc_->OnCollectStarting();
    Replay("bgp-4byte-asn.pcap");
    Tick(2);
    doc_->OnCollectStopped();
    PumpEvents();

    // The first chart column is the fallback. The stored setting and the y-axis title, whose start
    // is matched by rfind at position 0, must both name it.
    const StatColumnDef* first = StatChartColumns(*type).front();
    std::lock_guard guard(doc_->History()->Lock());
    EXPECT_EQ(doc_->History()->Settings().valueColumn, first->id);
    EXPECT_EQ(TimeStatYTitle(doc_->History()->Settings()).rfind(first->name, 0), 0u);
    EXPECT_GT(doc_->History()->Totals()[0], 0);
    EXPECT_GT(doc_->History()->SelectedCount(), 0) << "the protocols are charted";
}

TEST_F(TimeStatWindow, TheChartIsSavedInTheChosenImageType) {
    omTimeStatInfo::Fields f;
    // Only the module is set and nothing is replayed, so the chart written below has no traffic
    // yet must still be written in every format.
    f.module = "L2AddrStat";
    Open(SettingsWith(f));
    doc_->OnCollectStarting();
    doc_->OnCollectStopped();
    PumpEvents();

    struct Case {
        int type;
        const char* file;
        std::string head;
    };
    // Each case pairs an image type with the bytes its file must begin with.
    const Case cases[] = {
        {kTimeStatPng8, "chart8.png", "\x89PNG"}, {kTimeStatPng24, "chart24.png", "\x89PNG"},
        {kTimeStatBmp8, "chart8.bmp", "BM"},      {kTimeStatBmp24, "chart24.bmp", "BM"},
        {kTimeStatVector, "chart.svg", "<?xml"},
    };
    for (const Case& c : cases) {
        // The 320 and 200 in these options are what the PNG check further down reads back as width
        // and height. Each call also stores the options for the application, so after the loop
        // they hold the last case's type, the vector one.
        doc_->SetSaveOptions({static_cast<uint16_t>(c.type), 0, 320, 200, 150});
        const std::filesystem::path path = dir_ / c.file;
        // Removing the file first means a file left by an earlier run cannot pass the head check.
        std::filesystem::remove(path);
        ASSERT_TRUE(doc_->WriteChart(path.string())) << c.file;
        EXPECT_EQ(FileHead(path, c.head.size()), c.head) << c.file;
    }
    EXPECT_EQ(FindTimeStatSaveOptions(TestApp().settings).imageType, kTimeStatVector)
        << "the options are the application's";
    wxImage png;
    ASSERT_TRUE(png.LoadFile((dir_ / "chart8.png").string(), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(png.GetWidth(), 320);
    EXPECT_EQ(png.GetHeight(), 200);

    // A place that cannot hold a file (under a file): the user is told and
    // nothing is claimed.
    std::vector<std::string> told;
    // Prompts the document would show go to this lambda, which records each text and answers OK so
    // no dialog blocks the test.
    DocPromptOverride answer([&](const std::string& text, long) {
        told.push_back(text);
        return wxOK;
    });
    // chart8.png was written above as a file, so no folder can be made under it. OnSaveDocument
    // returns false after prompting exactly once.
    EXPECT_FALSE(doc_->OnSaveDocument((dir_ / "chart8.png" / "chart.png").string()));
    EXPECT_EQ(told.size(), 1u);
}

// With empty settings no history is made, so starting collects nothing and twenty ticks record no
// period. Rendering and writing then report failure instead of drawing an empty chart.
TEST_F(TimeStatWindow, WithoutSettingsNothingCollectsOrDraws) {
    Open(omDir());
    EXPECT_EQ(doc_->History(), nullptr);
    doc_->OnCollectStarting();
    EXPECT_EQ(sink_.Collector(), nullptr);
    Tick(20);
    PumpEvents();
    EXPECT_EQ(View()->PeriodsSeen(), 0);
    wxBitmap chart;
    EXPECT_FALSE(View()->ChartWindow()->RenderChart(chart));
    EXPECT_FALSE(doc_->WriteChart((dir_ / "none.png").string()));
}

TEST(ChartSaveDialog, FieldsAreTakenOnlyWithinTheirRanges) {
    struct Case {
        ChartSaveFields fields;
        int type;
        bool accepted;
    };
    // The table places the limits on its edges: width 100 passes and 99 fails, height 4000 passes
    // and 4001 fails, resolution 1200 fails at 1201. Fields must be whole numbers and not empty,
    // type 5 is unknown, and the vector type ignores all three fields.
    const Case cases[] = {
        {{"1024", "768", "300"}, kTimeStatPng24, true},
        {{"100", "4000", "50"}, kTimeStatBmp8, true},
        {{"99", "768", "300"}, kTimeStatPng8, false},
        {{"800", "4001", "300"}, kTimeStatPng8, false},
        {{"800", "600", "1201"}, kTimeStatBmp24, false},
        {{"8x0", "600", "96"}, kTimeStatPng8, false},
        {{"", "600", "96"}, kTimeStatPng8, false},
        {{"junk", "", ""}, kTimeStatVector, true},  // the vector page has no size
        {{"800", "600", "96"}, 5, false},
    };
    for (const Case& c : cases) {
        omTimeStatDocSaveOptions::Fields options;
        EXPECT_EQ(ApplyChartSaveFields(c.fields, c.type, options), c.accepted) << c.fields.width;
        // A default Fields starts with width 800, so a width still at 800 after a refusal shows
        // that nothing was copied.
        if (!c.accepted) {
            EXPECT_EQ(options.width, 800) << "a refused entry changes nothing";
            continue;
        }
        EXPECT_EQ(options.imageType, c.type);
        // For the vector type even junk in the size fields leaves the default width of 800.
        if (c.type == kTimeStatVector) {
            EXPECT_EQ(options.width, 800);
        }
    }
    omTimeStatDocSaveOptions::Fields options;
    // An accepted entry copies all three fields, in the same order as the braces: width, height,
    // resolution.
    ASSERT_TRUE(ApplyChartSaveFields({"1024", "768", "300"}, kTimeStatPng24, options));
    EXPECT_EQ(options.width, 1024);
    EXPECT_EQ(options.height, 768);
    EXPECT_EQ(options.resolution, 300);
}

// A typed image extension decides the type written, whatever type is chosen;
// any other name is written as the chosen type under its extension.
TEST(ChartSaveDialog, ATypedExtensionDecidesTheTypeAndOtherNamesTakeTheChosenOnes) {
    struct Case {
        std::string typed;
        int chosen;
        std::string path;
        int type;
    };
    // Traced: a typed .png with BMP 24 chosen gives PNG 8, and only a chosen PNG 24 keeps 24 bits.
    // The match ignores case (.BMP). A dot in a folder name (/c.png/chart) is not an extension,
    // and an unknown one such as .v2 keeps its text and gets the chosen type's extension appended.
    const Case cases[] = {
        {"/c/chart.png", kTimeStatBmp24, "/c/chart.png", kTimeStatPng8},
        {"/c/chart.png", kTimeStatPng24, "/c/chart.png", kTimeStatPng24},
        {"/c/chart.BMP", kTimeStatPng8, "/c/chart.BMP", kTimeStatBmp8},
        {"/c/chart.svg", kTimeStatPng24, "/c/chart.svg", kTimeStatVector},
        {"/c/chart", kTimeStatBmp24, "/c/chart.bmp", kTimeStatBmp24},
        {"/c/chart.v2", kTimeStatVector, "/c/chart.v2.svg", kTimeStatVector},
        {"/c.png/chart", kTimeStatPng8, "/c.png/chart.png", kTimeStatPng8},
    };
    for (const Case& c : cases) {
        const ChartSaveTarget target = ChartSaveTargetFor(c.typed, c.chosen);
        EXPECT_EQ(target.path, c.path) << c.typed;
        EXPECT_EQ(target.imageType, c.type) << c.typed;
    }
    // The name the chooser shows follows the chosen type.
    EXPECT_EQ(ChartNameForType("Load 10h09.png", kTimeStatBmp8), "Load 10h09.bmp");
    EXPECT_EQ(ChartNameForType("Load 10h09", kTimeStatVector), "Load 10h09.svg");
    // "Load 1.5" gets .png appended, so ".5" is not taken for an extension to replace. "Load
    // 10h09.png" has its .png replaced with .bmp.
    EXPECT_EQ(ChartNameForType("Load 1.5", kTimeStatPng8), "Load 1.5.png");
}

// ------------------------------------------------------------ settings page

class TimeStatSettingsPage : public testing::Test {
  protected:
    // root_ starts empty for each test and is where the page keeps its copy for the next new
    // window. The page registers here, and Open then adds it as visible.
    void SetUp() override {
        root_.Reset();
        page_.SetSettingsRoot(&root_);
        ASSERT_TRUE(manager_.RegisterPage(page_));
    }
    void TearDown() override {
        // Cancel only while the manager is still initialised, because a successful OK has already
        // closed the dialog.
        if (manager_.IsInitialised()) dialog_->OnCancel();
        PumpEvents();
    }

    void Open(const omDir& sinkSettings) {
        ASSERT_TRUE(manager_.AddVisiblePage(kTimeStatSection, true));
        manager_.SetInputTree(sinkSettings);
        dialog_ = omSettingsDlg::ShowModeless(manager_, nullptr);
        dialog_->SetMessageSink([this](uint32_t id) { messages_.push_back(id); });
        PumpEvents();
        ASSERT_TRUE(page_.HasWindow());
    }

    // OK; the stored "tsi" of the working tree, false when none.
    bool Ok(omTimeStatInfo::Fields& out) {
        // OnOK either closes the dialog, after which the manager is no longer initialised and the
        // working tree holds what was stored, or keeps it open after a page refuses. A refusal
        // returns false without reading the tree.
        dialog_->OnOK();
        PumpEvents();
        if (manager_.IsInitialised()) return false;
        return FindTimeStatInfo(manager_.GetWorkingTree(), &out);
    }

    std::string SelectedValue() const {
        // The value list's selected text, converted to UTF-8 for comparison with plain strings.
        return page_.GetValueList()->GetStringSelection().utf8_string();
    }

    omDir root_;
    CDlgTimeStatSettings page_;
    omSettingsManager manager_;
    omSettingsDlg* dialog_ = nullptr;
    std::vector<uint32_t> messages_;
};

TEST_F(TimeStatSettingsPage, NewPageStoresTheDefaultsAndKeepsACopy) {
    Open(omDir());
    // An empty sink tree shows the defaults, whose selected value is KB, with the maximum edit
    // disabled because auto scale starts checked.
    EXPECT_EQ(SelectedValue(), "KB");
    EXPECT_FALSE(page_.GetMaximumEdit()->IsEnabled()) << "auto scale is on";
    SaveScreenshot(dialog_, "time_stat_settings_page.png");
    omTimeStatInfo::Fields stored;
    ASSERT_TRUE(Ok(stored));
    EXPECT_EQ(stored.module, "HighBaseProtStat");
    EXPECT_EQ(stored.valueColumn, 54);
    EXPECT_EQ(stored.bottomMargin, 14);
    EXPECT_EQ(stored.flags, 0x0Cu);
    EXPECT_EQ(stored.chartType, kTimeStatStackedBars);
    EXPECT_EQ(stored.title, "Network Chart");
    omTimeStatInfo::Fields copy;
    // Besides the working tree, OK writes the same info into the page's settings root.
    ASSERT_TRUE(FindTimeStatInfo(root_, &copy)) << "the next new window starts with it";
    EXPECT_EQ(copy.bottomMargin, 14);
}

TEST_F(TimeStatSettingsPage, ControlsBecomeTheStoredValue) {
    omTimeStatInfo::Fields shown;
    shown.module = "NoSuchModule";
    shown.valueColumn = 7;
    Open(SettingsWith(shown));
    EXPECT_EQ(SelectedValue(), "KB") << "an unknown module falls back with its column";

    // The chart-type choice's index is the stored chart-type constant itself, as SetSelection
    // takes kTimeStatGroupBars3D directly.
    page_.GetChartTypeChoice()->SetSelection(kTimeStatGroupBars3D);
    page_.GetAutoScaleCheck()->SetValue(false);
    // wxCheckBox::SetValue sends no event, so OnAutoScale is called by hand to enable the maximum
    // edit.
    page_.OnAutoScale();
    EXPECT_TRUE(page_.GetMaximumEdit()->IsEnabled());
    // 99999999999 is larger than any 32-bit unsigned value, and it must come back whole in the
    // 64-bit maximumValue.
    page_.GetMaximumEdit()->ChangeValue("99999999999");
    dynamic_cast<wxRadioButton*>(page_.GetWindow()->FindWindow(kIdTsLegendLeft))->SetValue(true);
    dynamic_cast<wxTextCtrl*>(page_.GetWindow()->FindWindow(kIdTsTitle))->ChangeValue("  Load  ");
    const int packets = page_.GetValueList()->FindString("Packets", true);
    ASSERT_NE(packets, wxNOT_FOUND);
    page_.GetValueList()->SetSelection(packets);

    omTimeStatInfo::Fields stored;
    ASSERT_TRUE(Ok(stored));
    EXPECT_EQ(stored.chartType, kTimeStatGroupBars3D);
    EXPECT_EQ(stored.flags, uint32_t{kTimeStatLegendLeft} | kTimeStatYGridLines);
    EXPECT_EQ(stored.maximumValue, 99999999999ull);
    // The title is stored without the spaces typed around it.
    EXPECT_EQ(stored.title, "Load");
    EXPECT_EQ(stored.valueColumn, 56);
}

TEST_F(TimeStatSettingsPage, RefusedWithoutAValueOrWithANumberOutOfRange) {
    Open(omDir());
    // With no value selected, OK is refused with exactly one message and the dialog stays open.
    // SaveToDir also writes no time-stat info into a page file.
    page_.GetValueList()->SetSelection(wxNOT_FOUND);
    omTimeStatInfo::Fields stored;
    EXPECT_FALSE(Ok(stored));
    EXPECT_TRUE(manager_.IsInitialised()) << "the dialog stays open";
    EXPECT_EQ(messages_, std::vector<uint32_t>{CDlgTimeStatSettings::kMsgSelectAValue});
    omDir file;
    page_.SaveToDir(file, 0);
    EXPECT_EQ(file.LookupValue(kTimeStatInfoKey), nullptr) << "a page file gets no value either";

    page_.GetValueList()->SetSelection(0);
    auto* groups = dynamic_cast<wxTextCtrl*>(page_.GetWindow()->FindWindow(kIdTsGroups));
    // Eleven groups are refused while two are accepted. wxLogNull silences any log the refusal
    // raises while it is in scope.
    groups->ChangeValue("11");
    {
        wxLogNull quiet;
        EXPECT_FALSE(Ok(stored));
    }
    groups->ChangeValue("2");
    ASSERT_TRUE(Ok(stored));
    EXPECT_EQ(stored.groups, 2);
}

}  // namespace
