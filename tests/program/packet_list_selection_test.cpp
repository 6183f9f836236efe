// What a packet-list window shows selected is what its panes show and what
// Save Selected saves, after view filters that hide rows and let them back,
// keys typed at the list's ends, Ctrl+clicks, Escape, Empty Buffer, a change
// of the detail level and a ring that drops its oldest packets: each case
// takes its steps in a list of its own, then the highlighted rows, the
// panes and the rows a save of the selection writes are compared. The cases
// run on a 1280x800 and on a 1920x1080 screen.

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture/buffer_iterator.h"
#include "capture/capture_manager.h"
#include "capture/gui/dlg_select_packet_sources.h"
#include "capture/gui/doc_prompt.h"
#include "capture/packet_source.h"
#include "decode/packet_decode_info.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/gui/packet_row_iterators.h"
#include "packetlist/gui/vexa_doc.h"
#include "platform/capture/replay_file.h"
#include "platform/packet_record_header.h"
#include "resources/command_ids.h"
#include "shell/gui/dlg_type_filter.h"
#include "tests/program/ring_drop_capture.h"
#include "tests/program/typed_keys.h"
#include "tests/program/user_steps.h"

namespace {

// 91 frames: 12 ARP, the others IPv4 (BGP over TCP); frames 1 and 2 are
// ARP, frame 3 IPv4.
std::string Capture() { return std::string(VEXA_CAPTURES_DIR) + "/bgp-4byte-asn.pcap"; }

constexpr long kLastRow = -1;
const std::vector<std::string> kEveryProtocol = {"*"};
// The protocols of an ARP frame: the adapter's medium, its frame and ARP.
const std::vector<std::string> kArpRows = {"Ethernet", "Ethernet II", "ARP"};

// A step of the user's: a click on a row (kLastRow: the last), a Ctrl+click
// with the mouse, a view filter that passes the protocols named ({"*"}:
// every one; none: none), a key typed into the list, a detail level chosen
// in the menu, or Edit > Empty Buffer answered Yes.
struct Step {
    enum Kind { kClick, kCtrlClick, kFilter, kKey, kLevel, kEmptyBuffer } kind = kClick;
    long row = 0;
    std::vector<std::string> protocols;
    KeyChord keys;
    int level = 0;
};

Step Click(long row) {
    Step step;
    step.kind = Step::kClick;
    step.row = row;
    return step;
}
Step CtrlClick(long row) {
    Step step;
    step.kind = Step::kCtrlClick;
    step.row = row;
    return step;
}
Step EmptyBuffer() {
    Step step;
    step.kind = Step::kEmptyBuffer;
    return step;
}
Step Filter(std::vector<std::string> protocols) {
    Step step;
    step.kind = Step::kFilter;
    step.protocols = std::move(protocols);
    return step;
}
Step Keys(KeyChord keys) {
    Step step;
    step.kind = Step::kKey;
    step.keys = std::move(keys);
    return step;
}
Step Level(int level) {
    Step step;
    step.kind = Step::kLevel;
    step.level = level;
    return step;
}

// View > View Filter, the Protocol Type Filter page: Check all, or Uncheck
// all and then a click on the box of each protocol named; OK.
void SetProtocolFilter(CPacketListFrame& frame, const std::vector<std::string>& protocols) {
    WhenModal<omSettingsDlg>([protocols](omSettingsDlg& dialog) {
        auto* page = dynamic_cast<CDlgTypeFilter*>(ShowSettingsPage(dialog, CDlgTypeFilter::kKey));
        if (!page) {
            ADD_FAILURE() << "no protocol page";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        const bool every = protocols == kEveryProtocol;
        PressButton(dialog, every ? CDlgTypeFilter::kCheckAllId : CDlgTypeFilter::kUncheckAllId);
        wxListCtrl* list = page->GetList();
        for (const std::string& name : every ? std::vector<std::string>{} : protocols) {
            long found = -1;
            for (long item = 0; item < list->GetItemCount() && found < 0; ++item) {
                if (list->GetItemText(item, 0).utf8_string() == name) found = item;
            }
            if (found < 0) ADD_FAILURE() << "no protocol " << name;
            if (found >= 0) list->CheckItem(found, true);
        }
        PressButton(dialog, wxID_OK);
    });
    SendCommand(&frame, plcmd::kViewFilter);
    PumpEvents();
}

// Keys (by their X names) typed on the keyboard into the list, which has the
// focus; back once the list has read a release.
void TypeKeys(CPacketGrid& grid, const KeyChord& keys) {
    int released = 0;
    const auto count = [&released](wxKeyEvent& event) {
        ++released;
        event.Skip();
    };
    grid.GetGridWindow()->SetFocus();
    grid.GetGridWindow()->Bind(wxEVT_KEY_UP, count);
    ASSERT_TRUE(TypeAhead(*TestApp().GetMainFrame(), {keys}));
    EXPECT_TRUE(WaitFor([&] { return released > 0; })) << keys.back() << " was not typed";
    grid.GetGridWindow()->Unbind(wxEVT_KEY_UP, count);
}

// The mouse pressed on a row's first cell with Ctrl held, as a hand does.
void ClickWithCtrl(CPacketGrid& grid, long row) {
    grid.MakeCellVisible(static_cast<int>(row), 0);
    PumpEvents();
    const wxRect cell = grid.CellToRect(static_cast<int>(row), 0);
    const wxPoint middle = grid.CalcScrolledPosition(cell.GetPosition()) +
                           wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2);
    wxUIActionSimulator hand;
    hand.MouseMove(grid.GetGridWindow()->ClientToScreen(middle));
    // A click soon after one at the same place would be a double click.
    wxMilliSleep(std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), 0) + 50);
    PumpEvents();
    hand.KeyDown(WXK_CONTROL);
    hand.MouseClick();
    hand.KeyUp(WXK_CONTROL);
    PumpEvents();
}

void Take(CPacketListFrame& frame, const Step& step) {
    CPacketGrid& grid = *frame.ListView()->Grid();
    switch (step.kind) {
        case Step::kClick: {
            const long row = step.row == kLastRow ? grid.GetNumberRows() - 1 : step.row;
            EXPECT_TRUE(SelectAndWaitForPanes(frame, row)) << "row " << row;
            break;
        }
        case Step::kCtrlClick:
            ClickWithCtrl(grid, step.row);
            break;
        case Step::kEmptyBuffer: {
            DocPromptOverride yes([](const std::string&, long) { return wxYES; });
            SendCommand(&frame, doccmd::kEmptyBuffer);
            break;
        }
        case Step::kFilter:
            SetProtocolFilter(frame, step.protocols);
            break;
        case Step::kKey:
            TypeKeys(grid, step.keys);
            break;
        case Step::kLevel:
            SendCommand(&frame, plcmd::kLevelMinimum + step.level);
            break;
    }
    PumpEvents();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Trimmed(std::vector<std::string> lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The frame number (from 1) of the capture whose bytes a record holds; 0
// when none.
size_t FrameNumberOf(const platform::ReplayFile& file, const uint8_t* record,
                     const CPacketDecodeInfo* info) {
    if (!record || !info || info->recordLength < kPacketRecordHeaderBytes) return 0;
    const uint32_t length = info->recordLength - kPacketRecordHeaderBytes;
    for (size_t i = 0; i < file.FrameCount(); ++i) {
        const platform::ReplayFile::Frame& frame = file.FrameAt(i);
        if (frame.length == length &&
            std::memcmp(file.Bytes(frame), record + kPacketRecordHeaderBytes, length) == 0) {
            return i + 1;
        }
    }
    return 0;
}

// The decoded text of a frame as vexa-dump prints it at a detail level: the
// first half of the lines after the frame's title (the hex lines follow).
std::vector<std::string> ToolText(size_t number, int level) {
    const std::vector<std::string> lines =
        Lines(RunTool(std::string(VEXA_DUMP_TOOL) + " --dump=" + std::to_string(level) +
                      " --frame " + std::to_string(number) + " '" + Capture() + "'"));
    if (lines.empty()) return {};
    const auto first = lines.begin() + 1;
    return Trimmed({first, first + static_cast<long>((lines.size() - 1) / 2)});
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    // The capture's frame shown in the panes; 0: none.
    size_t frame;
    // A list of the replayed adapter that has stopped collecting, in place
    // of the capture read from a file.
    bool live = false;
    // The frames highlighted, in selection order, when more than the one
    // shown.
    std::vector<size_t> highlighted = {};
};

// File > New Packet List, its packets in, then Capture > Stop.
CPacketListFrame* StoppedLiveList() {
    CPacketListFrame* frame = NewPacketList();
    if (!frame) return nullptr;
    const CCaptureManager& capture = TestApp().GetCaptureManager();
    const bool filled = WaitFor([&] {
        const long held = frame->Container().packetsHeld.load();
        return !capture.Sources().empty() && capture.Sources()[0]->HasEnded() && held > 3 &&
               frame->ListView()->Grid()->GetNumberRows() == held;
    });
    SendCommand(frame, doccmd::kStopCollect);
    PumpEvents();
    return filled ? frame : nullptr;
}

// The number of the capture's frame a stored record holds; 0: none.
using FrameOfRecord = std::function<size_t(const uint8_t* record, const CPacketDecodeInfo* info)>;

// The highlighted rows, the panes and Save Selected of a list after its
// steps: the highlighted rows and the rows Save Selected saves hold the
// frames `highlighted`, in that order, and the panes show `shownText` (empty:
// nothing), with Save Selected offered while a row is highlighted.
void ExpectAgreement(CPacketListFrame& frame, const FrameOfRecord& frameOf,
                     const std::vector<size_t>& highlighted, const std::string& shownText) {
    CBasePacketListView* view = frame.ListView();
    ASSERT_TRUE(WaitFor([&] { return !view->DataSource().Request().IsBusy(); }));
    wxTheApp->ProcessIdle();
    PumpEvents();
    std::vector<size_t> frames;
    for (const long row : CGridSelectedIterator::SelectedRows(*view->Grid())) {
        CPacketDecodeInfo* info = nullptr;
        const uint8_t* record = view->DataSource().GetRowPacket(row, &info);
        frames.push_back(frameOf(record, info));
    }
    EXPECT_EQ(frames, highlighted) << "highlighted";
    frames.clear();
    std::unique_ptr<CBufferIterator> rows(frame.CreateSelectedIterator());
    void* cookie = nullptr;
    while (const uint8_t* record = rows ? rows->Next(&cookie) : nullptr) {
        frames.push_back(frameOf(record, static_cast<CPacketDecodeInfo*>(cookie)));
    }
    EXPECT_EQ(frames, highlighted) << "saved by Save Selected";
    auto* doc = dynamic_cast<CVexaDoc*>(frame.GetDocument());
    ASSERT_NE(doc, nullptr);
    frame.SetSaveOptionsAllowed(*doc);
    EXPECT_EQ(doc->saveOptions.selectedAllowed, !highlighted.empty());
    const CRtfPane& text = *frame.DumpView()->Pane();
    const CRtfPane& hex = *frame.HexView()->Pane();
    if (shownText.empty()) {
        EXPECT_EQ(text.PlainText(), "");
        EXPECT_EQ(hex.PlainText(), "");
    } else {
        EXPECT_TRUE(WaitFor([&] { return hex.LineCount() == text.LineCount(); }));
        EXPECT_EQ(text.PlainText(), shownText);
    }
}

void ExpectHighlightPanesAndSaveSelectedAgree(const char* screen) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    ASSERT_EQ(wxDisplay(0u).GetGeometry().GetSize(), ScreenSize(screen));
    std::string error;
    const auto capture = platform::ReplayFile::Load(Capture(), &error);
    ASSERT_TRUE(capture) << error;
    const size_t frames = capture->FrameCount();
    const std::vector<Case> cases = {
        {"every row hidden, then every row back",
         {Click(3), Filter({}), Filter(kEveryProtocol)},
         0},
        {"every row of a live list hidden, then every row back",
         {Click(3), Filter({}), Filter(kEveryProtocol)},
         0,
         true},
        {"every row hidden with ARP alone, then the ARP rows back",
         {Click(3), Filter({"ARP"}), Filter(kArpRows)},
         0},
        {"a filter that keeps the shown packet keeps it selected", {Click(1), Filter(kArpRows)}, 2},
        {"Down on the last row keeps it", {Click(kLastRow), Keys({"Down"})}, frames},
        {"End after Down on the last row",
         {Click(kLastRow), Keys({"Down"}), Keys({"End"})},
         frames},
        {"Up on the first row keeps it", {Click(0), Keys({"Up"})}, 1},
        {"Down moves to the next row", {Click(0), Keys({"Down"})}, 2},
        {"a detail level change after the shown packet was hidden",
         {Click(2), Filter(kArpRows), Level(0)},
         0},
        {"a detail level change decodes the shown packet again", {Click(2), Level(0)}, 3},
        {"Ctrl+click adds a row and shows it", {Click(2), CtrlClick(5)}, 6, false, {3, 6}},
        {"Ctrl+click takes the shown row out: the row left highlighted is shown",
         {Click(2), CtrlClick(5), CtrlClick(5)},
         3},
        {"Ctrl+click takes the only highlighted row out", {Click(2), CtrlClick(2)}, 0},
        {"Escape keeps the highlighted row and the panes", {Click(2), Keys({"Escape"})}, 3},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPacketListFrame* frame =
            c.live ? StoppedLiveList()
                   : OpenSavedList(Capture(), "selection" + std::to_string(++made) + ".kpz");
        ASSERT_NE(frame, nullptr);
        if (!c.live) {
            ASSERT_EQ(frame->ListView()->Grid()->GetNumberRows(), static_cast<long>(frames));
        }
        SendCommand(frame, plcmd::kLevelAll);
        for (const Step& step : c.steps) Take(*frame, step);

        const auto frameOf = [&](const uint8_t* record, const CPacketDecodeInfo* info) {
            return FrameNumberOf(*capture, record, info);
        };
        std::vector<size_t> highlighted = c.highlighted;
        if (highlighted.empty() && c.frame != 0) highlighted = {c.frame};
        std::string shown;
        if (c.frame != 0) {
            ASSERT_TRUE(WaitFor([&] { return !frame->DumpView()->Pane()->PlainText().empty(); }));
            shown = frame->DumpView()->Pane()->PlainText();
            EXPECT_EQ(Trimmed(Lines(shown)), ToolText(c.frame, frame->DetailLevel()));
        }
        ExpectAgreement(*frame, frameOf, highlighted, shown);
        SaveScreenshot(TestApp().GetMainFrame(), "selection-" + std::string(screen) + "-" +
                                                     std::to_string(&c - cases.data()) + ".png");
        DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
        frame->Close(true);
        PumpEvents();
    }
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

}  // namespace

TEST(SmallScreenSelection, HighlightPanesAndSaveSelectedAgree) {
    ExpectHighlightPanesAndSaveSelectedAgree(kSmallScreen);
}

TEST(WideScreenSelection, HighlightPanesAndSaveSelectedAgree) {
    ExpectHighlightPanesAndSaveSelectedAgree(kWideScreen);
}

// A live list whose 1 MB ring holds fewer frames than the replay brings: the
// highlight and the panes stay with their packet while older rows go, and
// both go when the ring drops that packet.
TEST(RingDrops, HighlightFollowsItsPacketUntilTheRingDropsIt) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    wxDocument* doc = NewDocument(appcmd::kCmdFileNewPacketList, [](omSettingsDlg& dialog) {
        ASSERT_NE(ShowPacketSourcesPage(dialog), nullptr);
        auto* size =
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDlgSelectPacketSources::kBufferSizeId));
        ASSERT_NE(size, nullptr);
        size->SetValue("1");
    });
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CPacketListFrame*>(doc->GetFirstView()->GetFrame());
    ASSERT_NE(frame, nullptr);
    CBasePacketListView* view = frame->ListView();
    CPacketGrid& grid = *view->Grid();
    const FrameOfRecord frameOf = [](const uint8_t* record, const CPacketDecodeInfo* info) {
        return info ? ringdrops::FrameNumber(record, info->recordLength) : 0;
    };
    const auto frameAtRow = [&](long row) {
        CPacketDecodeInfo* info = nullptr;
        const uint8_t* record = view->DataSource().GetRowPacket(row, &info);
        return frameOf(record, info);
    };
    // Every row told to the grid, the last one holding frame `last`.
    const auto shownUpTo = [&](size_t last) {
        return WaitFor([&] {
            const long rows = grid.GetNumberRows();
            return rows > 0 && rows == frame->Container().packetsHeld.load() &&
                   frameAtRow(rows - 1) == last;
        });
    };
    constexpr size_t kFirstBurst = ringdrops::kBursts[0];
    constexpr size_t kTwoBursts = kFirstBurst + ringdrops::kBursts[1];
    ASSERT_TRUE(shownUpTo(kFirstBurst));
    ASSERT_EQ(frameAtRow(0), 1u) << "the first burst fits the ring";
    // A row near the first burst's end, well clear of the second's drops.
    constexpr size_t kChosen = kFirstBurst - 100;
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, static_cast<long>(kChosen - 1)));
    ASSERT_EQ(frameAtRow(grid.GetGridCursorRow()), kChosen);
    const std::string shown = frame->DumpView()->Pane()->PlainText();

    ASSERT_TRUE(shownUpTo(kTwoBursts));
    ASSERT_GT(frameAtRow(0), 1u) << "the second burst made the ring drop rows";
    ASSERT_LT(frameAtRow(0), kChosen);
    ExpectAgreement(*frame, frameOf, {kChosen}, shown);
    SaveScreenshot(TestApp().GetMainFrame(), "ring-drops-kept.png");

    ASSERT_TRUE(shownUpTo(kTwoBursts + ringdrops::kBursts[2]));
    ASSERT_GT(frameAtRow(0), kChosen) << "the third burst dropped the chosen packet";
    ExpectAgreement(*frame, frameOf, {}, "");
    SaveScreenshot(TestApp().GetMainFrame(), "ring-drops-gone.png");

    // Edit > Empty Buffer once the capture stopped: no row, no packet shown.
    SendCommand(frame, doccmd::kStopCollect);
    Take(*frame, Click(0));
    Take(*frame, EmptyBuffer());
    ExpectAgreement(*frame, frameOf, {}, "");

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
