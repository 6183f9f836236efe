/*
 * Tests CPacketGrid over a fake data source. Each test gets a shown frame holding a grid attached
 * to FakeSource and to a three-column layout. The test then drives the grid by setting the fake's
 * row count, calling grid methods or sending key events, and checks the cursor, the highlight, the
 * searches asked for and the rows handed to the decode-row handler. FakeSource stands in for
 * search results: each FindSameValue call is recorded and, when grid_ is set, moves that grid to
 * the row in `found`.
 */
#include "packetlist/gui/packet_grid.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/ui/ug_cell.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/packet_list_data_src.h"
#include "tests/gui_test_runner.h"

namespace {

// Rows whose cells show "row:col"; records the searches the grid asks for.
class FakeSource : public CBufferDataSrcBase {
  public:
    long GetNumRows() override { return rows; }
    // For example, row 3 and column 1 give the text "3:1". The string is kept in a member, not a
    // local, and the cell is pointed at its characters.
    int GetCell(int col, long row, CUGCell* cell) override {
        text = std::to_string(row) + ":" + std::to_string(col);
        cell->SetText(text.c_str());
        return 0;
    }
    void Refresh() override {}
    void Clear() override {}
    PacketDecodeRequest* PrepareDecodeRequest(long) override { return nullptr; }
    const uint8_t* GetRowPacket(long, CPacketDecodeInfo**) override { return nullptr; }
    void ToggleMark(long, uint32_t) override {}
    bool GetTimestamp(long, uint64_t*) override { return false; }
    CPacketDecodeInfo* GetRowDecodeInfo(long) override { return nullptr; }
    // The search is recorded before *key is overwritten, so a test sees the key the grid passed
    // in. Clearing *key to 0 and returning 1 are the fake's fixed answer.
    int FindSameValue(int col, long row, int* key) override {
        searches.push_back({col, row, *key});
        *key = 0;
        if (grid_) grid_->GotoRow(found);
        return 1;
    }

    struct Search {
        int col;
        long row;
        int key;
    };
    long rows = 0;
    long found = 0;
    std::string text;
    std::vector<Search> searches;

  protected:
    // The search range is the same row count that GetNumRows reports.
    int32_t SearchRowCount() const override { return static_cast<int32_t>(rows); }
    CPacketDecodeInfo* SearchRowInfo(int32_t) override { return nullptr; }
};

class PacketGridTest : public testing::Test {
  protected:
    // The column ids 0, 10 and 7 are what GetColumnKey must return for columns 0, 1 and 2 in the
    // first test. Events are pumped after Show so the grid is on screen before any test acts.
    void SetUp() override {
        PacketListColumnLayout layout;
        layout.count = 3;
        layout.ids[0] = 0;
        layout.ids[1] = 10;
        layout.ids[2] = 7;
        columns_.SetLayout(layout);
        frame_ = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(500, 300));
        grid_ = new CPacketGrid();
        grid_->Attach(&source_, &columns_);
        ASSERT_TRUE(grid_->Create(frame_));
        grid_->SetNumberCols(3);
        grid_->SetDecodeRowHandler([this](long row) { decoded_.push_back(row); });
        frame_->Show();
        PumpEvents();
    }
    // Destroy on a top-level frame is deferred to idle time, so events are pumped to have the
    // frame and grid gone before the next test builds its own.
    void TearDown() override {
        frame_->Destroy();
        PumpEvents();
    }

    // Both halves of the key press are needed: the arrow test expects the decode to happen once,
    // on the release.
    void Key(int code) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.SetEventObject(grid_);
        grid_->GetEventHandler()->ProcessEvent(down);
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = code;
        up.SetEventObject(grid_);
        grid_->GetEventHandler()->ProcessEvent(up);
    }

    FakeSource source_;
    CPacketListDataSrc columns_;
    wxFrame* frame_ = nullptr;
    CPacketGrid* grid_ = nullptr;
    std::vector<long> decoded_;
};

TEST_F(PacketGridTest, SetsUpOverItsDataSourceAndNamesWidthsByColumnKind) {
    EXPECT_EQ(grid_->GetDataSource(), &source_);
    EXPECT_EQ(grid_->GetSH_Width(), 30);
    EXPECT_EQ(grid_->GetId(), 1004);
    EXPECT_STREQ(grid_->GetGridName(), "dsPList");
    EXPECT_EQ(grid_->GetColumnKey(0), 0);
    EXPECT_EQ(grid_->GetColumnKey(1), 10);
    EXPECT_EQ(grid_->GetColumnKey(2), 7);
    // Columns past the last one, and negative columns, have no key and give -1.
    EXPECT_EQ(grid_->GetColumnKey(3), -1);
    EXPECT_EQ(grid_->GetColumnKey(-1), -1);
    EXPECT_NE(grid_->GetCellType(1), nullptr);  // the flag marks' shape type

    // Attaching with no data source leaves the grid without a name, so no widths are stored. The
    // source is attached again so TearDown finds the grid as SetUp left it.
    grid_->Attach(nullptr, &columns_);
    EXPECT_EQ(grid_->GetGridName(), nullptr);  // no widths stored without a data source
    grid_->Attach(&source_, &columns_);
}

TEST_F(PacketGridTest, RowCountsFromAnyThreadFollowTheLastRow) {
    source_.rows = 500;
    grid_->SetNumberRows(500, 0);
    EXPECT_EQ(grid_->GetNumberRows(), 500);
    EXPECT_TRUE(grid_->IsVisible(499, 0, false));

    source_.rows = 1000;
    // The count set from another thread is checked only after events are pumped, so the change
    // reaches the grid through the UI event queue.
    std::thread([this] { grid_->SetNumberRows(1000, 0); }).join();
    PumpEvents();
    EXPECT_EQ(grid_->GetNumberRows(), 1000);
    EXPECT_TRUE(grid_->IsVisible(999, 0, false));

    // With auto-scroll off and the view at the top, growing to 1500 rows must not bring the new
    // last row into view.
    grid_->SetAutoScroll(false);
    grid_->MakeCellVisible(0, 0);
    source_.rows = 1500;
    grid_->SetRowCount(1500);
    EXPECT_FALSE(grid_->IsVisible(1499, 0, false));
}

TEST_F(PacketGridTest, ArrowKeysSearchTheColumnAndDecodeTheRowReached) {
    source_.rows = 50;
    grid_->SetRowCount(50);
    grid_->SetGridCursor(10, 1);
    PumpEvents();
    decoded_.clear();

    // The fake moves the grid to row 20, so the cursor and the decoded row come from the search's
    // answer, not from a one-row step.
    source_.found = 20;
    Key(WXK_DOWN);
    ASSERT_EQ(source_.searches.size(), 1u);
    EXPECT_EQ(source_.searches[0].col, 1);
    EXPECT_EQ(source_.searches[0].row, 10);
    // Down from row 10 in column 1 is expected to ask with key 40, and Up with key 38.
    EXPECT_EQ(source_.searches[0].key, 40);
    EXPECT_EQ(grid_->GetGridCursorRow(), 20);
    EXPECT_EQ(decoded_, std::vector<long>{20});  // once, on the key's release

    source_.found = 5;
    Key(WXK_UP);
    EXPECT_EQ(source_.searches.back().key, 38);
    EXPECT_EQ(decoded_.back(), 5);

    // A key that moves nothing decodes nothing; a click decodes its row.
    decoded_.clear();
    Key('A');
    EXPECT_TRUE(decoded_.empty());
    // OnLeftClicked decodes the clicked row straight away, without any key release.
    grid_->OnLeftClicked(7);
    EXPECT_EQ(decoded_, std::vector<long>{7});
}

// The ring dropped the list's first rows: the highlight and the cursor move
// up with their packets, and the highlight of rows that went is gone, told
// once the grid settled. From the UI thread and from a tick thread alike.
TEST_F(PacketGridTest, RowsDroppedAtTheFrontTakeTheHighlightAlong) {
    // The handler counts highlight notices across both passes; it is reset to zero once each pass
    // has set up its highlight.
    int told = 0;
    grid_->SetHighlightHandler([&told] { ++told; });
    for (const bool onTickThread : {false, true}) {
        SCOPED_TRACE(onTickThread ? "tick thread" : "UI thread");
        source_.rows = 20;
        grid_->SetRowCount(20);
        grid_->ClearSelection();
        // SetNumberRows(16, 5) drops five rows at the front, so rows 3 and 4 go and row 5 becomes
        // row 0. Row 12 becomes row 7, and the cursor on 12 moves to 7.
        grid_->SelectBlock(3, 0, 5, 0, true);  // rows 3 to 5, two of them dropped
        grid_->SelectRow(12, true);
        grid_->PlaceCursor(12);
        PumpEvents();
        // The count is reset after the set-up events are pumped, so only the notice from the drop
        // is counted, and exactly one is expected.
        told = 0;

        source_.rows = 16;
        if (onTickThread) {
            // The drop is made from a second thread, and its effect is read only after PumpEvents.
            std::thread([this] { grid_->SetNumberRows(16, 5); }).join();
        } else {
            grid_->SetNumberRows(16, 5);
        }
        PumpEvents();
        EXPECT_EQ(grid_->GetNumberRows(), 16);
        std::vector<std::pair<int, int>> highlighted;
        for (const wxGridBlockCoords& block : grid_->GetSelectedBlocks()) {
            highlighted.emplace_back(block.GetTopRow(), block.GetBottomRow());
        }
        // Each remaining highlight is a one-row block: the rest of 3 to 5 at row 0, and the old
        // row 12 at row 7.
        EXPECT_EQ(highlighted, (std::vector<std::pair<int, int>>{{0, 0}, {7, 7}}));
        EXPECT_EQ(grid_->GetGridCursorRow(), 7);
        EXPECT_EQ(told, 1);
        // From row 5 the highlights lie 5 rows up at 0 and 2 rows down at 7, so 7 is nearer. From
        // row 2 they lie 2 rows at 0 and 5 rows at 7, so 0 is nearer.
        EXPECT_EQ(grid_->NearestHighlightedRow(5), 7);
        EXPECT_EQ(grid_->NearestHighlightedRow(2), 0);

        // Every highlighted row and the cursor's row dropped.
        source_.rows = 4;
        // Dropping 12 of the 16 rows takes rows 0 to 11, so both highlights and the cursor row 7
        // go. The cursor falls back to row 0.
        grid_->SetNumberRows(4, 12);
        PumpEvents();
        EXPECT_EQ(grid_->GetSelectedBlocks().begin(), grid_->GetSelectedBlocks().end());
        EXPECT_EQ(grid_->GetGridCursorRow(), 0);
        // With nothing highlighted, NearestHighlightedRow answers -1.
        EXPECT_EQ(grid_->NearestHighlightedRow(0), -1);
    }
}

// Escape leaves the highlight as it is.
TEST_F(PacketGridTest, EscapeKeepsTheHighlight) {
    source_.rows = 10;
    grid_->SetRowCount(10);
    // Escape is sent after the highlight is made; the selection is then checked after pumping, so
    // deferred handling would also be caught.
    grid_->SelectOnly(4);
    Key(WXK_ESCAPE);
    PumpEvents();
    EXPECT_TRUE(grid_->IsInSelection(4, 0));
}

}  // namespace
