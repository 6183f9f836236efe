// The columns of a new packet list as a user first sees them: at the default
// widths, on a screen no wider than the smaller one users have, the Type
// column is in sight with its protocol names whole.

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

TEST(PacketListColumns, TheTypeColumnOfANewListIsInSightWithItsNamesWhole) {
    // The main window as wide as the smaller screen users have, or as the
    // test display when that is narrower.
    wxRect area = wxDisplay(0u).GetClientArea();
    area.width = std::min(area.width, kSmallScreenWidth);
    TestApp().GetMainFrame()->SetSize(area);
    wxDocument* doc = NewDocument(kCmdFileNewPacketList);
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CPacketListFrame*>(doc->GetFirstView()->GetFrame());
    ASSERT_NE(frame, nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_TRUE(WaitFor([&] { return grid->GetNumberRows() > 2; }));
    SendCommand(frame, doccmd::kStopCollect);
    PumpEvents();

    int type = -1;
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
        if (grid->GetColumnKey(col) == static_cast<int>(kColHighest)) type = col;
    }
    ASSERT_GE(type, 0) << "a Type column";
    ASSERT_EQ(grid->GetNumberCols(), 6) << "no column left out";
    int left = 0;  // the list scrolled to its left end
    for (int col = 0; col < type; ++col) left += grid->GetColSize(col);
    const int width = grid->GetColSize(type);
    const int visible = grid->GetGridWindow()->GetClientSize().x;
    EXPECT_LE(left + width, visible) << "Type at " << left << ", " << width << " wide";
    // The longest names of a family that shares its beginning, whole.
    wxClientDC dc(grid->GetGridWindow());
    dc.SetFont(grid->GetDefaultCellFont());
    EXPECT_GT(width, dc.GetTextExtent("ICMPv6 - Multicast Listener Report V2").x);
    for (long row = 0; row < grid->GetNumberRows(); ++row) {
        EXPECT_EQ(grid->CutText(type, row), "") << "row " << row;
    }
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
