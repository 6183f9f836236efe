// The Packet Sources window over replayed adapters: the source grid, the name
// edit, the colour pick, the reception messages and the counters, and the
// sink list with its documents and fill levels.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture/gui/dlg_select_packet_sources.h"
#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_view.h"
#include "capture/gui/packet_source_doc.h"
#include "capture/gui/packet_source_frame.h"
#include "capture/gui/packet_source_view.h"
#include "capture/packet_notification_sink.h"
#include "capture/packet_source.h"
#include "foundation/ui/gui/always_visible_splitter_wnd.h"
#include "foundation/ui/gui/colour_popup.h"
#include "foundation/ui/gui/combo_doc_frame.h"
#include "foundation/ui/gui/combo_doc_template.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/gui/size_control_bar.h"
#include "foundation/values/registry_key.h"
#include "resources/view_hints.h"
#include "tests/capture/gui/capture_gui_test_app.h"
#include "tests/shared_captures.h"

namespace {

// Tests the Packet Sources window with six replayed capture files as its adapters. For each test
// the fixture starts a capture on those files, builds an MDI frame, and opens the sources document
// through a combo template. It then sends the startup hint and widens the dock so every grid
// column fits. TearDown resets the replaced hooks, closes the window, stops the capture and clears
// the hints and documents the app recorded. The tests read grid cells directly, call the views'
// handlers themselves, swap in lambdas for the colour chooser and the sink settings runner, and
// wait on background threads with WaitFor.
const std::vector<std::string> kSixAdapters = {"dns_udp.pcap",          "dns_tcp.pcap",
                                               "dns-badvers.pcap",      "dhcp-mud.pcap",
                                               "arp-too-long-tha.pcap", "dns_udp_8053.pcap"};

std::string CellText(CGridCellStore& cells, int col, long row) {
    CUGCell cell;
    if (!cells.ReadCell(col, row, cell)) return "<none>";
    const char* text = cell.GetText();
    return text ? text : "";
}

// Ignores whether the read worked; an unread cell comes back as a default cell.
CUGCell Cell(CGridCellStore& cells, int col, long row) {
    CUGCell cell;
    cells.ReadCell(col, row, cell);
    return cell;
}

// Each live sink holds one bit of the registry's mask, so creating two sinks raises this count by
// 2 and closing one lowers it by 1.
int SinkBitsTaken() { return std::popcount(TestApp().registry.SinkBits()); }

// A sink whose fill level the test sets; no buffer behind it.
class FillSink : public CPacketSink {
  public:
    void OnPacket(CPacket*) override {}
    // A null pointer only asks whether the sink has a fill level. Otherwise the level is reported
    // only when it changed since the last report. For example, with fill 37 and reported -1, the
    // call stores 37, writes it out and returns true; a second call returns false until fill
    // changes.
    bool GetFillPercent(int* percent) override {
        if (!percent) return hasFill;
        if (fill == reported) return false;
        reported = fill;
        *percent = fill;
        return true;
    }
    // The kind follows hasFill, which lets one type make both a list row with a bar and a
    // statistics row without one.
    SinkDocumentKind GetDocumentKind() const override {
        return hasFill ? SinkDocumentKind::kLivePacketList : SinkDocumentKind::kStatistics;
    }
    // Each new FillSink copies this into hasFill when it is built, so the test sets it before each
    // CreateSinkByIndex call. Its value then carries over into later tests.
    static inline bool nextHasFill = true;
    bool hasFill = nextHasFill;
    int fill = 0;
    // Starts at -1 so that the first report goes out even at fill 0.
    int reported = -1;
};

CPacketSink* MakeFillSink() { return new FillSink; }

// Gives every new sink a buffer of 1 MB and all adapters.
bool AcceptSettings(CPacketSink&, const std::filesystem::path*, omDir* settings) {
    // Reset drops whatever the runner was given, so the sink ends up with only the buffer size;
    // returning true lets the sink creation go on.
    settings->Reset();
    settings->GetOrCreateSubDir(kSinkSourcesKey).SetInt(kSinkBufferSizeKey, 1);
    return true;
}

class PacketSourcesWindow : public testing::Test {
  protected:
    void SetUp() override {
        // An assertion failing in SetUp ends the test before its body runs.
        ASSERT_TRUE(SharedCapturesPresent());
        Open(kSixAdapters);
    }

    void Open(const std::vector<std::string>& files) {
        std::vector<std::string> paths;
        for (const std::string& f : files) paths.push_back(SharedCapture(f));
        // With no files no capture is started, and the window opens over whatever capture state
        // there is.
        if (!paths.empty()) {
            ASSERT_TRUE(TestApp().StartCapture(paths));
        }
        frame_ = new omMDIComboDocFrame();
        ASSERT_TRUE(frame_->Create(TestApp().docManager, nullptr, wxID_ANY, "vexa sources",
                                   wxPoint(0, 0), wxSize(1000, 600)));
        // The frame becomes the top window and is shown before the document window opens inside
        // it.
        wxTheApp->SetTopWindow(frame_);
        frame_->Show();
        OpenWindow();
    }

    void OpenWindow() {
        template_ = new omComboDocTemplate(
            TestApp().docManager, 104, CLASSINFO(CPacketSourceDoc), CLASSINFO(omSizeControlBar),
            CLASSINFO(CPacketSourceFrame), CLASSINFO(CPacketSourceView), 123,
            omSizeControlBar::kSharedBarId, 0);
        // An empty path makes the template create a new document rather than load one.
        doc_ = dynamic_cast<CPacketSourceDoc*>(template_->OpenDocumentFile(wxString()));
        ASSERT_NE(doc_, nullptr);
        // The app forwards hints to sourcesDoc, so it is set before the startup hint and cleared
        // before the template goes.
        TestApp().sourcesDoc = doc_;
        // The startup hint is what fills the source grid from the capture's sources.
        UpdateAllViewsWithHint(doc_, nullptr, viewhint::kStartupDone, nullptr);
        window_ = static_cast<CPacketSourceFrame*>(template_->GetBar()->GetChildFrame());
        sources_ = window_->GetSourceView();
        sinks_ = window_->GetSinkView();
        ASSERT_NE(sources_, nullptr);
        ASSERT_NE(sinks_, nullptr);
        // A dock wide enough for every column: the name column then shows
        // the names whole.
        wxAuiPaneInfo& pane = frame_->GetDockManager().GetPane(template_->GetBar());
        // The minimum size forces the layout to 900×400; it is then cleared so that later layouts
        // may shrink the pane again.
        pane.BestSize(900, 400).MinSize(900, 400);
        frame_->GetDockManager().Update();
        pane.MinSize(-1, -1);
        // The grid takes its new size only once events have been handled, hence the wait.
        ASSERT_TRUE(WaitFor([this] { return sources_->GetGrid()->GetClientSize().x > 800; }));
        PumpEvents();
    }

    void CloseWindow() {
        TestApp().sourcesDoc = nullptr;
        delete template_;
        template_ = nullptr;
        // Events are pumped so that the deferred destruction of the windows runs before the next
        // step.
        PumpEvents();
    }

    void TearDown() override {
        // The hooks go back to their defaults before anything else, so no later test calls lambdas
        // that capture this test's locals.
        CPacketSinkView::SetSettingsRunner(nullptr);
        CPacketSourceView::SetColourChooser(nullptr);
        if (template_) CloseWindow();
        if (frame_) frame_->Destroy();
        wxTheApp->SetTopWindow(nullptr);
        PumpEvents();
        TestApp().StopCapture();
        TestApp().broadcastHints.clear();
        TestApp().failDocumentOpen = false;
        TestApp().closeSinkOnFailure = false;
        // Documents made by OpenSinkDocument belong to the tests and are freed here.
        for (SinkTestDoc* doc : TestApp().openedDocs) delete doc;
        TestApp().openedDocs.clear();
    }

    CPacketSource& Source(size_t i) { return *TestApp().capture->Sources()[i]; }

    omMDIComboDocFrame* frame_ = nullptr;
    omComboDocTemplate* template_ = nullptr;
    CPacketSourceDoc* doc_ = nullptr;
    CPacketSourceFrame* window_ = nullptr;
    CPacketSourceView* sources_ = nullptr;
    CPacketSinkView* sinks_ = nullptr;
};

TEST_F(PacketSourcesWindow, StartupHintBuildsTwoRowsPerAdapterInPaletteColours) {
    ASSERT_EQ(doc_->SourceCount(), 6u);
    // The sink view is the document's last view.
    EXPECT_EQ(doc_->GetViews().GetLast()->GetData(), sinks_);
    CGridCellStore& cells = sources_->Cells();
    // Two rows per adapter: six sources give 12 rows.
    EXPECT_EQ(sources_->GetGrid()->GetNumberRows(), 12);
    // Every column keeps at least its default width and shows its texts whole.
    CGridCtrl* grid = sources_->GetGrid();
    // Texts are measured with the grid's own cell font, so the width check matches what is drawn.
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    for (int col = 0; col < CPacketSourceView::kColumns; ++col) {
        EXPECT_GE(grid->GetColSize(col), CPacketSourceView::kColumnWidths[col]) << col;
        for (long row = 0; row < grid->GetNumberRows(); ++row) {
            const wxString text = wxString::FromUTF8(CellText(cells, col, row));
            EXPECT_LT(dc.GetTextExtent(text).x, grid->GetColSize(col)) << col << ": " << text;
        }
    }
    EXPECT_EQ(CellText(cells, 0, -1), "Name\nAddress");
    EXPECT_EQ(CellText(cells, 4, -1), "Description (Registry)\nDescription (Device)");
    EXPECT_FALSE(sources_->GetNotice()->IsShown());

    const COLORREF palette[] = {0x000000, 0x8B0000, 0x00008B, 0x009300, 0x008B8B, 0x000000};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Source i owns rows 2i and 2i+1; for example, source 3 owns rows 6 and 7.
        const long first = static_cast<long>(2 * i);
        const CDeviceInfo& info = *Source(i).GetDeviceInfo();
        // Row headings number the sources from 1 on their first row; the second row's heading
        // stays empty.
        EXPECT_EQ(CellText(cells, -1, first), std::to_string(i + 1));
        EXPECT_EQ(CellText(cells, -1, first + 1), "");
        // Backgrounds alternate by source, not by row: both rows of source 1 (rows 2 and 3) get
        // the second colour.
        const COLORREF back = i % 2 ? 0xF0FFFF : 0xFFFFFF;
        EXPECT_EQ(Cell(cells, 0, first).GetBackColor(), back);
        EXPECT_EQ(Cell(cells, 4, first + 1).GetBackColor(), back);
        EXPECT_EQ(Cell(cells, 3, first).GetTextColor(), palette[i]);
        // The colour cell on the first row is an ellipsis cell, the one that opens the colour
        // popup.
        EXPECT_EQ(Cell(cells, 3, first).GetCellType(), sources_->GetGrid()->EllipsisIndex());
        EXPECT_EQ(CellText(cells, 3, first), "Text Color");
        EXPECT_EQ(info.textColor, palette[i]);
        EXPECT_EQ(Source(i).View(), sources_);

        EXPECT_EQ(CellText(cells, 0, first + 1), info.currentMacText);
        EXPECT_EQ(CellText(cells, 1, first), "0");
        EXPECT_EQ(Cell(cells, 1, first + 1).GetAlignment() & kUgAlignRight, kUgAlignRight);
        EXPECT_EQ(CellText(cells, 2, first), info.mediumName);
        EXPECT_EQ(CellText(cells, 2, first + 1), info.linkSpeedText);
        EXPECT_EQ(CellText(cells, 3, first + 1), std::to_string(info.largestFrame));
        EXPECT_EQ(CellText(cells, 4, first), info.adapterName);
        EXPECT_EQ(CellText(cells, 4, first + 1), info.description);
        // The name: the user name of the adapter's address, else the
        // adapter's own name (never its bare number when it has a name).
        const std::string name = info.macAddressInfo
                                     ? std::string(info.macAddressInfo->GetUserName().view())
                                     : std::string();
        ASSERT_FALSE(info.adapterName.empty());
        EXPECT_EQ(CellText(cells, 0, first), name.empty() ? info.adapterName : name);
    }

    // The sinks pane: only the "New..." button.
    EXPECT_EQ(sinks_->GetGrid()->GetNumberRows(), 1);
    EXPECT_EQ(CellText(sinks_->Cells(), 0, -1), "Title");
    EXPECT_EQ(CellText(sinks_->Cells(), 0, 0), "New...");
    EXPECT_EQ(Cell(sinks_->Cells(), 0, 0).GetCellType(), sinks_->GetGrid()->ButtonIndex());
}

TEST_F(PacketSourcesWindow, WindowWithoutCaptureSaysWhyAndWhatToDo) {
    // The window is closed first so that, reopened, it reads the failed capture's status.
    CloseWindow();
    EXPECT_FALSE(TestApp().StartWithoutStarter());
    ASSERT_EQ(TestApp().capture->Status(), CaptureManagerStatus::kNoCapturePrivilege);
    OpenWindow();
    // Even without sources there are two placeholder rows, with only the colour label filled.
    EXPECT_EQ(sources_->GetGrid()->GetNumberRows(), 2);
    EXPECT_EQ(CellText(sources_->Cells(), 3, 0), "Text Color");
    EXPECT_EQ(CellText(sources_->Cells(), 0, 0), "");
    ASSERT_TRUE(sources_->GetNotice()->IsShown());
    wxString notice = sources_->GetNotice()->GetLabel();
    notice.Replace("\n", " ");  // wrapped to the window's width
    EXPECT_NE(notice.Find("no capture privilege"), wxNOT_FOUND) << notice;
    EXPECT_NE(notice.Find("sudo install -D -o root -g root -m 0755"), wxNOT_FOUND) << notice;
    EXPECT_EQ(notice.Find("setcap"), wxNOT_FOUND)
        << "the privilege goes to the starter: " << notice;

    // Capture not started at all still says something.
    CloseWindow();
    // With the capture stopped instead of failed, the notice is still shown and is not empty.
    TestApp().StopCapture();
    OpenWindow();
    ASSERT_TRUE(sources_->GetNotice()->IsShown());
    EXPECT_FALSE(sources_->GetNotice()->GetLabel().empty());
}

// Replayed adapters have no hardware address: these tests give some of them
// an entry of the address book, as a live adapter gets at start-up.
void GiveMacAddress(CPacketSource& source, uint8_t last) {
    // Only the last byte differs, so each source gets its own entry, while the same byte always
    // finds the same entry again.
    const platform::MacAddress mac = {0x00, 0xA0, 0xC9, 0x12, 0x34, last};
    source.GetDeviceInfo()->macAddressInfo = TestApp().book.FindOrAddMacAddr(mac);
}

TEST_F(PacketSourcesWindow, OnlyTheFirstRowOfASourceWithAnAddressInColumnZeroIsEditable) {
    GiveMacAddress(Source(0), 0x50);
    GiveMacAddress(Source(5), 0x55);
    // Source 2 (rows 2 and 3) has no address to keep a name with.
    const struct {
        int col;
        long row;
        int allowed;
    } cases[] = {{0, 0, 1}, {0, 1, 0},  {1, 0, 0},  {3, 2, 0},
                 {0, 2, 0}, {0, 10, 1}, {0, 11, 0}, {0, 12, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(sources_->OnGridEditStart(c.col, c.row, nullptr), c.allowed)
            << c.col << "," << c.row;
    }
}

// F2, Insert and a double click start the name edit on a name that can be
// kept; on a replayed adapter's name they say why it cannot be changed.
TEST_F(PacketSourcesWindow, F2AndInsertStartTheNameEditOnlyOnANameCell) {
    GiveMacAddress(Source(2), 0x52);
    std::vector<std::string> told;
    // The prompt is replaced so its texts are collected instead of shown, each answered with OK.
    DocPromptOverride prompt([&told](const std::string& text, long) {
        told.push_back(text);
        return wxOK;
    });
    CGridCtrl* grid = sources_->GetGrid();
    for (int key : {int(WXK_F2), int(WXK_INSERT)}) {
        // The cursor is on row 1, column 0: source 0's address row, not a name.
        grid->SetGridCursor(1, 0);
        int pressed = key;
        sources_->OnGridKeyDown(&pressed, false);
        EXPECT_EQ(pressed, key) << "not a name cell: the key goes on";
        EXPECT_FALSE(grid->IsCellEditControlShown());
        // Row 4 is the name of source 2, which has an address, so the edit starts.
        grid->SetGridCursor(4, 0);
        // The check above keeps pressed equal to key, so the same key is sent again.
        sources_->OnGridKeyDown(&pressed, false);
        EXPECT_EQ(pressed, 0) << "the key is consumed";
        EXPECT_TRUE(grid->IsCellEditControlShown());
        grid->DisableCellEditControl();
        // Row 0 is source 0's name, but it has no address: the key is consumed, no editor opens,
        // and the prompt explains why.
        grid->SetGridCursor(0, 0);
        pressed = key;
        sources_->OnGridKeyDown(&pressed, false);
        EXPECT_EQ(pressed, 0);
        EXPECT_FALSE(grid->IsCellEditControlShown());
    }
    sources_->OnGridDClicked(0, 0, wxRect(), wxPoint(), false);
    EXPECT_FALSE(grid->IsCellEditControlShown());
    const std::string why = "The name of packet source 1 (" +
                            Source(0).GetDeviceInfo()->adapterName +
                            ") cannot be changed here: a name is kept with an adapter's MAC "
                            "address, and this source has none.";
    // Three refusals: F2, Insert and the double click each prompt once with the same text.
    EXPECT_EQ(told, std::vector<std::string>(3, why));
}

TEST_F(PacketSourcesWindow, NameEditRenamesTheAdapterAddressAndBroadcastsHintThree) {
    const platform::MacAddress mac = {0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56};
    GiveMacAddress(Source(1), 0x56);
    // Sent again so the grid takes up the address just given to source 1.
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kStartupDone, nullptr);
    auto* address = dynamic_cast<CAddrInfo*>(Source(1).GetDeviceInfo()->macAddressInfo);
    ASSERT_NE(address, nullptr);

    // Through the grid's own edit: cursor on the name, editor, new text.
    CGridCtrl* grid = sources_->GetGrid();
    // Row 2 is source 1's name row.
    grid->SetGridCursor(2, 0);
    grid->EnableCellEditControl();
    ASSERT_TRUE(grid->IsCellEditControlShown());
    wxGridCellEditor* editor = grid->GetCellEditor(2, 0);
    auto* edit = dynamic_cast<wxTextCtrl*>(editor->GetControl());
    // Releases the reference that GetCellEditor added; the control stays owned by the editor.
    editor->DecRef();
    ASSERT_NE(edit, nullptr);
    const std::string name = "Backbone uplink 25 chars!";  // exactly 25
    ASSERT_EQ(name.size(), 25u);
    edit->SetValue(name);
    // The editor takes no 26th character.
    edit->SetInsertionPointEnd();
    edit->WriteText("!");
    EXPECT_EQ(edit->GetValue().utf8_string(), name);
    // Saving the edit value is what runs the rename; hiding the control afterwards does not undo
    // it.
    grid->SaveEditControlValue();
    grid->HideCellEditControl();

    EXPECT_EQ(address->GetUserName().view(), name);
    EXPECT_TRUE(address->Flags() & kAddrUserNameEdited);
    EXPECT_TRUE(address->Flags() & kAddrPersistent);
    // One rename broadcasts exactly one hint, 3.
    EXPECT_EQ(TestApp().broadcastHints, std::vector<uint32_t>{3});
    EXPECT_EQ(CellText(sources_->Cells(), 0, 2), name);

    // After a restart the adapter finds its address entry again, and with it
    // the name.
    CloseWindow();
    std::vector<std::string> paths;
    for (const std::string& f : kSixAdapters) paths.push_back(SharedCapture(f));
    // StartCapture stops the old capture itself; the address book outlives it, so looking up the
    // same MAC again finds the renamed entry.
    ASSERT_TRUE(TestApp().StartCapture(paths));
    Source(1).GetDeviceInfo()->macAddressInfo = TestApp().book.FindOrAddMacAddr(mac);
    OpenWindow();
    EXPECT_EQ(CellText(sources_->Cells(), 0, 2), name);

    // Longer names are cut to 25 characters; the second row is refused.
    address = dynamic_cast<CAddrInfo*>(Source(1).GetDeviceInfo()->macAddressInfo);
    // 26 letters are cut to the first 25, dropping the "z".
    EXPECT_TRUE(sources_->RenameSource(2, "abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(address->GetUserName().view(), "abcdefghijklmnopqrstuvwxy");
    // Row 3 is source 1's address row, not its name.
    EXPECT_FALSE(sources_->RenameSource(3, "second row"));

    // An adapter without an address: nothing changes, nothing is broadcast.
    TestApp().broadcastHints.clear();
    ASSERT_EQ(Source(2).GetDeviceInfo()->macAddressInfo, nullptr);
    EXPECT_FALSE(sources_->RenameSource(4, "nobody"));
    // The grid's edit finish also refuses: it returns 0 and broadcasts nothing.
    EXPECT_EQ(sources_->OnGridEditFinish(0, 4, nullptr, "nobody", false), 0);
    EXPECT_TRUE(TestApp().broadcastHints.empty());
}

TEST_F(PacketSourcesWindow, ColourPickRecoloursTheCellAndTheAdapter) {
    // 1 marks "chooser never called", since no colour checked here is 1.
    COLORREF offered = 1, automatic = 1;
    // This chooser answers at once with 0x0000FF, so the pick is finished by the time
    // OnGridEllipsis returns.
    CPacketSourceView::SetColourChooser([&](wxWindow*, const wxRect&, COLORREF current,
                                            COLORREF deflt, std::function<void(COLORREF)> chosen) {
        offered = current;
        automatic = deflt;
        chosen(0x0000FF);
    });
    // Column 3, row 2 is the colour cell of source 1, whose current and automatic colours are both
    // its palette colour.
    sources_->OnGridEllipsis(3, 2);
    EXPECT_EQ(offered, 0x8B0000u);
    EXPECT_EQ(automatic, 0x8B0000u);
    EXPECT_EQ(Cell(sources_->Cells(), 3, 2).GetTextColor(), 0x0000FFu);
    EXPECT_EQ(Source(1).GetDeviceInfo()->textColor, 0x0000FFu);
    // Not the colour cell, or the second row: no popup.
    offered = 1;
    // Row 3 is source 1's second row, and column 2 is not the colour column: neither opens a
    // chooser.
    sources_->OnGridEllipsis(3, 3);
    sources_->OnGridEllipsis(2, 2);
    EXPECT_EQ(offered, 1u);

    // The popup itself: "Default" chooses the automatic colour, once.
    std::vector<COLORREF> chosen;
    // The arguments are the current colour, the automatic colour and the callback.
    auto* popup =
        new omColourPopup(frame_, 0x00FF00, 0x8B0000, [&](COLORREF c) { chosen.push_back(c); });
    popup->Popup();
    PumpEvents();
    popup->ChooseDefault();
    // Once Default has chosen, this later choice reaches the callback no more.
    popup->Choose(0x123456);
    EXPECT_EQ(chosen, std::vector<COLORREF>{0x8B0000});
    EXPECT_EQ(omColourPopup::Colours().size(), 20u);
    popup->Destroy();
}

TEST_F(PacketSourcesWindow, UpdateSinkIsSubscribedWhileAnySourceReceives) {
    CTickNotificationSource& ticks = TestApp().fixedTicks;
    // Source numbers 1 and 2 map to mask bits 0 and 1, so the changed mask becomes 3.
    sources_->OnSourceMessage(kMsgSourceReceptionStarted, 1);
    sources_->OnSourceMessage(kMsgSourceReceptionStarted, 2);
    EXPECT_EQ(sources_->ActiveSourceCount(), 2);
    EXPECT_TRUE(sources_->IsUpdateSinkSubscribed());
    EXPECT_EQ(sources_->UpdateSink().view.load(), sources_);
    EXPECT_EQ(sources_->UpdateSink().sinkView.load(), sinks_);
    EXPECT_EQ(sources_->ChangedMask(), 3u);
    // Subscribing the update sink starts the tick thread; its id turns nonzero once the thread is
    // running.
    ASSERT_TRUE(WaitFor([&] { return ticks.ThreadId() != 0; }));
    // The ticks refresh the counters of the changed sources and the fill levels.
    CGridCellStore& cells = sources_->Cells();
    // Rows 0 and 2 are the first rows of sources 0 and 1, where their counters are.
    for (long row : {0L, 2L}) {
        CUGCell cell = Cell(cells, 1, row);
        cell.SetText("stale");
        cells.WriteCell(1, row, cell);
    }
    // Mask 2 marks source 1; the next tick rewrites its counter and clears the mask.
    sources_->MarkSourcesChanged(2);
    ASSERT_TRUE(WaitFor([&] { return CellText(cells, 1, 2) == "0"; }));
    EXPECT_EQ(CellText(cells, 1, 0), "0") << "marked by the start message";
    EXPECT_EQ(sources_->ChangedMask(), 0u);

    sources_->OnSourceMessage(kMsgSourceReceptionStopped, 1);
    EXPECT_TRUE(sources_->IsUpdateSinkSubscribed());
    sources_->OnSourceMessage(kMsgSourceReceptionStopped, 2);
    EXPECT_FALSE(sources_->IsUpdateSinkSubscribed());
    EXPECT_EQ(sources_->UpdateSink().view.load(), nullptr);
    // A stray stop does not go below zero.
    sources_->OnSourceMessage(kMsgSourceReceptionStopped, 2);
    EXPECT_EQ(sources_->ActiveSourceCount(), 0);
    // With no source receiving, the tick thread stops and its id returns to 0.
    ASSERT_TRUE(WaitFor([&] { return ticks.ThreadId() == 0; }));
}

// A sink that only counts what it receives.
class CountingSink : public CPacketNotificationSink {
  public:
    void OnPacket(CPacket*) override { ++packets; }
    // Atomic, because packets may be counted from a thread other than the test's.
    std::atomic<int> packets{0};
};

TEST_F(PacketSourcesWindow, SourcesPostReceptionMessagesFromTheHubThread) {
    CountingSink sink;
    ASSERT_TRUE(Source(0).Subscribe(&sink));
    // The reception message comes from the hub thread and is handled later on the UI thread, hence
    // the wait.
    ASSERT_TRUE(WaitFor([&] { return sources_->ActiveSourceCount() == 1; }));
    EXPECT_TRUE(sources_->IsUpdateSinkSubscribed());
    ASSERT_TRUE(Source(0).Unsubscribe(&sink));
    ASSERT_TRUE(WaitFor([&] { return sources_->ActiveSourceCount() == 0; }));
    EXPECT_FALSE(sources_->IsUpdateSinkSubscribed());
}

TEST_F(PacketSourcesWindow, CountersAreRefreshedOnlyForChangedSources) {
    CGridCellStore& cells = sources_->Cells();
    for (long row = 0; row < 6; ++row) {
        CUGCell cell = Cell(cells, 1, row);
        cell.SetText("stale");
        cells.WriteCell(1, row, cell);
    }
    // Masks 0x2 and 0x4 mark sources 1 and 2, which own rows 2 to 5; rows 0 and 1, those of source
    // 0, keep "stale".
    sources_->MarkSourcesChanged(0x2);
    sources_->MarkSourcesChanged(0x4);
    sources_->RefreshCounters();
    EXPECT_EQ(sources_->ChangedMask(), 0u);
    EXPECT_EQ(CellText(cells, 1, 0), "stale");
    EXPECT_EQ(CellText(cells, 1, 1), "stale");
    for (long row = 2; row < 6; ++row) EXPECT_EQ(CellText(cells, 1, row), "0") << row;
}

TEST_F(PacketSourcesWindow, SinkRowsComeAndGoWithTheirDocuments) {
    CPacketSinkView::SetSettingsRunner(AcceptSettings);
    const int takenBefore = SinkBitsTaken();

    wxDocument* first = sinks_->CreateSinkByIndex(0);
    ASSERT_NE(first, nullptr);
    wxDocument* second = sinks_->CreateSinkByIndex(0);
    ASSERT_NE(second, nullptr);
    // There is no sink type at index 7, so nothing is made.
    EXPECT_EQ(sinks_->CreateSinkByIndex(7), nullptr);
    ASSERT_EQ(sinks_->SinkCount(), 2u);
    // One row per sink plus the "New..." row.
    EXPECT_EQ(sinks_->GetGrid()->GetNumberRows(), 3);
    EXPECT_EQ(CellText(sinks_->Cells(), 0, 0), "List 1");
    EXPECT_EQ(CellText(sinks_->Cells(), 0, 1), "List 2");
    EXPECT_EQ(CellText(sinks_->Cells(), 0, 2), "New...");
    // Ring-buffered sinks show a bar at 0 %, idle.
    const CUGCell bar = Cell(sinks_->Cells(), 1, 0);
    EXPECT_EQ(bar.GetCellType(), sinks_->GetGrid()->HorzBarIndex());
    EXPECT_EQ(bar.GetDataType(), CUGCell::kTypeUInt32);
    EXPECT_EQ(bar.GetUInt32(), 0u);
    // A nonzero parameter is the idle look of the bar, which changes while collecting.
    ASSERT_NE(bar.GetParam(), 0);
    // The sink carries its settings, its bit and its slot.
    CPacketSink* sink1 = sinks_->SinkAtRow(0);
    EXPECT_EQ(static_cast<SinkTestDoc*>(first)->sink, sink1);
    EXPECT_EQ(sink1->ViewIndex(), 0);
    EXPECT_NE(sink1->FilterBit(), 0u);
    // 1 MB, the value the accepting runner wrote.
    EXPECT_EQ(SinkBufferMegabytes(sink1->Settings()), 1);
    EXPECT_EQ(SinkBitsTaken(), takenBefore + 2);

    // A document closing its sink takes the row away; the slot is reused.
    sink1->Close();
    ASSERT_EQ(sinks_->SinkCount(), 1u);
    EXPECT_EQ(CellText(sinks_->Cells(), 0, 0), "List 2");
    EXPECT_EQ(sinks_->GetGrid()->GetNumberRows(), 2);
    EXPECT_EQ(sinks_->SinkArray().At(0), nullptr);
    EXPECT_EQ(SinkBitsTaken(), takenBefore + 1);
    ASSERT_NE(sinks_->CreateSinkByIndex(0), nullptr);
    // The new sink takes the freed slot 0 but is listed after "List 2", in row 1.
    EXPECT_EQ(sinks_->SinkAtRow(1)->ViewIndex(), 0);
}

// The sink's settings come from the "psources" page run in the settings
// dialog: the buffer size and the adapters chosen there.
TEST_F(PacketSourcesWindow, NewSinkTakesTheSettingsOfThePacketSourcesPage) {
    CDlgSelectPacketSources page;
    omSettingsManager manager;
    ASSERT_TRUE(manager.RegisterPage(page));
    // The dialog is run and confirmed as a user would: 2 MB, the first
    // adapter unchecked.
    auto show = [&] {
        // The dialog is modeless, so events are pumped for it to show before its controls are set.
        omSettingsDlg* dialog = omSettingsDlg::ShowModeless(manager, frame_);
        PumpEvents();
        page.GetBufferSizeEdit()->SetValue("2");
        page.GetList()->CheckItem(0, false);
        dialog->OnOK();
        PumpEvents();
        // The run counts as confirmed once the manager has no view left open.
        return manager.GetView() == nullptr;
    };
    CPacketSinkView::SetSettingsRunner(
        [&](CPacketSink& sink, const std::filesystem::path* file, omDir* settings) {
            return CPacketSinkView::RunSinkSettings(manager, sink, file, show, settings);
        });
    ASSERT_NE(sinks_->CreateSinkByIndex(0), nullptr);
    CPacketSink* sink = sinks_->SinkAtRow(0);
    EXPECT_EQ(SinkBufferMegabytes(sink->Settings()), 2);
    const omDir sources = sink->Settings().GetSubDir(kSinkSourcesKey);
    const CDeviceInfo& first = *Source(0).GetDeviceInfo();
    const CDeviceInfo& second = *Source(1).GetDeviceInfo();
    // The first adapter was unchecked and comes out inactive (0); the second stays active (1). -1
    // would mean no entry was written.
    EXPECT_EQ(sources.GetSubDir(SinkSourceKey(first.adapterNumber, first.currentMacText))
                  .GetInt(kSinkActiveKey, -1),
              0);
    EXPECT_EQ(sources.GetSubDir(SinkSourceKey(second.adapterNumber, second.currentMacText))
                  .GetInt(kSinkActiveKey, -1),
              1);
    // Removes what the dialog run stored in the app's settings, so later tests start without it.
    TestApp().settings.RemoveSubDir("sps");
}

TEST_F(PacketSourcesWindow, FailedSettingsOrDocumentLeavesNoSinkBehind) {
    const int takenBefore = SinkBitsTaken();
    CPacketSinkView::SetSettingsRunner(
        [](CPacketSink&, const std::filesystem::path*, omDir*) { return false; });
    // A refusing runner leaves no sink and no row.
    EXPECT_EQ(sinks_->CreateSinkByIndex(0), nullptr);
    EXPECT_EQ(sinks_->SinkCount(), 0u);

    CPacketSinkView::SetSettingsRunner(AcceptSettings);
    // The document fails to open both with and without the sink closing itself; either way no row,
    // no used slot and no taken bit remain.
    for (bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        TestApp().failDocumentOpen = true;
        TestApp().closeSinkOnFailure = closes;
        EXPECT_EQ(sinks_->CreateSinkByIndex(0), nullptr);
        EXPECT_EQ(sinks_->SinkCount(), 0u);
        EXPECT_EQ(sinks_->GetGrid()->GetNumberRows(), 1);
        EXPECT_EQ(sinks_->SinkArray().FindFreeIndex(), 0);
    }
    EXPECT_EQ(SinkBitsTaken(), takenBefore);

    // A buffer that cannot be had: 4096 MB does not fit the byte count.
    CPacketSinkView::SetSettingsRunner([](CPacketSink&, const std::filesystem::path*, omDir* s) {
        s->Reset();
        s->GetOrCreateSubDir(kSinkSourcesKey).SetInt(kSinkBufferSizeKey, 4096);
        return true;
    });
    // Only the buffer size fails now, not the document.
    TestApp().failDocumentOpen = false;
    EXPECT_EQ(sinks_->CreateSinkByIndex(0), nullptr);
    EXPECT_EQ(sinks_->SinkCount(), 0u);
    EXPECT_EQ(SinkBitsTaken(), takenBefore);
}

TEST_F(PacketSourcesWindow, FillLevelsAndCollectionColours) {
    CPacketSinkView::SetSettingsRunner(AcceptSettings);
    // The added type is reached at index 1 below.
    sinks_->SinkTypes().Add(CPacketSinkType(130, &MakeFillSink, true));
    FillSink::nextHasFill = true;
    wxDocument* list = sinks_->CreateSinkByIndex(1);
    FillSink::nextHasFill = false;
    wxDocument* stats = sinks_->CreateSinkByIndex(1);
    // Set back to true, since the static value carries over into later tests.
    FillSink::nextHasFill = true;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(stats, nullptr);
    auto* listSink = static_cast<FillSink*>(sinks_->SinkAtRow(0));
    CGridCellStore& cells = sinks_->Cells();
    // Cell type 0 is the plain cell: the statistics sink gets no bar.
    EXPECT_EQ(Cell(cells, 1, 1).GetCellType(), 0) << "a sink without fill level has no bar";

    listSink->fill = 37;
    // RefreshFill reads each sink's changed level into its bar cell.
    sinks_->RefreshFill();
    EXPECT_EQ(Cell(cells, 1, 0).GetUInt32(), 37u);
    // From another thread, through the UI thread.
    listSink->fill = 64;
    // The refresh is only posted from the other thread and runs when the UI thread pumps its
    // events.
    std::thread([&] { sinks_->PostFillRefresh(); }).join();
    PumpEvents();
    EXPECT_EQ(Cell(cells, 1, 0).GetUInt32(), 64u);
    // Hint 8 refreshes too.
    listSink->fill = 90;
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kBufferEmptied, nullptr);
    EXPECT_EQ(Cell(cells, 1, 0).GetUInt32(), 90u);

    const intptr_t idleBar = Cell(cells, 1, 0).GetParam();
    const COLORREF idleTitle = Cell(cells, 0, 1).GetTextColor();
    // Collecting turns the list row's title green and changes its bar's look, keeping its value;
    // the statistics row gets the same hint but keeps its colour.
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kCollectStarted, list);
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kCollectStarted, stats);
    EXPECT_EQ(Cell(cells, 0, 0).GetTextColor(), 0x008000u);
    EXPECT_NE(Cell(cells, 1, 0).GetParam(), idleBar);
    EXPECT_EQ(Cell(cells, 1, 0).GetUInt32(), 90u);
    EXPECT_EQ(Cell(cells, 0, 1).GetTextColor(), idleTitle) << "statistics rows keep their colour";
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kCollectStopped, list);
    EXPECT_NE(Cell(cells, 0, 0).GetTextColor(), 0x008000u);
    // Stopping brings back the idle bar parameter noted above.
    EXPECT_EQ(Cell(cells, 1, 0).GetParam(), idleBar);

    // Hint 7: the document's new title.
    list->SetTitle("saved.kpz");
    // The saved hint makes the row read the document's new title.
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kDocumentSaved, list);
    EXPECT_EQ(CellText(cells, 0, 0), "saved.kpz");
}

TEST_F(PacketSourcesWindow, UpperRowHeightIsKeptInTheRegistry) {
    // The process id keeps the file apart from other runs at the same time.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("psf_" + std::to_string(getpid()));
    std::filesystem::remove(file);
    {
        platform::RegistryStore store(file);
        // The key is set before reopening, so the new window reads and writes its height there.
        CPacketSourceFrame::SetSettingsKey(store.Root());
        CloseWindow();
        OpenWindow();
        omAlwaysVisibleSplitterWnd* splitter = window_->GetSplitter();
        // 200 is the height used when no value is stored.
        EXPECT_EQ(splitter->GetSashPosition(), 200);
        splitter->SetSashPosition(150);
        // Closing the window writes the sash position under PSF_Height.
        CloseWindow();
        CRegistryKey key(store.Root(), false);
        int height = 0;
        EXPECT_TRUE(key.ReadInt("PSF_Height", height));
        EXPECT_EQ(height, 150);
        OpenWindow();
        EXPECT_EQ(window_->GetSplitter()->GetSashPosition(), 150);
        CloseWindow();
        // An empty key for later windows; the store closes at the end of the block, before its
        // file is removed.
        CPacketSourceFrame::SetSettingsKey(platform::RegKey());
    }
    std::filesystem::remove(file);
}

TEST_F(PacketSourcesWindow, Screenshot) {
    CPacketSinkView::SetSettingsRunner(AcceptSettings);
    ASSERT_NE(sinks_->CreateSinkByIndex(0), nullptr);
    const platform::MacAddress mac = {0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56};
    // An address makes source 0's name one that can be changed.
    Source(0).GetDeviceInfo()->macAddressInfo = TestApp().book.FindOrAddMacAddr(mac);
    // Sent again so the grid takes up the new address before the rename.
    UpdateAllViewsWithHint(doc_, nullptr, viewhint::kStartupDone, nullptr);
    ASSERT_TRUE(sources_->RenameSource(0, "Office uplink"));
    wxWindow* bar = template_->GetBar();
    wxAuiPaneInfo& pane = frame_->GetDockManager().GetPane(bar);
    // Forces a larger layout for the picture, then frees the pane to size itself again.
    pane.MinSize(980, 560);
    frame_->GetDockManager().Update();
    pane.MinSize(-1, -1);
    // Brings the bar to the front so the screenshot shows it.
    bar->Raise();
    SaveScreenshot(frame_, "packet_sources_window.png");
}

}  // namespace
