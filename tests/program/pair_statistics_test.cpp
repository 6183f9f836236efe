// Statistics of address pairs with their protocol as a user reads them in
// the window's default size, over a capture with IPv6 pairs: the long labels
// of the IPv6 pairs are shortened in their middle rather than widening the
// side heading, show whole in the pointer's tip, and the Protocol and count
// columns stay inside the grid's visible width; the Properties of either
// address of a label say which address they edit. With both addresses in
// columns of their own, in the first start's main window on either screen
// users have, the protocol names show whole.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "addressdb/gui/dlg_edit_address_info.h"
#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/address_text_width.h"
#include "stats/gui/packet_stat_doc.h"
#include "stats/gui/packet_stat_view.h"
#include "stats/gui/stat_grid.h"
#include "stats/stat_data_src.h"
#include "stats/stat_type_entry.h"
#include "tests/program/program_test_app.h"
#include "tests/program/typed_keys.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

// The statistics type the module box shows under this name.
const StatTypeEntry* StatTypeNamed(const std::string& name) {
    for (const StatTypeEntry* type : StatTypeList()) {
        if (type->GetDisplayName(true) == name) return type;
    }
    return nullptr;
}

// The first row whose label names an IPv6 address, or -1.
int FirstIpv6Row(wxGrid& grid) {
    for (int row = 0; row < grid.GetNumberRows(); ++row) {
        if (grid.GetRowLabelValue(row).Lower().Contains("2001:db8")) return row;
    }
    return -1;
}

// The columns a user reads the protocol and the counts in.
std::vector<int> ProtocolAndCountColumns(wxGrid& grid) {
    std::vector<int> columns;
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
        const wxString heading = grid.GetColLabelValue(col);
        if (heading == "Protocol" || heading.Contains("Packets") || heading.Contains("Bytes")) {
            columns.push_back(col);
        }
    }
    return columns;
}

// The columns of `wanted` whose right edge lies beyond the cells' visible
// width, with the side heading as wide as it is now and nothing scrolled.
std::vector<std::string> ColumnsOutOfSight(wxGrid& grid, const std::vector<int>& wanted) {
    std::vector<std::string> outside;
    const int visible = grid.GetGridWindow()->GetClientSize().x;
    for (int col : wanted) {
        if (grid.CellToRect(0, col).GetRight() + 1 > visible) {
            outside.push_back(grid.GetColLabelValue(col).utf8_string());
        }
    }
    return outside;
}

// Internet Traffic A<->B with Protocol (Detailed) with the columns the user
// adds (by name), fed until the IPv6 pairs came, then stopped; its grid, or
// null.
CStatGrid* StoppedPairStatistics(std::initializer_list<const char*> columns) {
    const StatTypeEntry* type = StatTypeNamed("Internet Traffic A<->B with Protocol (Detailed)");
    if (!type) return nullptr;
    auto* doc = dynamic_cast<CPacketStatDoc*>(
        NewDocument(kCmdFileNewStatistics, [type, columns](omSettingsDlg& dialog) {
            ChooseStatisticsModule(dialog, *type);
            for (const char* column : columns) EXPECT_TRUE(AddStatisticsColumn(dialog, column));
        }));
    auto* view = doc ? dynamic_cast<CPacketStatView*>(doc->GetFirstView()) : nullptr;
    CStatGrid* grid = view ? view->Grid() : nullptr;
    if (!grid || !WaitFor([&] { return FirstIpv6Row(*grid) >= 0; })) return nullptr;
    SendCommand(dynamic_cast<wxFrame*>(view->GetFrame()), doccmd::kStopCollect);
    PumpEvents();
    return grid;
}

// What the address dialog showed when it opened.
struct ShownAddressDialog {
    wxString title;
    wxString raw;
    int rawBoxWidth = 0;
    int rawTextNeeds = 0;      // the box width that shows the raw text whole
    int longestIpv6Needs = 0;  // the box width that shows any IPv6 address whole
    wxSize size;
};

// Picks Properties in the address menu as the keyboard does, and records the
// address dialog it opens, then cancels it.
class PropertiesPicker : public wxEventFilter {
  public:
    PropertiesPicker() { wxEvtHandler::AddFilter(this); }
    ~PropertiesPicker() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU_OPEN) {
            wxTheApp->CallAfter([] {
                TypeAhead(*TestApp().GetMainFrame(), {{"Down"}, {"Return"}});
            });
        } else if (event.GetEventType() == wxEVT_SHOW &&
                   dynamic_cast<CDlgEditAddressInfo*>(event.GetEventObject()) &&
                   static_cast<wxShowEvent&>(event).IsShown()) {
            RecordAndCancelOnceModal();
        }
        return Event_Skip;
    }

    std::vector<ShownAddressDialog> shown;

  private:
    // The user reads the dialog once it is up and cancels it.
    void RecordAndCancelOnceModal(int tries = 500) {
        wxTheApp->CallAfter([this, tries] {
            auto* dialog = OpenModalDialog<CDlgEditAddressInfo>();
            if (!dialog) {
                if (tries > 0) RecordAndCancelOnceModal(tries - 1);
                return;
            }
            wxTextCtrl& raw = *dialog->RawCtrl();
            shown.push_back({dialog->GetTitle(), raw.GetValue(), raw.GetSize().x,
                             raw.GetSizeFromTextSize(raw.GetTextExtent(raw.GetValue()).x).x,
                             raw.GetSizeFromTextSize(Ipv6TextWidth(raw, raw.GetFont())).x,
                             dialog->GetSize()});
            dialog->EndModal(wxID_CANCEL);
        });
    }
};

// The rows whose text in the column headed `heading` is cut.
std::vector<long> CutRows(CStatGrid& grid, const wxString& heading) {
    std::vector<long> cut;
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
        if (grid.GetColLabelValue(col) != heading) continue;
        for (long row = 0; row < grid.GetNumberRows(); ++row) {
            if (!grid.CutText(col, row).empty()) cut.push_back(row);
        }
    }
    return cut;
}

// The program's first start on a screen users have: pair statistics with
// both addresses and the protocol in columns of their own show the protocol
// names whole and the counts beside them, with nothing scrolled.
void ExpectFirstStartPairStatisticsShowTheProtocolWhole(const char* screenshot) {
    CStatGrid* pairs = StoppedPairStatistics({"Address A", "Address B", "Protocol"});
    ASSERT_NE(pairs, nullptr) << "the IPv6 pairs came";
    CStatGrid& grid = *pairs;

    const std::vector<int> wanted = ProtocolAndCountColumns(grid);
    ASSERT_EQ(wanted.size(), 2u) << "the packets and the protocol";
    EXPECT_TRUE(WaitFor([&] {
        return ColumnsOutOfSight(grid, wanted).empty() && CutRows(grid, "Protocol").empty();
    })) << "side heading "
        << grid.GetRowLabelSize() << ", cells' width " << grid.GetGridWindow()->GetClientSize().x
        << ", out of sight: " << ::testing::PrintToString(ColumnsOutOfSight(grid, wanted))
        << ", protocol cut in rows " << ::testing::PrintToString(CutRows(grid, "Protocol"));
    EXPECT_EQ(grid.GetScrollPos(wxHORIZONTAL), 0);
    SaveScreenshot(TestApp().GetMainFrame(), screenshot);
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

}  // namespace

TEST(ProgramTwoSources, PairStatisticsKeepProtocolAndCountsInSightBesideLongIpv6Labels) {
    // The user adds the protocol's name and the byte count beside the packets.
    CStatGrid* pairs = StoppedPairStatistics({"Protocol", "Bytes"});
    ASSERT_NE(pairs, nullptr) << "the IPv6 pairs came";
    CStatGrid& grid = *pairs;

    const std::vector<int> wanted = ProtocolAndCountColumns(grid);
    ASSERT_EQ(wanted.size(), 3u) << "the packets, the protocol and the bytes";
    // The side heading settles once the rows' texts are measured.
    EXPECT_TRUE(WaitFor([&] { return ColumnsOutOfSight(grid, wanted).empty(); }))
        << "side heading " << grid.GetRowLabelSize() << ", cells' width "
        << grid.GetGridWindow()->GetClientSize().x
        << ", out of sight: " << ::testing::PrintToString(ColumnsOutOfSight(grid, wanted));
    EXPECT_EQ(grid.GetScrollPos(wxHORIZONTAL), 0);

    // The longest IPv6 label is cut in its middle, not given the width.
    int longest = -1;
    int longestWidth = 0;
    {
        wxClientDC dc(grid.GetGridRowLabelWindow());
        dc.SetFont(grid.GetLabelFont());
        for (int row = 0; row < grid.GetNumberRows(); ++row) {
            const int width = dc.GetTextExtent(grid.GetRowLabelValue(row)).x;
            if (width > longestWidth) {
                longest = row;
                longestWidth = width;
            }
        }
    }
    ASSERT_GE(longest, 0);
    const wxString label = grid.GetRowLabelValue(longest);
    SCOPED_TRACE(label.utf8_string());
    EXPECT_TRUE(label.Lower().Contains("2001:db8")) << "an IPv6 pair has the longest label";
    EXPECT_LT(grid.GetRowLabelSize(), longestWidth) << "the label is shortened";
    EXPECT_EQ(grid.CutText(-1, longest), label);

    // The pointer over the shortened label shows it whole.
    wxWindow* labels = grid.GetGridRowLabelWindow();
    int x = 0, y = 0;
    const wxRect row = grid.CellToRect(longest, 0);
    grid.CalcScrolledPosition(0, row.y + row.height / 2, &x, &y);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(wxPoint(grid.GetRowLabelSize() / 2, y));
    motion.SetEventObject(labels);
    labels->GetEventHandler()->ProcessEvent(motion);
    EXPECT_EQ(labels->GetToolTipText(), label);

    SaveScreenshot(TestApp().GetMainFrame(), "program_pair_statistics_ipv6.png");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// With both addresses in columns of their own, in a main window that fills
// the screen, the address columns take the width their addresses need and
// the protocol and the count stay in sight.
TEST(ProgramTwoSources, PairStatisticsWithAddressColumnsKeepProtocolAndCountsInSight) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    PumpEvents();
    CStatGrid* pairs = StoppedPairStatistics({"Address A", "Address B", "Protocol"});
    ASSERT_NE(pairs, nullptr) << "the IPv6 pairs came";
    CStatGrid& grid = *pairs;

    const std::vector<int> wanted = ProtocolAndCountColumns(grid);
    ASSERT_EQ(wanted.size(), 2u) << "the packets and the protocol";
    EXPECT_TRUE(WaitFor([&] { return ColumnsOutOfSight(grid, wanted).empty(); }))
        << "out of sight: " << ::testing::PrintToString(ColumnsOutOfSight(grid, wanted));
    EXPECT_EQ(grid.GetScrollPos(wxHORIZONTAL), 0);
    SaveScreenshot(TestApp().GetMainFrame(), "program_pair_statistics_address_columns.png");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// Properties of an address in a pair's row label, picked from its menu: the
// dialog's title names the address edited (the first address left of the
// label's middle, the second right of it), the raw address shows whole in a
// box wide enough for any IPv6 address, and the dialog fits the smaller
// screen.
TEST(ProgramTwoSources, AddressPropertiesOfAPairNameTheAddressAndShowItWhole) {
    CStatGrid* pairs = StoppedPairStatistics({"Protocol"});
    ASSERT_NE(pairs, nullptr) << "the IPv6 pairs came";
    CStatGrid& grid = *pairs;
    const int row = FirstIpv6Row(grid);
    const std::vector<CStatDataSrc::LabelAddress> labelled = grid.Source()->RowLabelAddresses(row);
    ASSERT_EQ(labelled.size(), 2u);

    PropertiesPicker picker;
    wxWindow* labels = grid.GetGridRowLabelWindow();
    int x = 0, y = 0;
    const wxRect cell = grid.CellToRect(row, 0);
    grid.CalcScrolledPosition(0, cell.y + cell.height / 2, &x, &y);
    const int sides[] = {6, grid.GetRowLabelSize() - 6};
    for (size_t side = 0; side < 2; ++side) {
        auto* info = dynamic_cast<CAddrInfo*>(labelled[side].info);
        ASSERT_NE(info, nullptr);
        const wxString address = wxString::FromUTF8(std::string(info->GetNames().raw.view()));
        SCOPED_TRACE(address.utf8_string());
        wxUIActionSimulator hand;
        hand.MouseMove(labels->ClientToScreen(wxPoint(sides[side], y)));
        PumpEvents();
        hand.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(WaitFor([&] {
            return picker.shown.size() == side + 1 && !OpenModalDialog<CDlgEditAddressInfo>();
        })) << "the dialog opened from the menu and was cancelled";
        const ShownAddressDialog& dialog = picker.shown.back();
        EXPECT_TRUE(dialog.title.EndsWith(" - " + address)) << dialog.title;
        EXPECT_EQ(dialog.raw, address);
        EXPECT_GE(dialog.rawBoxWidth, dialog.rawTextNeeds);
        EXPECT_GE(dialog.rawBoxWidth, dialog.longestIpv6Needs);
        EXPECT_LE(dialog.size.x, kSmallScreenWidth);
    }
    EXPECT_NE(picker.shown[0].title, picker.shown[1].title);
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(SmallScreenFirstStart, PairStatisticsWithAddressColumnsShowTheProtocolWhole) {
    ExpectFirstStartPairStatisticsShowTheProtocolWhole("first_start_pair_statistics_1280x800.png");
}

TEST(LargeScreenFirstStart, PairStatisticsWithAddressColumnsShowTheProtocolWhole) {
    ExpectFirstStartPairStatisticsShowTheProtocolWhole("first_start_pair_statistics_1600x1000.png");
}
