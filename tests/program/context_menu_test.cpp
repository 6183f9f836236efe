// Right-clicks as the user's hand makes them on the grids of a statistics
// window and a packet list: the address menu opens at the pointer, for an
// address in a cell and for each address a row label names, and no other
// menu (the main window's toolbar menu) opens over a grid.

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "addressdb/address_menu_hook.h"
#include "addressdb/gui/addr_info_ctx_cmd_target.h"
#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_frame_menu.h"
#include "stats/gui/dlg_stat_settings.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/gui/stat_grid.h"
#include "stats/reports/gui/time_stat_doc.h"
#include "stats/reports/gui/time_stat_view.h"
#include "stats/stat_data_src.h"
#include "stats/stat_type_entry.h"
#include "tests/program/program_test_app.h"
#include "tests/program/typed_keys.h"
#include "tests/program/user_steps.h"
#include "tests/run_tool.h"

using namespace appcmd;

namespace {

// Stands in for the address menu: records which address it was opened for
// and where, and shows nothing.
class RecordingAddressMenu : public IF_AddressContextMenu {
  public:
    RecordingAddressMenu() { SetAddressContextMenu(this); }
    ~RecordingAddressMenu() { SetAddressContextMenu(&CAddressContextMenu::Get()); }

    void Show(IF_AddressInfo& info, AddrScreenPoint where) override {
        shown.push_back({&info, wxPoint(where.x, where.y)});
    }

    struct Shown {
        IF_AddressInfo* info;
        wxPoint at;
    };
    std::vector<Shown> shown;
};

// Counts the menus that open (any menu: a popup or the menu bar's).
class MenuCounter : public wxEventFilter {
  public:
    MenuCounter() { wxEvtHandler::AddFilter(this); }
    ~MenuCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU_OPEN) {
            ++opened;
            // Closed as the user's Escape closes it.
            if (closeWithEscape) {
                wxTheApp->CallAfter([] { TypeAhead(*TestApp().GetMainFrame(), {{"Escape"}}); });
            }
        } else if (event.GetEventType() == wxEVT_MENU_CLOSE) {
            ++closed;
        }
        return Event_Skip;
    }
    int opened = 0;
    int closed = 0;
    bool closeWithEscape = false;
};

// A right-click at a point of the screen; the point, for comparing.
wxPoint RightClickAt(wxWindow& window, const wxPoint& client) {
    const wxPoint screen = window.ClientToScreen(client);
    wxUIActionSimulator hand;
    hand.MouseMove(screen);
    PumpEvents();
    hand.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpEvents();
    return screen;
}

// The middle of a cell in the grid window's own coordinates.
wxPoint CellPoint(wxGrid& grid, int row, int col, int dx = 0) {
    const wxRect cell = grid.CellToRect(row, col);
    return grid.CalcScrolledPosition(cell.GetPosition()) +
           wxPoint(dx ? dx : cell.width / 2, cell.height / 2);
}

// The first column whose cell in the row shows an address, or -1.
int AddressColumn(CStatDataSrc& source, long row) {
    for (int col = 0; col < source.GetColumnCount(); ++col) {
        if (source.CellMenuAddress(col, row)) return col;
    }
    return -1;
}

void ExpectAt(const RecordingAddressMenu& menu, size_t count, IF_AddressInfo* info,
              const wxPoint& at) {
    ASSERT_EQ(menu.shown.size(), count) << "the address menu opened";
    EXPECT_EQ(menu.shown.back().info, info);
    EXPECT_LE(std::abs(menu.shown.back().at.x - at.x), 1) << menu.shown.back().at.x << " " << at.x;
    EXPECT_LE(std::abs(menu.shown.back().at.y - at.y), 1) << menu.shown.back().at.y << " " << at.y;
}

}  // namespace

// Internet traffic between pairs: a cell with an address, the two
// addresses of a row's label and a count cell; then a packet list's MAC cell.
TEST(ContextMenus, OpenAtThePointerForEveryAddressShown) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    const StatTypeEntry* type = FindStatType("L3betwL3Stat");
    ASSERT_NE(type, nullptr);
    auto* doc = dynamic_cast<CPacketStatDoc*>(
        NewDocument(kCmdFileNewStatistics,
                    [type](omSettingsDlg& dialog) { ChooseStatisticsModule(dialog, *type); }));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CPacketStatView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CStatGrid* grid = view->Grid();
    ASSERT_NE(grid, nullptr);
    CStatDataSrc* source = grid->Source();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(WaitFor(
        [&] { return grid->GetNumberRows() > 0 && !source->RowLabelAddresses(0).empty(); }));
    SendCommand(dynamic_cast<wxFrame*>(view->GetFrame()), doccmd::kStopCollect);
    PumpEvents();
    const std::vector<CStatDataSrc::LabelAddress> labelled = source->RowLabelAddresses(0);
    ASSERT_EQ(labelled.size(), 2u) << "a pair's label names both addresses";

    RecordingAddressMenu menu;
    MenuCounter menus;
    size_t shown = 0;
    const int col = AddressColumn(*source, 0);
    if (col >= 0) {
        SCOPED_TRACE("a cell with an address");
        grid->MakeCellVisible(0, col);
        PumpEvents();
        const wxPoint at = RightClickAt(*grid->GetGridWindow(), CellPoint(*grid, 0, col));
        ExpectAt(menu, ++shown, source->CellMenuAddress(col, 0), at);
    }
    {
        SCOPED_TRACE("the first address of a row's label");
        wxWindow* labels = grid->GetGridRowLabelWindow();
        const int y = CellPoint(*grid, 0, 0).y;
        const wxPoint at = RightClickAt(*labels, wxPoint(6, y));
        ExpectAt(menu, ++shown, labelled[0].info, at);
        SCOPED_TRACE("the second address of a row's label");
        const wxPoint second = RightClickAt(*labels, wxPoint(grid->GetRowLabelSize() - 6, y));
        ExpectAt(menu, ++shown, labelled[1].info, second);
    }
    {
        SCOPED_TRACE("a count cell");
        int count = -1;
        for (int c = 0; c < source->GetColumnCount() && count < 0; ++c) {
            const StatColumnDef& def = source->GetColumnDef(source->GetColumnId(c));
            if (!source->CellMenuAddress(c, 0) && !def.IsText()) {
                count = c;
            }
        }
        ASSERT_GE(count, 0);
        grid->MakeCellVisible(0, count);
        PumpEvents();
        RightClickAt(*grid->GetGridWindow(), CellPoint(*grid, 0, count));
        EXPECT_EQ(menu.shown.size(), shown) << "no address there";
    }
    EXPECT_EQ(menus.opened, 0) << "no other menu opened over the grid";

    // The replay has ended: the packet list is one the tool saved of it.
    const std::string kpz = TestHome() + "/out/menus.kpz";
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + kpz + "' '" + ReplayedCapture() + "'");
    wxDocument* list = TestApp().OpenDocumentFile(kpz);
    ASSERT_NE(list, nullptr);
    PumpEvents();
    auto* frame = dynamic_cast<CPacketListFrame*>(list->GetFirstView()->GetFrame());
    ASSERT_NE(frame, nullptr);
    CPacketGrid* packets = frame->ListView()->Grid();
    ASSERT_TRUE(WaitFor([&] { return packets->GetNumberRows() > 0; }));
    int mac = -1;
    for (int c = 0; c < packets->GetNumberCols() && mac < 0; ++c) {
        if (packets->GetColLabelValue(c).StartsWith("MAC")) mac = c;
    }
    ASSERT_GE(mac, 0) << "a MAC address column";
    packets->MakeCellVisible(0, mac);
    PumpEvents();
    {
        SCOPED_TRACE("a packet list's address cell");
        const wxPoint at = RightClickAt(*packets->GetGridWindow(), CellPoint(*packets, 0, mac));
        ASSERT_EQ(menu.shown.size(), shown + 1);
        EXPECT_LE(std::abs(menu.shown.back().at.x - at.x), 1);
        EXPECT_LE(std::abs(menu.shown.back().at.y - at.y), 1);
    }
    {
        SCOPED_TRACE("a packet list's mark column");
        RightClickAt(*packets->GetGridRowLabelWindow(), wxPoint(4, CellPoint(*packets, 0, 0).y));
        EXPECT_EQ(menus.opened, 0) << "no other menu opened over the grid";
    }
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    wxTheApp->CallAfter([] {
        if (CMainFrame* main = TestApp().GetMainFrame()) SendCommand(main, kCmdAppExit);
    });
    EXPECT_EQ(wxTheApp->OnRun(), 0);
}

// The main window's menu of its bars opens over a toolbar; a pane that has
// no menu of its own (a packet list's detail and hex panes, a load-over-time
// chart) opens none, not the main window's.
TEST(ContextMenus, OnlyTheBarsOpenTheMenuOfTheBars) {
    CMainFrame* main = TestApp().GetMainFrame();
    main->SetSize(wxDisplay(0u).GetClientArea());
    // The list first: the replay feeds the windows open while it runs.
    CPacketListFrame* frame = NewListShowingItsFirstPacket();
    ASSERT_NE(frame, nullptr);
    auto* chart = dynamic_cast<CTimeStatDoc*>(NewDocument(kCmdFileNewLoadOverTime));
    ASSERT_NE(chart, nullptr);
    const auto middle = [](wxWindow& window) {
        return wxPoint(window.GetClientSize().x / 2, window.GetClientSize().y / 2);
    };

    MenuCounter menus;
    menus.closeWithEscape = true;
    for (wxWindow* pane :
         std::initializer_list<wxWindow*>{frame->DumpView()->Pane(), frame->HexView()->Pane()}) {
        RightClickAt(*pane, middle(*pane));
    }
    EXPECT_EQ(menus.opened, 0) << "a menu opened over the detail or hex pane";
    auto* chartFrame = dynamic_cast<wxMDIChildFrame*>(chart->GetFirstView()->GetFrame());
    ASSERT_NE(chartFrame, nullptr);
    chartFrame->Activate();
    PumpEvents();
    auto* chartView = dynamic_cast<CTimeStatView*>(chart->GetFirstView());
    ASSERT_NE(chartView, nullptr);
    RightClickAt(*chartView->ChartWindow(), middle(*chartView->ChartWindow()));
    EXPECT_EQ(menus.opened, 0) << "a menu opened over the chart";

    wxWindow* toolbar = nullptr;
    for (wxWindow* child : main->GetChildren()) {
        if (dynamic_cast<wxAuiToolBar*>(child) && child->IsShown()) toolbar = child;
    }
    ASSERT_NE(toolbar, nullptr);
    RightClickAt(*toolbar, wxPoint(toolbar->GetClientSize().x - 4, middle(*toolbar).y));
    ASSERT_TRUE(WaitFor([&] { return menus.opened == 1 && menus.closed == 1; }))
        << "the bars' menu over a toolbar";

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
