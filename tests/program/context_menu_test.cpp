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
#include <optional>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "addressdb/address_menu_hook.h"
#include "addressdb/gui/addr_info_ctx_cmd_target.h"
#include "addressdb/gui/dlg_edit_address_info.h"
#include "capture/gui/doc_prompt.h"
#include "decode/packet_decode_info.h"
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
            // Closed as the user's Escape closes it, or its first item
            // chosen with the keys.
            if (closeWithEscape) {
                wxTheApp->CallAfter([] { TypeAhead(*TestApp().GetMainFrame(), {{"Escape"}}); });
            } else if (chooseFirstItem) {
                wxTheApp->CallAfter([] {
                    TypeAhead(*TestApp().GetMainFrame(), {{"Down"}, {"Return"}});
                });
            }
        } else if (event.GetEventType() == wxEVT_MENU_CLOSE) {
            ++closed;
        }
        return Event_Skip;
    }
    int opened = 0;
    int closed = 0;
    bool closeWithEscape = false;
    bool chooseFirstItem = false;
};

// Answers the address edit dialog once it shows: a new user name, then OK.
class RenameInEditDialog : public wxEventFilter {
  public:
    explicit RenameInEditDialog(wxString name) : name_(std::move(name)) {
        wxEvtHandler::AddFilter(this);
    }
    ~RenameInEditDialog() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        auto* dialog = dynamic_cast<CDlgEditAddressInfo*>(event.GetEventObject());
        if (event.GetEventType() == wxEVT_SHOW && dialog && !answered) {
            answered = true;
            // Its modal loop runs the answer.
            wxTheApp->CallAfter([dialog, name = name_] {
                dialog->UserCtrl()->ChangeValue(name);
                PressButton(*dialog, wxID_OK);
            });
        }
        return Event_Skip;
    }
    bool answered = false;

  private:
    wxString name_;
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

// The middle of a line of a pane, a third of the way across; nothing when the
// line is out of sight.
std::optional<wxPoint> LinePoint(CRtfPane& pane, int line) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < pane.GetClientSize().y; ++y) {
        if (pane.LineAt(wxPoint(0, y)) != line) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return std::nullopt;
    return wxPoint(pane.GetClientSize().x / 3, (top + bottom) / 2);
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

// A packet's decoded text: a right-click on a line that shows a MAC, IPv4 or
// IPv6 address opens that address's menu at the pointer, elsewhere none; the
// menu's Properties edits the address of the line, and the line then shows
// its new name.
TEST(ContextMenus, DetailLinesOfferTheMenuOfTheAddressTheyShow) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    // Plain and multicast DNS over IPv4 and IPv6.
    CPacketListFrame* frame = OpenSavedList(SecondReplayedCapture(), "dns.kpz");
    ASSERT_NE(frame, nullptr);
    CBufferDataSrcBase& source = frame->ListView()->DataSource();
    const long rows = frame->ListView()->Grid()->GetNumberRows();
    CRtfPane* pane = frame->DumpView()->Pane();
    ASSERT_NE(pane, nullptr);

    MenuCounter menus;
    IF_AddressInfo* renamed = nullptr;
    int renamedLine = -1;
    {
        RecordingAddressMenu menu;
        for (const bool ipv6 : {false, true}) {
            SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
            const long row = RowOfFamily(source, rows, ipv6);
            ASSERT_GE(row, 0);
            ASSERT_TRUE(SelectAndWaitForPanes(*frame, row));
            CPacketDecodeInfo* info = source.GetRowDecodeInfo(row);
            ASSERT_NE(info, nullptr);
            // Ethernet shows Dest then Src, the network header Src then Dest.
            const std::vector<IF_AddressInfo*> expected = {info->l2Destination, info->l2Source,
                                                           info->l3Source, info->l3Destination};
            info->Release();
            const std::vector<std::string> lines = PaneLines(*pane);
            std::vector<int> addressLines;
            int plainLine = -1;
            for (size_t i = 0; i < lines.size(); ++i) {
                const size_t text = lines[i].find_first_not_of('\t');
                if (text == std::string::npos) continue;
                const std::string_view line = std::string_view(lines[i]).substr(text);
                if (line.starts_with("Dest\t") || line.starts_with("Src\t")) {
                    addressLines.push_back(static_cast<int>(i));
                } else if (plainLine < 0 && i > 0) {
                    plainLine = static_cast<int>(i);
                }
            }
            ASSERT_GE(addressLines.size(), expected.size()) << pane->PlainText();
            for (size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(lines[static_cast<size_t>(addressLines[i])]);
                const std::optional<wxPoint> point = LinePoint(*pane, addressLines[i]);
                ASSERT_TRUE(point.has_value());
                const size_t before = menu.shown.size();
                const wxPoint at = RightClickAt(*pane, *point);
                ExpectAt(menu, before + 1, expected[i], at);
            }
            {
                SCOPED_TRACE("a line without an address");
                const std::optional<wxPoint> point = LinePoint(*pane, plainLine);
                ASSERT_TRUE(point.has_value());
                const size_t before = menu.shown.size();
                RightClickAt(*pane, *point);
                EXPECT_EQ(menu.shown.size(), before);
            }
            if (ipv6) {
                renamed = expected[2];
                renamedLine = addressLines[2];
            }
        }
    }
    EXPECT_EQ(menus.opened, 0) << "no other menu opened over the pane";

    // The real menu on the IPv6 source line: Properties, a new name, OK.
    auto* edited = dynamic_cast<CAddrInfo*>(renamed);
    ASSERT_NE(edited, nullptr);
    RenameInEditDialog dialog("detail-v6-host");
    menus.chooseFirstItem = true;
    const std::optional<wxPoint> point = LinePoint(*pane, renamedLine);
    ASSERT_TRUE(point.has_value());
    RightClickAt(*pane, *point);
    ASSERT_TRUE(WaitFor([&] { return menus.opened == 1 && dialog.answered; }));
    EXPECT_EQ(edited->GetUserName().view(), "detail-v6-host");
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::string> lines = PaneLines(*pane);
        return static_cast<size_t>(renamedLine) < lines.size() &&
               lines[static_cast<size_t>(renamedLine)].find("(detail-v6-host)") !=
                   std::string::npos;
    })) << pane->PlainText();
    SaveScreenshot(frame, "detail_pane_renamed_ipv6.png");

    edited->SetUserName("");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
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
