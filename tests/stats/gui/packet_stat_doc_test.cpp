#include "stats/gui/packet_stat_doc.h"

#include <gtest/gtest.h>
#include <wx/cshelp.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/docmdi.h>
#include <wx/image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_doc_template.h"
#include "capture/notification_hub.h"
#include "capture/replay_road.h"
#include "decode/decode_data_elem.h"
#include "foundation/ui/column_widths.h"
#include "foundation/ui/gui/cell_type_renderer.h"
#include "foundation/ui/gui/grid_font_cache_wx.h"
#include "foundation/ui/gui/window_view.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "resources/command_ids.h"
#include "resources/view_hints.h"
#include "stats/gui/packet_stat_frame.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/gui/stat_grid.h"
#include "stats/stat_column_choice.h"
#include "stats/stat_column_entry.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"
#include "tests/menu_command.h"
#include "tests/shared_captures.h"
#include "tests/stats/gui/stats_test_app.h"
#include "tests/stats/stat_test_support.h"

namespace {

using stat_test::Addresses;
using stat_test::Frame;

constexpr int kTotalPackets = 38;

// Writes the sink's "stats" section: the module key (null: none) and the
// shown columns under the given integer keys (no keys: no "cols").
void WriteStatSettings(CStatSink& sink, const char* module,
                       const std::vector<std::pair<int, int>>& keyAndColumn) {
    omDir settings;
    ASSERT_TRUE(settings.Reset());
    omDir section = settings.GetOrCreateSubDir(kStatSettingsSection);
    if (module) {
        ASSERT_TRUE(section.SetString(kStatModuleKey, module));
    }
    if (!keyAndColumn.empty()) {
        omDir cols = section.GetOrCreateSubDir(kStatColumnsKey);
        for (const auto& [key, column] : keyAndColumn) {
            omDirStatColumnEntry::Fields fields;
            fields.columnId = column;
            fields.width = 90;
            ASSERT_TRUE(cols.SetIndexedValue(key, new omDirStatColumnEntry(fields)));
        }
    }
    sink.SetSettings(settings);
}

// A statistics document of the test template over a sink the test owns,
// shown in as many frames as asked.
class StatWindow : public testing::Test {
  protected:
    void TearDown() override {
        if (doc_) {
            // Closing the last frame closes and deletes the document.
            for (CPacketStatFrame* frame : frames_) frame->Close(true);
            PumpEvents();
        }
        EXPECT_FALSE(docAlive_) << "the document went with its last frame";
    }

    void Open(const char* module, const std::vector<std::pair<int, int>>& cols, int views = 1) {
        WriteStatSettings(sink_, module, cols);
        OpenDocument(views);
    }

    // A document over the sink's settings as they are.
    void OpenDocument(int views = 1) {
        doc_ = new CPacketStatDoc();
        docAlive_ = doc_;
        doc_->SetDocumentTemplate(TestApp().statTemplate);
        TestApp().docManager->AddDocument(doc_);
        doc_->SetPacketSink(&sink_);
        ASSERT_TRUE(doc_->OnNewDocument());
        for (int i = 0; i < views; ++i) {
            auto* frame = new CPacketStatFrame();
            ASSERT_TRUE(frame->Create(doc_, TestApp().mainFrame, doc_->GetTitle()));
            frame->ActivateFrame();
            frames_.push_back(frame);
        }
        PumpEvents();
    }

    CPacketStatView& View(size_t i = 0) { return *frames_.at(i)->GetStatView(); }
    CStatDataSrc* Source(size_t i = 0) { return View(i).DataSource(); }

    // Counts `n` frames between new address pairs, then ticks as tick source 2.
    void Count(int pairs, int framesPerPair = 1) {
        for (int p = 0; p < pairs; ++p) {
            auto frame = std::make_unique<Frame>(60 + 10 * p);
            frame->L2(addresses_.New(), addresses_.New()).L3(addresses_.New(), addresses_.New());
            std::lock_guard hub(CNotificationHub::Lock());
            for (int i = 0; i < framesPerPair; ++i) sink_.OnPacket(frame->packet());
            packets_.push_back(std::move(frame));
        }
        Tick();
    }

    // Counts one frame between each pair of L3 addresses of the given names.
    void CountNamedPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
        for (const auto& [a, b] : pairs) {
            CAddrInfo* first = addresses_.New();
            CAddrInfo* second = addresses_.New();
            first->SetUserName(a);
            second->SetUserName(b);
            auto frame = std::make_unique<Frame>();
            frame->L2(addresses_.New(), addresses_.New()).L3(first, second);
            std::lock_guard hub(CNotificationHub::Lock());
            sink_.OnPacket(frame->packet());
            packets_.push_back(std::move(frame));
        }
        Tick();
        PumpEvents();
    }

    // The row labels as the side heading shows them.
    std::vector<std::string> ShownLabels() {
        CStatGrid& grid = *View().Grid();
        wxClientDC dc(grid.GetGridRowLabelWindow());
        dc.SetFont(grid.GetLabelFont());
        std::vector<std::string> shown;
        for (int row = 0; row < grid.GetNumberRows(); ++row) {
            // The label's margins and border, as it is drawn.
            shown.push_back(CUGCellType::FittedText(dc, grid.GetRowLabelValue(row),
                                                    grid.GetRowLabelSize() - 8,
                                                    kUgTextEllipsisMiddle)
                                .utf8_string());
        }
        return shown;
    }

    void Tick() {
        std::lock_guard hub(CNotificationHub::Lock());
        doc_->UpdateViewsOnTick();
    }

    void Apply(const char* module, const std::vector<std::pair<int, int>>& cols) {
        WriteStatSettings(sink_, module, cols);
        doc_->OnSettingsApplied(kStatSettingsSection);
        PumpEvents();
    }

    Addresses addresses_;
    std::vector<std::unique_ptr<Frame>> packets_;
    CStatSink sink_;
    CPacketStatDoc* doc_ = nullptr;
    wxWeakRef<wxDocument> docAlive_;
    std::vector<CPacketStatFrame*> frames_;
};

TEST_F(StatWindow, WithoutModuleNothingIsCountedUntilSettingsNameOne) {
    Open(nullptr, {{0, kTotalPackets}});
    EXPECT_EQ(doc_->Collector(), nullptr);
    EXPECT_EQ(Source(), nullptr) << "the view stays empty";
    EXPECT_EQ(View().Grid()->GetNumberRows(), 0);
    EXPECT_EQ(doc_->GetTickSource(), 2);
    Count(2);  // the sink counts into nothing

    Apply("L2AddrStat", {{0, kTotalPackets}});
    ASSERT_NE(doc_->Collector(), nullptr);
    EXPECT_EQ(doc_->GetTitle(), "LAN Traffic per System") << "the Easy Statistics name";
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->GetNumRows(), 0) << "packets before the module are not counted";
    Count(1);
    EXPECT_EQ(Source()->GetNumRows(), 2);
    EXPECT_EQ(View().Grid()->GetNumberRows(), Source()->GetNumRows());
}

// The template hands the sink over and its view opens a statistics frame;
// closing that frame closes the document and disconnects the sink.
TEST(StatTemplate, OpensAFrameOverTheSinksModuleAndClosesWithIt) {
    CStatSink sink;
    WriteStatSettings(sink, "L2AddrStat", {{0, kTotalPackets}});
    wxDocument* opened = TestApp().statTemplate->OpenDocumentFileWithSink(&sink, "", true);
    auto* doc = dynamic_cast<CPacketStatDoc*>(opened);
    ASSERT_NE(doc, nullptr);
    wxWeakRef<wxDocument> alive(doc);
    PumpEvents();
    EXPECT_EQ(doc->GetTitle(), "LAN Traffic per System");
    EXPECT_EQ(doc->GetFirstView()->GetFrame()->GetLabel(), doc->GetTitle()) << "the window too";
    EXPECT_EQ(sink.Collector(), doc->Collector());
    ASSERT_EQ(doc->StatViews().size(), 1u);
    CPacketStatView* view = doc->StatViews()[0];
    ASSERT_NE(view->Grid(), nullptr);
    ASSERT_NE(view->DataSource(), nullptr);
    auto* frame = dynamic_cast<CPacketStatFrame*>(view->GetFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetStatView(), view);
    frame->Close(true);
    PumpEvents();
    EXPECT_FALSE(alive);
    EXPECT_EQ(sink.Collector(), nullptr);
}

// A failed open hands the sink back: the sink must not keep counting into
// the collector of a document that is about to go.
// Stop counts what the capture threads handed over since the last tick and
// closes the open interval: the totals hold everything collected.
TEST_F(StatWindow, StopCountsTheLastBatchAndTheOpenInterval) {
    Open("L2AddrStat", {{0, kTotalPackets}});
    auto frame = std::make_unique<Frame>(60);
    frame->L2(addresses_.New(), addresses_.New()).L3(addresses_.New(), addresses_.New());
    {
        std::lock_guard hub(CNotificationHub::Lock());
        for (int i = 0; i < 3; ++i) sink_.OnPacket(frame->packet());
    }
    packets_.push_back(std::move(frame));
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->GetNumRows(), 0) << "counted in batches on the tick";
    doc_->OnCollectStopped();  // Stop, once the sink has left its sources
    ASSERT_EQ(Source()->GetNumRows(), 2);
    for (long row = 0; row < 2; ++row) {
        CUGCell cell;
        std::string text;
        ASSERT_EQ(Source()->GetCell(0, row, &cell), kUgSuccess);
        cell.GetValueText(text);
        EXPECT_EQ(text, "3") << "row " << row;
    }
}

TEST_F(StatWindow, HandingTheSinkBackDisconnectsIt) {
    Open("L2AddrStat", {{0, kTotalPackets}});
    ASSERT_EQ(sink_.Collector(), doc_->Collector());
    doc_->SetPacketSink(nullptr);
    EXPECT_EQ(sink_.Collector(), nullptr);
    EXPECT_EQ(doc_->Collector(), nullptr);
    EXPECT_EQ(Source(), nullptr);
}

TEST_F(StatWindow, UnknownModuleLeavesTheFrameworkTitle) {
    Open("NoSuchStat", {{0, kTotalPackets}});
    EXPECT_EQ(doc_->Collector(), nullptr);
    EXPECT_EQ(Source(), nullptr);
    EXPECT_NE(doc_->GetTitle(), "");
}

TEST_F(StatWindow, SameModuleOtherColumnsKeepsCountsAndDropsTheSort) {
    Open("L2AddrStat", {{0, kTotalPackets}});
    Count(3, 2);
    CStatCollectorBase* collector = doc_->Collector();
    const long rows = Source()->GetNumRows();
    ASSERT_EQ(rows, 6);
    View().Grid()->OnHeadingClicked(0);
    EXPECT_EQ(Source()->SortColumn(), 0);

    Apply("L2AddrStat", {{0, kTotalPackets}, {1, 35}, {2, 36}});
    EXPECT_EQ(doc_->Collector(), collector) << "the collector stays";
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->GetNumRows(), rows);
    EXPECT_EQ(Source()->GetColumnCount(), 3);
    EXPECT_EQ(View().Grid()->GetNumberCols(), 3);
    EXPECT_EQ(Source()->SortColumn(), -1) << "the rows lose their sort";
    Count(1);
    EXPECT_EQ(Source()->GetNumRows(), rows + 2) << "counting goes on";
}

TEST_F(StatWindow, AnotherModuleReplacesTheCollector) {
    Open("L2AddrStat", {{0, kTotalPackets}}, 2);
    Count(2);
    ASSERT_EQ(Source(0)->GetNumRows(), 4);
    // With Easy Statistics off the new module goes by its long name.
    TestApp().easyStatistics = false;
    Apply("L3AddrStat", {{0, kTotalPackets}});
    TestApp().easyStatistics = true;
    ASSERT_NE(doc_->Collector(), nullptr);
    EXPECT_EQ(doc_->ModuleKey(), "L3AddrStat");
    EXPECT_EQ(doc_->GetTitle(), "L3 Address Statistics");
    for (size_t v = 0; v < 2; ++v) {
        ASSERT_NE(Source(v), nullptr);
        EXPECT_EQ(Source(v)->Collector(), doc_->Collector());
        EXPECT_EQ(Source(v)->GetNumRows(), 0) << "all rows disappear";
    }
    Count(1);
    EXPECT_EQ(Source(1)->GetNumRows(), 2) << "counting starts again";
}

TEST_F(StatWindow, EmptyBufferAsksOnlyWithEntriesAndResetsOnYes) {
    Open("L2AddrStat", {{0, kTotalPackets}});
    std::vector<std::string> asked;
    int answer = wxNO;
    DocPromptOverride prompt([&](const std::string& text, long) {
        asked.push_back(text);
        return answer;
    });
    CStatCollectorBase* collector = doc_->Collector();
    doc_->OnEmptyBuffer();
    EXPECT_TRUE(asked.empty()) << "no entries: nothing asked";
    EXPECT_EQ(doc_->Collector(), collector);

    Count(2);
    doc_->OnEmptyBuffer();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Do you really want to reset the statistics?");
    EXPECT_EQ(doc_->Collector(), collector) << "No changes nothing";
    EXPECT_EQ(Source()->GetNumRows(), 4);

    answer = wxYES;
    SendCommand(frames_[0], doccmd::kEmptyBuffer);
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_NE(doc_->Collector(), nullptr);
    EXPECT_NE(doc_->Collector(), collector);
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->GetNumRows(), 0);
    Count(1);
    EXPECT_EQ(Source()->GetNumRows(), 2);
}

// The sort arrow a column heading of the grid shows: the arrow type's
// direction, 0 for a heading without arrow.
int HeadingArrow(CStatGrid& grid, int col) {
    CUGCell cell;
    grid.GetCell(col, -1, &cell);
    if (grid.SortArrowIndex() <= 0 || cell.GetCellType() != grid.SortArrowIndex()) return 0;
    return cell.GetCellTypeEx();
}

TEST_F(StatWindow, TwoViewsSortOnTheirOwnAndShowTheirArrows) {
    Open("L2AddrStat", {{0, kTotalPackets}, {1, 35}}, 2);
    Count(3);
    CStatGrid& first = *View(0).Grid();
    CStatGrid& second = *View(1).Grid();
    EXPECT_EQ(HeadingArrow(first, 0), 0);
    first.OnHeadingClicked(0);
    EXPECT_EQ(Source(0)->SortColumn(), 0);
    EXPECT_EQ(Source(1)->SortColumn(), -1);
    second.OnHeadingClicked(1);
    EXPECT_EQ(Source(0)->SortColumn(), 0);
    EXPECT_EQ(Source(1)->SortColumn(), 1);
    EXPECT_NE(Source(0), Source(1));

    // "Total Packets" first sorts descending, a second click ascending; only
    // the sort column of each grid has an arrow.
    EXPECT_EQ(HeadingArrow(first, 0), CUGSortArrowType::kDescending);
    EXPECT_EQ(HeadingArrow(first, 1), 0);
    EXPECT_EQ(HeadingArrow(second, 0), 0);
    EXPECT_NE(HeadingArrow(second, 1), 0);
    first.OnHeadingClicked(0);
    EXPECT_EQ(HeadingArrow(first, 0), CUGSortArrowType::kAscending);
    // New columns forget the sort, and so does the heading.
    Apply("L2AddrStat", {{0, 35}, {1, kTotalPackets}});
    EXPECT_EQ(HeadingArrow(*View(0).Grid(), 0), 0);
    EXPECT_EQ(HeadingArrow(*View(0).Grid(), 1), 0);
}

// Columns at the width the settings page gives them: a sorted heading shows
// its whole name beside the arrow, however long the name.
TEST_F(StatWindow, SortedHeadingsAtTheirDefaultWidthShowTheirWholeName) {
    const StatTypeEntry* type = FindStatType("L2AddrStat");
    ASSERT_NE(type, nullptr);
    std::vector<const StatColumnDef*> defs;
    for (int id : {kTotalPackets, 40 /* Max. Total Packets/s */, 0 /* Address (User) */}) {
        defs.push_back(FindStatColumn(type->columnTable, id));
        ASSERT_NE(defs.back(), nullptr) << id;
    }
    omDir settings;
    ASSERT_TRUE(settings.Reset());
    omDir section = settings.GetOrCreateSubDir(kStatSettingsSection);
    ASSERT_TRUE(section.SetString(kStatModuleKey, "L2AddrStat"));
    omDir cols = section.GetOrCreateSubDir(kStatColumnsKey);
    for (size_t i = 0; i < defs.size(); ++i) {
        ASSERT_TRUE(cols.SetIndexedValue(static_cast<int32_t>(i),
                                         new omDirStatColumnEntry(NewStatColumnEntry(*defs[i]))));
    }
    sink_.SetSettings(settings);
    omDir& tree = *TestApp().GetSettingsTree();
    tree.RemoveSubDir(kColumnWidthDirName);
    OpenDocument();
    Count(2);
    CStatGrid& grid = *View().Grid();
    wxClientDC dc(grid.GetGridColLabelWindow());
    dc.SetFont(grid.GetLabelFont());
    for (int col = 0; col < static_cast<int>(defs.size()); ++col) {
        SCOPED_TRACE(defs[col]->name);
        grid.OnHeadingClicked(col);
        ASSERT_NE(HeadingArrow(grid, col), 0);
        EXPECT_GE(grid.GetColWidth(col), static_cast<int>(defs[col]->width));
        // The heading's inner rectangle (inside its 2-pixel border) and the
        // room the arrow leaves the text in it, as the heading is drawn.
        const wxRect inner = wxRect(0, 0, grid.GetColWidth(col), grid.GetColLabelSize()).Deflate(2);
        const int textRoom = CUGSortArrowType::ArrowRect(inner).x - 2 - inner.x;
        EXPECT_GE(textRoom, dc.GetTextExtent(defs[col]->name).x);
    }
}

TEST_F(StatWindow, HelpOnFrameAndGridOpensTheStatisticsTopic) {
    Open("L2AddrStat", {{0, kTotalPackets}});
    CPacketStatFrame* frame = frames_[0];
    EXPECT_EQ(frame->GetHelpContext(), 0x60001u);
    std::vector<uint32_t>& asked = TestApp().help.contexts;
    asked.clear();
    wxHelpEvent frameHelp(wxEVT_HELP, frame->GetId());
    frameHelp.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(frameHelp);
    CStatGrid& grid = *View().Grid();
    wxHelpEvent gridHelp(wxEVT_HELP, grid.GetId());
    gridHelp.SetEventObject(&grid);
    grid.GetEventHandler()->ProcessEvent(gridHelp);
    int key = WXK_F1;
    grid.OnKeyDown(&key, false);
    EXPECT_EQ(key, 0) << "F1 is used";
    EXPECT_EQ(asked, (std::vector<uint32_t>{0x60001, 0x60001, 0x60001}));
}

TEST_F(StatWindow, ColumnsStopAtTheFirstMissingKey) {
    Open("L2AddrStat", {{0, kTotalPackets}, {1, 35}, {3, 36}});
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->GetColumnCount(), 2);
    EXPECT_EQ(View().Grid()->GetNumberCols(), 2);
    EXPECT_EQ(Source()->GetColumnId(0), kTotalPackets);
    EXPECT_EQ(Source()->GetColumnId(1), 35);
}

TEST_F(StatWindow, ColumnWidthsAreSharedPerDataSourceKind) {
    omDir& tree = *TestApp().GetSettingsTree();
    tree.RemoveSubDir(kColumnWidthDirName);
    Open("L2AddrStat", {{0, kTotalPackets}, {1, 35}}, 2);
    EXPECT_EQ(View(0).Grid()->GetColWidth(0), 90) << "the setting's width without a stored one";
    EXPECT_STREQ(View(0).Grid()->GetGridName(), "dsStatD");
    EXPECT_EQ(View(0).Grid()->GetColumnKey(1), 35);

    int width = 150;
    View(0).Grid()->OnColSized(1, &width);
    omDir stored = tree.GetSubDir(kColumnWidthDirName).GetSubDir("dsStatD");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.GetIndexedInt(35, 0), 150);
    // Another window of the same kind takes the stored width when it lays
    // out its columns again.
    Apply("L2AddrStat", {{0, kTotalPackets}, {1, 35}});
    EXPECT_EQ(View(1).Grid()->GetColWidth(1), 150);
    EXPECT_EQ(View(1).Grid()->GetColWidth(0), 90);
}

// Address columns widen to the whole addresses that come and the row labels
// of pairs show whole addresses at the statistics font; a width the user
// gave an address column stays.
TEST_F(StatWindow, AddressesFitTheirColumnsAndPairsTheSideHeading) {
    TestApp().mainFrame->SetSize(1280, 800);
    omDir& tree = *TestApp().GetSettingsTree();
    tree.RemoveSubDir(kColumnWidthDirName);
    Open("L3betwL3Stat", {{0, 71}, {1, kTotalPackets}});  // 71: Address A (User)
    CStatGrid& grid = *View().Grid();
    const std::string longest = "2001:db8:1234:5678:9abc:def0:1234:5678";
    CountNamedPairs({{longest, "10.0.0.1"}, {"255.255.255.255", "255.255.255.255"}});
    wxClientDC dc(grid.GetGridWindow());
    dc.SetFont(grid.GetDefaultCellFont());
    // The column widens to the addresses that came, once the new window has its size.
    const int address = dc.GetTextExtent(longest).x;
    EXPECT_TRUE(WaitFor([&] { return grid.GetColWidth(0) > address; })) << grid.GetColWidth(0);
    EXPECT_EQ(grid.GetColWidth(1), 90);
    dc.SetFont(grid.GetLabelFont());
    const int pair = dc.GetTextExtent("255.255.255.255 <-> 255.255.255.255").x;
    EXPECT_TRUE(WaitFor([&] { return grid.GetRowLabelSize() > pair; })) << grid.GetRowLabelSize();

    int width = 70;
    grid.OnColSized(0, &width);
    Apply("L3betwL3Stat", {{0, 71}, {1, kTotalPackets}});
    EXPECT_EQ(View().Grid()->GetColWidth(0), 70);
}

// The side heading widens to the widest row label, up to a share of the
// window: pairs that differ only in their last address read differently; a
// label longer than that share is shortened in its vendor names, never in
// the address parts that tell the rows apart; the user may drag the heading
// wider, and it stays so.
TEST_F(StatWindow, PairLabelsWidenTheSideHeadingAndNeverReadTheSame) {
    TestApp().mainFrame->SetSize(1280, 800);
    Open("L3betwL3Stat", {{0, kTotalPackets}});
    CStatGrid& grid = *View().Grid();
    const std::vector<std::pair<std::string, std::string>> near = {
        {"131.151.32.21", "131.151.1.59"},
        {"131.151.32.21", "131.151.1.70"},
        {"131.151.32.21", "131.151.1.60"},
        {"FDFD:5C41:712D:D0DD:A0B0:20DD:22FF:FEAC", "FDFD:5C41:712D:D0DD:A0B0:20DD:22FF:FEAD"},
    };
    CountNamedPairs(near);
    ASSERT_EQ(grid.GetNumberRows(), 4);
    // Shown whole once the window has its size and the texts are fitted to it.
    const auto whole = [&grid] {
        std::vector<std::string> labels;
        for (int row = 0; row < grid.GetNumberRows(); ++row) {
            labels.push_back(grid.GetRowLabelValue(row).utf8_string());
        }
        return labels;
    };
    EXPECT_TRUE(WaitFor([&] { return ShownLabels() == whole(); }))
        << ::testing::PrintToString(ShownLabels());
    std::vector<std::string> shown;

    const std::string vendor = "Function ATI (Huizhou) Telecommunication";
    CountNamedPairs({{vendor + "-010345", vendor + "-010346"},
                     {vendor + "-010345", vendor + "-010347"},
                     {vendor + " MC-010345", vendor + "-010346"}});
    ASSERT_EQ(grid.GetNumberRows(), 7);
    const int share = grid.GetClientSize().x * 2 / 3;
    EXPECT_LE(grid.GetRowLabelSize(), std::max(share, CStatGrid::kSideHeadingWidth));
    shown = ShownLabels();
    std::vector<std::string> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << ::testing::PrintToString(shown);
    for (const std::string& label : shown) {
        if (label.find("0103") == std::string::npos) continue;
        EXPECT_NE(label.find("-010345 <-> "), std::string::npos) << label;
    }

    // A drag on the heading's edge widens it; new rows leave it so.
    wxWindow* labels = grid.GetGridRowLabelWindow();
    const auto mouse = [labels](wxEventType type, int x, bool down) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = 4;
        event.m_leftDown = down;
        event.SetEventObject(labels);
        labels->GetEventHandler()->ProcessEvent(event);
    };
    const int before = grid.GetRowLabelSize();
    mouse(wxEVT_LEFT_DOWN, before - 1, true);
    mouse(wxEVT_MOTION, before + 200, true);
    mouse(wxEVT_LEFT_UP, before + 200, false);
    EXPECT_EQ(grid.GetRowLabelSize(), before + 200);
    CountNamedPairs({{"10.0.0.1", "10.0.0.2"}});
    EXPECT_EQ(grid.GetRowLabelSize(), before + 200);
    SaveScreenshot(frames_[0], "statistics_pairs.png");
}

// A protocol column widens to the names it shows, unless the user sized it.
TEST_F(StatWindow, ProtocolColumnFitsItsNames) {
    omDir& tree = *TestApp().GetSettingsTree();
    tree.RemoveSubDir(kColumnWidthDirName);
    const std::vector<std::pair<int, int>> columns = {{0, 51}, {1, kTotalPackets}};  // 51: Protocol
    Open("L3DetlProtStat", columns);
    CStatGrid& grid = *View().Grid();
    EXPECT_EQ(grid.GetColWidth(0), 90);
    omDecodeDataElem protocol{"Kerberos - Authentication Server Request",
                              "Kerberos - Authentication Server Request"};
    Frame frame;
    frame.info().network = &protocol;
    {
        std::lock_guard hub(CNotificationHub::Lock());
        sink_.OnPacket(frame.packet());
    }
    Tick();
    PumpEvents();
    ASSERT_EQ(grid.GetNumberRows(), 1);
    wxClientDC dc(grid.GetGridWindow());
    dc.SetFont(grid.GetDefaultCellFont());
    const int nameWidth = dc.GetTextExtent(protocol.description).x;
    EXPECT_TRUE(WaitFor([&] { return grid.GetColWidth(0) > nameWidth; }))
        << grid.GetColWidth(0) << " for " << nameWidth;

    // Rows that come on the tick thread widen it too.
    omDecodeDataElem longer{"ICMPv6 - Multicast Listener Report Message Version 2",
                            "ICMPv6 - Multicast Listener Report Message Version 2"};
    Frame second;
    second.info().network = &longer;
    {
        std::lock_guard hub(CNotificationHub::Lock());
        sink_.OnPacket(second.packet());
    }
    std::thread([this] { Tick(); }).join();
    const int longerWidth = dc.GetTextExtent(longer.description).x;
    EXPECT_TRUE(WaitFor([&] { return grid.GetColWidth(0) > longerWidth; }))
        << grid.GetColWidth(0) << " for " << longerWidth;
    EXPECT_EQ(grid.GetNumberRows(), 2);

    int width = 70;
    grid.OnColSized(0, &width);
    grid.SetColWidth(0, width);
    Tick();
    PumpEvents();
    EXPECT_EQ(grid.GetColWidth(0), 70) << "the user's width stays";
    Apply("L3DetlProtStat", columns);
    EXPECT_EQ(View().Grid()->GetColWidth(0), 70);
}

TEST_F(StatWindow, ClosingOneOfTwoViewsKeepsCounting) {
    Open("L2AddrStat", {{0, kTotalPackets}}, 2);
    Count(1);
    frames_[0]->Close(true);
    frames_.erase(frames_.begin());
    PumpEvents();
    ASSERT_TRUE(docAlive_);
    EXPECT_EQ(doc_->StatViews().size(), 1u);
    ASSERT_NE(doc_->Collector(), nullptr);
    Count(1);
    EXPECT_EQ(Source()->GetNumRows(), 4);
}

// A capture thread counts and ticks under the hub lock while the UI thread
// replaces the module and rebuilds the columns again and again: no packet or
// tick reaches a collector or data source that is being freed (ASan), and
// the lock order holds (no hang).
TEST_F(StatWindow, SettingsChangesWhileCountingReachOnlyLiveCollectors) {
    Open("L2AddrStat", {{0, kTotalPackets}}, 2);
    Frame frame;
    frame.L2(addresses_.New(), addresses_.New());
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        for (int i = 0; !stop.load(); ++i) {
            std::lock_guard hub(CNotificationHub::Lock());
            sink_.OnPacket(frame.packet());
            if (i % 16 == 0) doc_->UpdateViewsOnTick();
        }
    });
    for (int i = 0; i < 60; ++i) {
        Apply(i % 3 == 0 ? "L2betwL2Stat" : "L2AddrStat",
              {{0, kTotalPackets}, {1, i % 2 ? 35 : 36}});
    }
    stop = true;
    capture.join();
    ASSERT_NE(Source(1), nullptr);
    const long rows = Source(1)->GetNumRows();
    Count(1);
    // Frames still waiting in the collector's batch are counted by this tick too.
    EXPECT_GE(Source(1)->GetNumRows(), rows + 2) << "the last collector counts";
}

TEST_F(StatWindow, FontHintGivesEveryGridTheStatisticsFont) {
    Open("L2AddrStat", {{0, kTotalPackets}}, 2);
    const int points = CStatGrid::StatisticsFont().GetPointSize() == 13 ? 14 : 13;
    ASSERT_TRUE(CStatGrid::SetStatisticsFont("Sans", points, false));
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kStatisticsFontChanged, nullptr);
    for (size_t v = 0; v < 2; ++v) {
        EXPECT_EQ(View(v).Grid()->GetDefaultCellFont().GetPointSize(), points);
        EXPECT_EQ(View(v).Grid()->GetDefaultRowSize(), CStatGrid::StatisticsFont().GetRowHeight());
    }
}

TEST_F(StatWindow, ReplayedCaptureShowsSortedRows) {
    Open("L3AddrStat", {{0, kTotalPackets}, {1, 35}, {2, 36}});
    StatsTestApp& app = TestApp();
    const uint32_t bit = app.registry.AllocateSinkBit();
    ASSERT_NE(bit, 0u);
    app.registry.ActivateBits(bit);
    sink_.SetFilterBit(bit);

    std::string error;
    auto file = platform::ReplayFile::Load(SharedCapture("bgp-4byte-asn.pcap"), &error);
    ASSERT_TRUE(file) << error;
    auto adapter = platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
    ASSERT_TRUE(adapter) << error;
    ReplayRoad road(app.registry, *app.linkFinder, app.time.Scale());
    double seconds = 0;
    ASSERT_TRUE(road.Run(std::move(adapter), sink_, &seconds, &error)) << error;
    Tick();
    PumpEvents();
    ASSERT_NE(Source(), nullptr);
    const long rows = Source()->GetNumRows();
    EXPECT_GT(rows, 1);
    EXPECT_EQ(View().Grid()->GetNumberRows(), rows);

    // Sorted by "Total Packets" descending (its first click), the first row
    // has the most packets.
    View().Grid()->OnHeadingClicked(0);
    Tick();
    PumpEvents();
    EXPECT_EQ(Source()->SortColumn(), 0);
    std::vector<std::string> texts;
    for (long row = 0; row < std::min<long>(rows, 2); ++row) {
        CUGCell cell;
        std::string text;
        ASSERT_EQ(Source()->GetCell(0, row, &cell), kUgSuccess);
        cell.GetValueText(text);
        std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
        ASSERT_FALSE(text.empty());
        texts.push_back(text);
        const std::string label = Source()->GetRowLabel(row);
        EXPECT_FALSE(label.empty());
        EXPECT_EQ(View().Grid()->GetRowLabelValue(static_cast<int>(row)).utf8_string(), label)
            << "the side heading shows the row label";
    }
    ASSERT_EQ(texts.size(), 2u);
    const bool descending = Source()->SortDirection() == CStatDataSrc::kSortDescending;
    EXPECT_EQ(std::stoull(texts[0]) >= std::stoull(texts[1]), descending)
        << texts[0] << " " << texts[1];
    EXPECT_EQ(HeadingArrow(*View().Grid(), 0), Source()->SortDirection());
    SaveScreenshot(frames_[0], "statistics_window.png");
}

}  // namespace
