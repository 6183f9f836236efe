// Packet lists opened from a file and closed while the worker thread has a
// detail decode of one of their rows queued or running: the decode reads the
// packet sources the list made while reading the file, which go with the
// list. The sanitizers report any read after they went.

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <filesystem>
#include <string>

#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/vexa_doc.h"
#include "resources/command_ids.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"
#include "tests/run_tool.h"

namespace {

// The replayed capture saved as a packet list by vexa-dump.
std::filesystem::path SavedList(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TestHome()) / "out" / name;
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + path.string() + "' '" + ReplayedCapture() +
            "'");
    return path;
}

// Opens a list file as File > Open does: its document and frame.
CPacketListFrame* OpenList(const std::filesystem::path& path, wxDocument** doc) {
    *doc = TestApp().OpenDocumentFile(path.string());
    wxView* view = *doc ? (*doc)->GetFirstView() : nullptr;
    return view ? dynamic_cast<CPacketListFrame*>(view->GetFrame()) : nullptr;
}

// File > Close in the list's window: true when the document went.
bool CloseList(wxDocument* doc, CPacketListFrame* frame) {
    wxWeakRef<wxDocument> alive(doc);
    SendCommand(frame, appcmd::kCmdFileClose);
    return !alive;
}

}  // namespace

// The worker is held in a job of another list (it waits for that list's
// lock) while a row of the list that closes is selected: its decode is still
// queued when the list closes, and is dropped with it.
TEST(Program, ClosingAListDropsTheDecodeItHasQueued) {
    wxDocument* held = nullptr;
    wxDocument* closing = nullptr;
    ASSERT_NE(OpenList(SavedList("held.kpz"), &held), nullptr);
    CPacketListFrame* frame = OpenList(SavedList("closing.kpz"), &closing);
    ASSERT_NE(frame, nullptr);
    auto* heldList = dynamic_cast<CVexaDoc*>(held);
    ASSERT_NE(heldList, nullptr);

    heldList->Lock().lock();
    heldList->PostReapplyViewColumns(nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_GT(grid->GetNumberRows(), 1);
    grid->SetGridCursor(1, 0);
    EXPECT_TRUE(frame->ListView()->DataSource().Request().IsBusy())
        << "the row's decode waits behind the held job";
    EXPECT_TRUE(CloseList(closing, frame));
    heldList->Lock().unlock();
    EXPECT_EQ(ExitProgram(), 0);
}

// A user going through a list and closing it, again and again, while the
// worker decodes the rows reached.
TEST(ProgramStress, ListsCloseWhileTheWorkerDecodesTheirRows) {
    constexpr int kLists = 25;
    constexpr int kMoves = 6;
    const std::filesystem::path path = SavedList("stress.kpz");
    for (int list = 0; list < kLists; ++list) {
        wxDocument* doc = nullptr;
        CPacketListFrame* frame = OpenList(path, &doc);
        ASSERT_NE(frame, nullptr);
        CPacketGrid* grid = frame->ListView()->Grid();
        const int rows = grid->GetNumberRows();
        ASSERT_GT(rows, 0);
        for (int move = 0; move < kMoves; ++move) {
            grid->SetGridCursor((list + move) % rows, 0);
            // The panes take what the worker dumped so far.
            wxTheApp->ProcessPendingEvents();
        }
        ASSERT_TRUE(CloseList(doc, frame));
        PumpEvents();
    }
    EXPECT_EQ(ExitProgram(), 0);
}
