// The columns of a new packet list as a user first sees them: at the default
// widths, on a screen no wider than the smaller one users have and in the
// main window of the program's first start, the Type column is in sight with
// its protocol names whole.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/display.h>

#include <algorithm>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_list_frame.h"
#include "shell/gui/main_frame.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

// A new list at the main window's present size, stopped once its first rows
// came: the column of the highest protocol (Type) begins and ends inside the
// list's visible width and is wide enough for the longest names of a family
// that shares its beginning, and no row's type is cut. Its window, or null.
CPacketListFrame* NewListWithItsTypeColumnInSight(int* typeColumn) {
    wxDocument* doc = NewDocument(kCmdFileNewPacketList);
    auto* frame = doc ? dynamic_cast<CPacketListFrame*>(doc->GetFirstView()->GetFrame()) : nullptr;
    if (!frame) return nullptr;
    CPacketGrid* grid = frame->ListView()->Grid();
    if (!WaitFor([&] { return grid->GetNumberRows() > 2; })) return nullptr;
    SendCommand(frame, doccmd::kStopCollect);
    PumpEvents();

    int type = -1;
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
        if (grid->GetColumnKey(col) == static_cast<int>(kColHighest)) type = col;
    }
    EXPECT_GE(type, 0) << "a Type column";
    EXPECT_EQ(grid->GetNumberCols(), 6) << "no column left out";
    if (type < 0) return nullptr;
    int left = 0;  // the list scrolled to its left end
    for (int col = 0; col < type; ++col) left += grid->GetColSize(col);
    const int width = grid->GetColSize(type);
    const int visible = grid->GetGridWindow()->GetClientSize().x;
    EXPECT_LE(left + width, visible) << "Type at " << left << ", " << width << " wide";
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    EXPECT_GT(width, dc.GetTextExtent("ICMPv6 - Multicast Listener Report V2").x);
    for (long row = 0; row < grid->GetNumberRows(); ++row) {
        EXPECT_EQ(grid->CutText(type, row), "") << "row " << row;
    }
    *typeColumn = type;
    return frame;
}

// The program's first start on a screen users have: the main window takes
// the screen's work area, and a new list shows its Type column whole beside
// the Packet Sources window.
void ExpectTheFirstStartShowsTheTypeColumn(const char* screenshot) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    CMainFrame* main = TestApp().GetMainFrame();
    EXPECT_TRUE(area.Contains(main->GetRect()))
        << "the window " << main->GetRect().width << "x" << main->GetRect().height
        << " inside the screen's " << area.width << "x" << area.height;
    EXPECT_GE(main->GetSize().x, area.width * 9 / 10) << "the window uses the screen's width";
    int type = -1;
    ASSERT_NE(NewListWithItsTypeColumnInSight(&type), nullptr);
    SaveScreenshot(main, screenshot);
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

}  // namespace

TEST(PacketListColumns, TheTypeColumnOfANewListIsInSightWithItsNamesWhole) {
    // The main window as wide as the smaller screen users have, or as the
    // test display when that is narrower.
    wxRect area = wxDisplay(0u).GetClientArea();
    area.width = std::min(area.width, kSmallScreenWidth);
    TestApp().GetMainFrame()->SetSize(area);
    int type = -1;
    CPacketListFrame* frame = NewListWithItsTypeColumnInSight(&type);
    ASSERT_NE(frame, nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    const int visible = grid->GetGridWindow()->GetClientSize().x;
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    SaveScreenshot(frame, "packet_list_columns_default.png");

    // In a list wide enough for their default widths, the address columns
    // have them again: a MAC address with a long vendor name shows whole.
    std::vector<int> narrowed;
    for (int col = 0; col < type; ++col) narrowed.push_back(grid->GetColSize(col));
    TestApp().GetMainFrame()->SetSize(wxSize(area.width * 2, area.height));
    PumpEvents();
    ASSERT_TRUE(WaitFor([&] { return grid->GetGridWindow()->GetClientSize().x > 2 * visible; }));
    PumpEvents();
    EXPECT_EQ(grid->GetColSize(0), narrowed[0]) << "the time column kept its width";
    for (int col = 1; col < type; ++col) {
        EXPECT_GT(grid->GetColSize(col), narrowed[col]) << "column " << col;
        EXPECT_GT(grid->GetColSize(col), dc.GetTextExtent("Samsung Electronics Co.,Ltd-CC1800").x)
            << "column " << col;
    }

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(SmallScreenFirstStart, ANewListShowsItsTypeColumnWhole) {
    ExpectTheFirstStartShowsTheTypeColumn("first_start_packet_list_1280x800.png");
}

TEST(LargeScreenFirstStart, ANewListShowsItsTypeColumnWhole) {
    ExpectTheFirstStartShowsTheTypeColumn("first_start_packet_list_1600x1000.png");
}
