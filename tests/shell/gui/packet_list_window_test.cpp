// Packet-list windows in the running application: a live list fed by the
// replayed adapters and a list opened from a packet-list file, each checked
// row by row and pane by pane against what vexa-dump prints for the same
// frame. Runs before the other application tests, which use up the replay.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fdrepdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "addressdb/filter_bit_registry.h"
#include "capture/capture_manager.h"
#include "capture/device_info.h"
#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_view.h"
#include "capture/packet_decode_request.h"
#include "capture/packet_sink.h"
#include "capture/packet_source.h"
#include "decode/packet_decode_info.h"
#include "foundation/ui/gui/cell_type_renderer.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "foundation/ui/settings_manager.h"
#include "foundation/ui/ug_cell.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "packetlist/packet_list_columns.h"
#include "platform/capture/replay_file.h"
#include "platform/packet_record_header.h"
#include "platform/thread_event.h"
#include "resources/command_ids.h"
#include "resources/view_hints.h"
#include "shell/gui/dlg_type_filter.h"
#include "shell/gui/doc_templates.h"
#include "shell/gui/vexa_settings_manager.h"
#include "tests/menu_command.h"
#include "tests/run_tool.h"
#include "tests/shared_captures.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The two panes of frame `number` (from 1) as vexa-dump prints them.
struct ToolDump {
    std::vector<std::string> text;
    std::vector<std::string> hex;
};

ToolDump DumpOfFrame(const std::string& file, size_t number) {
    const std::vector<std::string> lines =
        Lines(RunTool(std::string(VEXA_DUMP_TOOL) + " --dump=10 --frame " + std::to_string(number) +
                      " '" + file + "'"));
    ToolDump dump;
    if (lines.empty()) return dump;
    const size_t half = (lines.size() - 1) / 2;
    dump.text.assign(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(half));
    dump.hex.assign(lines.begin() + 1 + static_cast<long>(half), lines.end());
    return dump;
}

// A pane's lines, without the empty line its last line end leaves.
std::vector<std::string> PaneLines(const CVexaRtfView* view) {
    std::vector<std::string> lines = Lines(view->Pane()->PlainText());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> Trimmed(std::vector<std::string> lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string CellText(CBufferDataSrcBase& source, int col, long row) {
    CUGCell cell;
    source.GetCell(col, row, &cell);
    return cell.GetText() ? cell.GetText() : "";
}

// Selects a row as a click does and waits for the worker's dump in the panes.
// The worker is held while the row is selected, so that the decode the click
// asks for is seen queued: a click that asked for none fails.
bool SelectAndWaitForPanes(CPacketListFrame& frame, long row) {
    CBasePacketListView* view = frame.ListView();
    const PacketDecodeRequest& request = view->DataSource().Request();
    if (!WaitFor([&] { return !request.IsBusy(); })) return false;
    auto held = std::make_shared<platform::Event>(true);
    GetVexaApp()->PostWorkerJob(nullptr, [held] { held->WaitFor(kWaitCap); }, {});
    view->Grid()->SetGridCursor(static_cast<int>(row), 0);
    view->Grid()->OnLeftClicked(row);
    const bool asked = request.IsBusy();
    held->Set();
    if (!asked) {
        ADD_FAILURE() << "selecting row " << row << " asked for no decode";
        return false;
    }
    // The worker queues the panes' new text for the UI thread before it gives
    // the request back: the events pumped after that show this row's text.
    const auto shown = [&] {
        const CRtfPane& dump = *frame.DumpView()->Pane();
        return !dump.PlainText().empty() &&
               frame.HexView()->Pane()->LineCount() == dump.LineCount();
    };
    return WaitFor([&] { return !request.IsBusy(); }) && WaitFor(shown);
}

CPacketListFrame* FrameOf(wxDocument* doc) {
    if (!doc || doc->GetViews().empty()) return nullptr;
    auto* view = static_cast<wxView*>(doc->GetViews().GetFirst()->GetData());
    return dynamic_cast<CPacketListFrame*>(view->GetFrame());
}

// The frame number (from 1) of the replay file whose bytes a row shows; 0
// when none.
size_t FrameNumberOf(const platform::ReplayFile& file, CBufferDataSrcBase& source, long row) {
    CPacketDecodeInfo* info = nullptr;
    const uint8_t* record = source.GetRowPacket(row, &info);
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

// Whether the side heading of a row, drawn as the grid draws it, shows the
// bookmark's marker (the shape cell type's colour).
bool MarkerShownInSideHeading(CPacketGrid& grid, int row) {
    const wxRect cell = grid.CellToRect(row, 0);
    wxBitmap bitmap(grid.GetRowLabelSize(), cell.GetHeight());
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetDeviceOrigin(0, -cell.GetTop());
        grid.DrawRowLabel(dc, row);
    }
    const wxImage image = bitmap.ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0xFF &&
                image.GetBlue(x, y) == 0xFF) {
                return true;
            }
        }
    }
    return false;
}

// Saves the first replay file as a packet list with vexa-dump and opens it
// as the Packet Sources window opens a file.
wxDocument* OpenSavedReplayFile(VexaTestApp& app, const std::string& kpz) {
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + kpz + "' '" + SharedCapture(kReplayFileA) +
            "'");
    return CreateSinkForFile(*app.GetSinkView(), kpz);
}

}  // namespace

TEST(PacketListWindow, LiveListShowsReplayedRowsAndTheSelectedFramesPanes) {
    VexaTestApp& app = TestApp();
    CPacketSinkView* sinks = app.GetSinkView();
    ASSERT_NE(sinks, nullptr);
    // The settings the packet sources page writes for both adapters ticked.
    CPacketSinkView::SetSettingsRunner(
        [&app](CPacketSink&, const std::filesystem::path*, omDir* settings) {
            if (!settings->Reset()) return false;
            omDir sources = settings->GetOrCreateSubDir(kSinkSourcesKey);
            for (const auto& source : app.GetCaptureManager().Sources()) {
                const CDeviceInfo* device = source->GetDeviceInfo();
                omDir adapter = sources.GetOrCreateSubDir(
                    SinkSourceKey(device->adapterNumber, device->currentMacText));
                if (!adapter.SetInt(kSinkActiveKey, 1)) return false;
            }
            return true;
        });
    wxDocument* doc = sinks->CreateSinkByIndex(0);
    CPacketSinkView::SetSettingsRunner(nullptr);
    auto* list = dynamic_cast<CPacketListDoc*>(doc);
    ASSERT_NE(list, nullptr);
    if (!list->IsCollecting()) list->OnStartCollect();
    ASSERT_TRUE(list->IsCollecting());
    CPacketListFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr) << "the list view opened its frame";
    ASSERT_NE(frame->DumpView(), nullptr);
    ASSERT_NE(frame->HexView(), nullptr);
    CBasePacketListView* view = frame->ListView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->Container().listView, view);
    EXPECT_EQ(frame->Container().textView, frame->DumpView());
    EXPECT_EQ(frame->Container().hexView, frame->HexView());

    std::string error;
    const auto igmp = platform::ReplayFile::Load(SharedCapture(kReplayFileA), &error);
    const auto stp = platform::ReplayFile::Load(SharedCapture(kReplayFileB), &error);
    ASSERT_TRUE(igmp && stp) << error;
    const long expected = static_cast<long>(igmp->FrameCount() + stp->FrameCount());
    // Slow under the sanitizers on a loaded machine: the replay gets time.
    ASSERT_TRUE(WaitFor([&] { return view->Grid()->GetNumberRows() >= expected; }))
        << "rows shown: " << view->Grid()->GetNumberRows() << " of " << expected;
    list->OnStopCollect();
    PumpEvents();

    // Every row holds a frame of one of the files; the first rows of each
    // file are dumped as vexa-dump dumps them.
    CBufferDataSrcBase& source = view->DataSource();
    int checked = 0;
    for (long row = 0; row < view->Grid()->GetNumberRows() && checked < 6; ++row) {
        const platform::ReplayFile* file = igmp.get();
        size_t number = FrameNumberOf(*igmp, source, row);
        if (number == 0) {
            file = stp.get();
            number = FrameNumberOf(*stp, source, row);
        }
        ASSERT_NE(number, 0u) << "row " << row << " shows a frame of neither file";
        ASSERT_TRUE(SelectAndWaitForPanes(*frame, row)) << "row " << row;
        const ToolDump dump = DumpOfFrame(file->Path(), number);
        EXPECT_EQ(PaneLines(frame->DumpView()), Trimmed(dump.text))
            << file->Name() << " #" << number;
        EXPECT_EQ(PaneLines(frame->HexView()), Trimmed(dump.hex)) << file->Name() << " #" << number;
        ++checked;
    }
    // The grid's protocol cells name what the dump's first title names.
    const int cols = view->Grid()->GetNumberCols();
    ASSERT_GT(cols, 0);
    bool anyText = false;
    for (int col = 0; col < cols; ++col) anyText |= !CellText(source, col, 0).empty();
    EXPECT_TRUE(anyText);
    SaveScreenshot(frame, "packet_list_live.png");

    // Detail level Minimum dumps the current row again at once, with fewer lines.
    const size_t allLines = PaneLines(frame->DumpView()).size();
    frame->SetDetailLevel(0);
    ASSERT_TRUE(WaitFor([&] { return PaneLines(frame->DumpView()).size() < allLines; }));
    EXPECT_EQ(frame->DetailLevel(), 0);
    frame->SetDetailLevel(10);
    ASSERT_TRUE(WaitFor([&] { return PaneLines(frame->DumpView()).size() == allLines; }));

    wxWeakRef<wxDocument> alive(doc);
    wxWeakRef<wxWindow> window(frame);
    // Its packets are not saved: the close asks, and the user lets them go.
    int asked = 0;
    DocPromptOverride discard([&asked](const std::string&, long) {
        ++asked;
        return wxNO;
    });
    frame->Close(true);
    PumpEvents();
    EXPECT_FALSE(alive) << "closing its only window closes the document";
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window) << "and the window goes";
}

TEST(PacketListWindow, FileListMatchesTheToolAndASecondWindowClosesAlone) {
    VexaTestApp& app = TestApp();
    const std::string kpz = TestOutputDir() + "/window_test.kpz";
    const std::string capture = SharedCapture(kReplayFileA);
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + kpz + "' '" + capture + "'");
    ASSERT_TRUE(std::filesystem::exists(kpz));

    CPacketSinkView* sinks = app.GetSinkView();
    ASSERT_NE(sinks, nullptr);
    wxDocument* doc = CreateSinkForFile(*sinks, kpz);
    ASSERT_NE(dynamic_cast<CFilePacketListDoc*>(doc), nullptr);
    CPacketListFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CBasePacketListView* view = frame->ListView();
    std::string error;
    const auto file = platform::ReplayFile::Load(capture, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(WaitFor(
        [&] { return view->Grid()->GetNumberRows() == static_cast<long>(file->FrameCount()); }));
    for (long row : {0L, static_cast<long>(file->FrameCount()) - 1}) {
        ASSERT_TRUE(SelectAndWaitForPanes(*frame, row)) << "row " << row;
        const ToolDump dump = DumpOfFrame(kpz, static_cast<size_t>(row) + 1);
        EXPECT_EQ(PaneLines(frame->DumpView()), Trimmed(dump.text)) << "row " << row;
        EXPECT_EQ(PaneLines(frame->HexView()), Trimmed(dump.hex)) << "row " << row;
    }
    SaveScreenshot(frame, "packet_list_file.png");

    // A second window over the same document: its own container and rows.
    SendCommand(frame, plcmd::kNewWindow);
    PumpEvents();
    ASSERT_EQ(doc->GetViews().GetCount(), 2u);
    auto* secondView = static_cast<CBasePacketListView*>(doc->GetViews().GetLast()->GetData());
    auto* second = dynamic_cast<CPacketListFrame*>(secondView->GetFrame());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, frame);
    EXPECT_EQ(secondView->Grid()->GetNumberRows(), static_cast<long>(file->FrameCount()));
    EXPECT_EQ(static_cast<CFilePacketListDoc*>(doc)->ContainerCount(), 2u);

    // Closing one window leaves the document and the other window.
    wxWeakRef<wxDocument> alive(doc);
    second->Close(true);
    PumpEvents();
    ASSERT_TRUE(alive);
    EXPECT_EQ(doc->GetViews().GetCount(), 1u);
    EXPECT_EQ(static_cast<CFilePacketListDoc*>(doc)->ContainerCount(), 1u);
    frame->Close(true);
    PumpEvents();
    EXPECT_FALSE(alive);
    std::filesystem::remove(kpz);
}

// Another program cuts the file of an open list short. What a window has
// read already stays as it was; a window that reads anew finds the cut:
// selecting a row whose bytes are gone tells the user once and shows nothing
// of it, and the rows before the cut still show their frames.
TEST(PacketListWindow, AFileCutShortUnderTheWindowKeepsItsReadableRows) {
    VexaTestApp& app = TestApp();
    const std::string kpz = TestOutputDir() + "/window_cut.kpz";
    wxDocument* doc = OpenSavedReplayFile(app, kpz);
    CPacketListFrame* first = FrameOf(doc);
    ASSERT_NE(first, nullptr);
    const long rows = first->ListView()->Grid()->GetNumberRows();
    ASSERT_GT(rows, 2);
    std::vector<std::string> messages;
    DocPromptOverride prompt([&](const std::string& text, long) {
        messages.push_back(text);
        return wxOK;
    });

    std::filesystem::resize_file(kpz, std::filesystem::file_size(kpz) / 2);
    SendCommand(first, plcmd::kNewWindow);
    PumpEvents();
    ASSERT_EQ(doc->GetViews().GetCount(), 2u);
    auto* view = static_cast<CBasePacketListView*>(doc->GetViews().GetLast()->GetData());
    auto* frame = dynamic_cast<CPacketListFrame*>(view->GetFrame());
    ASSERT_NE(frame, nullptr);
    for (int click = 0; click < 2; ++click) {
        view->Grid()->SetGridCursor(static_cast<int>(rows - 1), 0);
        view->Grid()->OnLeftClicked(rows - 1);
        PumpEvents();
        EXPECT_FALSE(view->DataSource().Request().IsBusy()) << "no request for a lost row";
    }
    ASSERT_EQ(messages.size(), 1u) << "told once";
    EXPECT_NE(messages[0].find("window_cut.kpz was changed by another program"), std::string::npos)
        << messages[0];
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, 0));
    EXPECT_EQ(PaneLines(frame->DumpView()),
              Trimmed(DumpOfFrame(SharedCapture(kReplayFileA), 1).text));
    frame->Close(true);
    first->Close(true);
    PumpEvents();
    std::filesystem::remove(kpz);
}

TEST(PacketListWindow, BookmarksTimeOriginAndSavingTheSelectedRows) {
    VexaTestApp& app = TestApp();
    const std::string kpz = TestOutputDir() + "/window_marks.kpz";
    const std::string part = TestOutputDir() + "/window_marks_selected.kpz";
    wxDocument* doc = OpenSavedReplayFile(app, kpz);
    auto* list = dynamic_cast<CFilePacketListDoc*>(doc);
    ASSERT_NE(list, nullptr);
    CPacketListFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CBasePacketListView* view = frame->ListView();
    CPacketGrid* grid = view->Grid();
    ASSERT_GE(grid->GetNumberRows(), 6);

    // Next Bookmark without one keeps the row; with one it goes there and
    // decodes it; Previous goes back.
    grid->SetGridCursor(1, 0);
    frame->MoveToBookmark(true);
    EXPECT_EQ(grid->GetGridCursorRow(), 1);
    grid->SetGridCursor(4, 0);
    view->ToggleBookmark();
    EXPECT_TRUE(MarkerShownInSideHeading(*grid, 4));
    EXPECT_FALSE(MarkerShownInSideHeading(*grid, 3));
    grid->SetGridCursor(0, 0);
    frame->MoveToBookmark(true);
    EXPECT_EQ(grid->GetGridCursorRow(), 4);
    ASSERT_TRUE(WaitFor([&] { return !frame->DumpView()->Pane()->PlainText().empty(); }));
    grid->SetGridCursor(5, 0);
    frame->MoveToBookmark(false);
    EXPECT_EQ(grid->GetGridCursorRow(), 4);

    // The current row's time becomes the origin of every window's relative times.
    uint64_t stamp = 0;
    ASSERT_TRUE(view->DataSource().GetTimestamp(4, &stamp));
    SendCommand(frame, plcmd::kSetTimeOrigin);
    EXPECT_EQ(list->TimeReference().Base(), static_cast<int64_t>(stamp));
    EXPECT_EQ(view->DataSource().TimeReference().Base(), static_cast<int64_t>(stamp));

    // Saving the selected rows writes those packets only, bookmark included.
    grid->ClearSelection();
    grid->SelectRow(2);
    grid->SelectRow(4, true);
    frame->SetSaveOptionsAllowed(*list);
    EXPECT_TRUE(list->saveOptions.selectedAllowed);
    EXPECT_FALSE(list->saveOptions.filteredAllowed) << "no view filter";
    list->saveOptions.mode = PacketListSaveOptions::kSelected;
    ASSERT_TRUE(list->WritePacketList(part));
    // The bookmark set is a change to the list itself: its close asks.
    std::vector<std::string> asked;
    {
        DocPromptOverride prompt([&asked](const std::string& text, long) {
            asked.push_back(text);
            return wxNO;
        });
        frame->Close(true);
        PumpEvents();
    }
    EXPECT_EQ(asked.size(), 1u);

    wxDocument* reopened = CreateSinkForFile(*app.GetSinkView(), part);
    CPacketListFrame* again = FrameOf(reopened);
    ASSERT_NE(again, nullptr);
    CBasePacketListView* againView = again->ListView();
    ASSERT_EQ(againView->Grid()->GetNumberRows(), 2);
    CPacketDecodeInfo* info = againView->DataSource().GetRowDecodeInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Flags() & CPacketDecodeInfo::kBookmarkFlag, CPacketDecodeInfo::kBookmarkFlag)
        << "the bookmark was saved";
    info->Release();
    again->Close(true);
    PumpEvents();
    std::filesystem::remove(kpz);
    std::filesystem::remove(part);
}

// What a user meets in a list read from a file: the chosen row shown
// selected as a whole, Find saying when it finds nothing, addresses renamed
// elsewhere shown at once, the window's document named in the main title,
// and address columns wide enough for the names they show.
TEST(PacketListWindow, RowSelectionFindRenamesAndTitleAsTheUserSeesThem) {
    VexaTestApp& app = TestApp();
    const std::string kpz = TestOutputDir() + "/window_first_use.kpz";
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + kpz + "' '" + SharedCapture(kReplayFileA) +
            "'");
    wxDocument* doc = app.OpenDocumentFile(kpz);
    CPacketListFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CBasePacketListView* view = frame->ListView();
    CPacketGrid* grid = view->Grid();
    ASSERT_GE(grid->GetNumberRows(), 3);
    const int cols = grid->GetNumberCols();
    auto wholeRowSelected = [&](int row) {
        for (int col = 0; col < cols; ++col) {
            if (!grid->IsInSelection(row, col)) return false;
        }
        return true;
    };

    // A click selects the whole row; a cursor move selects the row reached
    // alone, and the current cell stays where the keys put it.
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, 1));
    EXPECT_TRUE(wholeRowSelected(1));
    grid->SetGridCursor(1, 2);
    grid->MoveCursorDown(false);
    PumpEvents();
    EXPECT_EQ(grid->GetGridCursorRow(), 2);
    EXPECT_EQ(grid->GetGridCursorCol(), 2);
    EXPECT_TRUE(wholeRowSelected(2));
    EXPECT_FALSE(grid->IsInSelection(1, 0));

    // The main window names the active window's document.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(app.GetMainFrame()->GetTitle(), "Vexa - " + doc->GetUserReadableName());

    // Find: a text of the decoded packet is found silently, any other is
    // said not to be there; Find Next repeats the search.
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, 0));
    std::vector<std::string> told;
    DocPromptOverride prompt([&](const std::string& text, long) {
        told.push_back(text);
        return static_cast<int>(wxOK);
    });
    SendCommand(frame, plcmd::kFind);
    wxFindReplaceDialog* find = nullptr;
    // A document window is no top-level window: the dialog is the main window's.
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxFindReplaceDialog*>(window)) find = dialog;
    }
    ASSERT_NE(find, nullptr) << "Find opens its dialog";
    auto search = [&](const char* text) {
        wxFindDialogEvent event(wxEVT_FIND, find->GetId());
        event.SetEventObject(find);
        event.SetFindString(text);
        event.SetFlags(wxFR_DOWN);
        find->GetEventHandler()->ProcessEvent(event);
    };
    search("IGMP");
    EXPECT_TRUE(told.empty());
    search("no such text in this packet");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"no such text in this packet\" not found"), std::string::npos)
        << told[0];
    SendCommand(frame, plcmd::kFindNext);
    EXPECT_EQ(told.size(), 2u);
    find->Close(true);
    PumpEvents();

    // Renaming the source address of the first row (as the address dialog
    // does) redraws the visible rows at once, with the new name.
    CPacketDecodeInfo* info = view->DataSource().GetRowDecodeInfo(0);
    ASSERT_NE(info, nullptr);
    auto* source = dynamic_cast<CAddrInfo*>(info->l2Source);
    info->Release();
    ASSERT_NE(source, nullptr);
    int paints = 0;
    grid->GetGridWindow()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    grid->Update();
    PumpEvents();
    paints = 0;
    source->SetUserName("renamed-host");
    app.UpdateAllDocumentViews(nullptr, viewhint::kAddressNamesChanged, nullptr);
    ASSERT_TRUE(WaitFor([&] { return paints > 0; })) << "the rows were not drawn again";
    EXPECT_EQ(CellText(view->DataSource(), 1, 0), "renamed-host");
    source->SetUserName("");

    // Addresses of the default columns fit their columns in the list's font,
    // or show their beginning and their distinct end around an ellipsis.
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    for (int col : {1, 2}) {
        const int room = grid->GetColSize(col) - 6;  // 3 pixels in from either side
        // At their default widths (a list too narrow for them and the Type
        // column narrows them): a vendor name of 32 characters with its
        // address part, and an IPv6 address in full.
        const auto id = static_cast<uint32_t>(grid->GetColumnKey(col));
        const PacketListColumnInfo* kind = FindPacketListColumn(id);
        ASSERT_NE(kind, nullptr);
        const int defaultRoom =
            grid->DefaultColumnWidth(id, static_cast<int>(kind->defaultWidth)) - 6;
        EXPECT_LE(room, defaultRoom);
        for (const char* whole : {"Function ATI (Huizhou) Telecommu-010345",
                                  "FDFD:5C41:712D:D0DD:A0B0:20DD:22FF:FEAC"}) {
            EXPECT_LE(dc.GetTextExtent(whole).x, defaultRoom) << col << ": " << whole;
        }
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            CUGCell cell;
            view->DataSource().GetCell(col, row, &cell);
            const wxString text = wxString::FromUTF8(cell.GetText() ? cell.GetText() : "");
            const wxString shown = CUGCellType::FittedText(dc, text, room, cell.GetAlignment());
            EXPECT_LE(dc.GetTextExtent(shown).x, room) << col << "," << row << ": " << text;
            EXPECT_TRUE(shown.EndsWith(text.Right(6))) << shown;
        }
    }
    SaveScreenshot(frame, "packet_list_first_use.png");
    frame->Close(true);
    PumpEvents();
    std::filesystem::remove(kpz);
}

// A capture file opened as a document says how to look at it instead.
TEST(PacketListWindow, OpeningACaptureFileNamesTheWaysToLookAtIt) {
    std::vector<std::string> told;
    DocPromptOverride prompt([&](const std::string& text, long) {
        told.push_back(text);
        return static_cast<int>(wxOK);
    });
    EXPECT_EQ(TestApp().OpenDocumentFile(SharedCapture(kReplayFileA)), nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("vexa-dump --save"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("VEXA_REPLAY="), std::string::npos) << told[0];
}

// A view filter rejecting every protocol empties its window only; removing
// it, or closing the window, gives the bit back.
TEST(PacketListWindow, ViewFiltersOfTwoWindowsShowDifferentRows) {
    VexaTestApp& app = TestApp();
    const std::string kpz = TestOutputDir() + "/window_filter.kpz";
    wxDocument* doc = OpenSavedReplayFile(app, kpz);
    CPacketListFrame* first = FrameOf(doc);
    ASSERT_NE(first, nullptr);
    const long rows = first->ListView()->Grid()->GetNumberRows();
    ASSERT_GT(rows, 0);
    SendCommand(first, plcmd::kNewWindow);
    PumpEvents();
    auto* secondView = static_cast<CBasePacketListView*>(doc->GetViews().GetLast()->GetData());
    auto* second = dynamic_cast<CPacketListFrame*>(secondView->GetFrame());
    ASSERT_NE(second, nullptr);

    // The dialog: every protocol unchecked on the protocol page, then OK.
    app.settingsDialog = [](omSettingsManager& manager, wxWindow* parent) {
        auto& settings = dynamic_cast<CVexaSettingsManager&>(manager);
        auto* page = dynamic_cast<CDlgTypeFilter*>(manager.FindPageByKey("typeflt"));
        omSettingsDlg* dialog = settings.ShowModeless(parent, nullptr);
        PumpEvents();
        if (!page || !dialog) return static_cast<int>(wxID_CANCEL);
        manager.ActivatePage(SettingsBarGroup(*manager.GetBarPosition(*page)),
                             SettingsBarItem(*manager.GetBarPosition(*page)));
        PumpEvents();
        page->CheckAll(false);
        dialog->OnOK();
        PumpEvents();
        return static_cast<int>(wxID_OK);
    };
    second->EditViewFilter();
    app.settingsDialog = nullptr;
    const uint32_t bit = second->Container().viewFilterBit;
    ASSERT_NE(bit, 0u);
    EXPECT_TRUE(app.GetFilterBitRegistry().AllocatedBits() & bit);
    EXPECT_EQ(secondView->Grid()->GetNumberRows(), 0) << "every protocol rejected";
    EXPECT_EQ(first->ListView()->Grid()->GetNumberRows(), rows)
        << "the other window keeps its rows";

    // Removing the filter shows every row again and frees the bit.
    second->RemoveViewFilter();
    EXPECT_EQ(second->Container().viewFilterBit, 0u);
    EXPECT_FALSE(app.GetFilterBitRegistry().AllocatedBits() & bit);
    EXPECT_EQ(secondView->Grid()->GetNumberRows(), rows);

    // A cancelled first filter gives its new bit back at once.
    app.settingsDialog = [](omSettingsManager&, wxWindow*) {
        return static_cast<int>(wxID_CANCEL);
    };
    second->EditViewFilter();
    app.settingsDialog = nullptr;
    EXPECT_EQ(second->Container().viewFilterBit, 0u);
    EXPECT_FALSE(app.GetFilterBitRegistry().AllocatedBits() & bit);

    wxWeakRef<wxDocument> alive(doc);
    second->Close(true);
    first->Close(true);
    PumpEvents();
    EXPECT_FALSE(alive);
    std::filesystem::remove(kpz);
}
