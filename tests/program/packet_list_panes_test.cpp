// The panes of a packet-list window show what is so now: a renamed address
// in the decoded text at once, nothing once a view filter hides the packet
// they showed (and then no row is selected), and a line above the list says
// how many packets the filter shows of how many; OK after a change of the
// columns alone sets no filter; the hex pane scrolls sideways to its long
// lines.

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>

#include <functional>
#include <string>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "addressdb/gui/dlg_address_filter.h"
#include "capture/capture_manager.h"
#include "capture/gui/doc_prompt.h"
#include "capture/packet_source.h"
#include "decode/packet_decode_info.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/buffer_data_src_base.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_column_settings_page.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/vexa_doc.h"
#include "packetlist/gui/vexa_list_docs.h"
#include "packetlist/gui/vexa_rtf_view.h"
#include "resources/view_hints.h"
#include "shell/gui/dlg_type_filter.h"
#include "shell/gui/main_frame.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

// View > View Filter with every protocol unchecked on its protocol page;
// beforeOk runs while the dialog is still open.
void FilterOutEveryProtocol(CPacketListFrame& frame, std::function<void()> beforeOk = {}) {
    WhenModal<omSettingsDlg>([beforeOk](omSettingsDlg& dialog) {
        auto* page = dynamic_cast<CDlgTypeFilter*>(ShowSettingsPage(dialog, CDlgTypeFilter::kKey));
        if (!page) {
            ADD_FAILURE() << "no protocol page";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        page->CheckAll(false);
        if (beforeOk) beforeOk();
        PressButton(dialog, wxID_OK);
    });
    SendCommand(&frame, plcmd::kViewFilter);
    PumpEvents();
}

// View > View Filter with one address of the IPv6 Address Filter page
// (`raw`, as its list shows it) moved to the destination list, Incl, then OK.
void IncludeIpv6Destination(CPacketListFrame& frame, const wxString& raw) {
    WhenModal<omSettingsDlg>([raw](omSettingsDlg& dialog) {
        auto* page = ShowAddressFilterPage(dialog, "ip6flt");
        if (!page) {
            ADD_FAILURE() << "no IPv6 Address Filter page";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        wxListCtrl* addresses = page->GetAddressList();
        int found = 0;
        for (long item = 0; item < addresses->GetItemCount(); ++item) {
            const bool match = addresses->GetItemText(item, addresses->GetColumnCount() - 1) == raw;
            found += match ? 1 : 0;
            addresses->SetItemState(item, match ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
        EXPECT_EQ(found, 1) << raw;
        page->MoveToDest();
        page->GetModeRadio(true, kAddrFilterIncl)->SetValue(true);
        PressButton(dialog, wxID_OK);
    });
    SendCommand(&frame, plcmd::kViewFilter);
    PumpEvents();
}

// Waits until the replay has ended and the list shows every packet it holds.
bool WaitForEveryPacketShown(CPacketListFrame& frame) {
    const CCaptureManager& capture = TestApp().GetCaptureManager();
    return WaitFor([&] {
        const long held = frame.Container().packetsHeld.load();
        return !capture.Sources().empty() && capture.Sources()[0]->HasEnded() && held > 0 &&
               frame.ListView()->Grid()->GetNumberRows() == held;
    });
}

}  // namespace

TEST(PacketListPanes, FollowRenamesAndViewFiltersAndTheHexPaneScrollsSideways) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    CPacketListFrame* frame = NewPacketList();
    ASSERT_NE(frame, nullptr);
    CBasePacketListView* view = frame->ListView();
    CPacketGrid* grid = view->Grid();
    ASSERT_TRUE(WaitFor([&] { return grid->GetNumberRows() > 2; }));
    SendCommand(frame, doccmd::kStopCollect);
    PumpEvents();
    const long rows = grid->GetNumberRows();
    EXPECT_EQ(frame->FilterNote(), "") << "no view filter";

    // A rename of the shown packet's source address reaches the decoded text
    // without the row being chosen again.
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, 1));
    CPacketDecodeInfo* info = view->DataSource().GetRowDecodeInfo(1);
    ASSERT_NE(info, nullptr);
    auto* source = dynamic_cast<CAddrInfo*>(info->l2Source);
    info->Release();
    ASSERT_NE(source, nullptr);
    CRtfPane* text = frame->DumpView()->Pane();
    CRtfPane* hex = frame->HexView()->Pane();
    EXPECT_EQ(text->PlainText().find("renamed-host"), std::string::npos);
    source->SetUserName("renamed-host");
    TestApp().UpdateAllDocumentViews(nullptr, viewhint::kAddressNamesChanged, nullptr);
    EXPECT_TRUE(WaitFor([&] {
        return text->PlainText().find("renamed-host") != std::string::npos;
    })) << text->PlainText();

    // The hex pane's lines are wider than the pane: it scrolls sideways.
    frame->Layout();
    PumpEvents();
    EXPECT_GT(hex->GetVirtualSize().x, hex->GetClientSize().x);
    EXPECT_TRUE(hex->HasScrollbar(wxHORIZONTAL));
    hex->Scroll(4, -1);
    EXPECT_EQ(hex->GetViewStart().x, 4);
    hex->Scroll(0, -1);
    // A sideways wheel (a touchpad's), and the wheel with Shift.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelAxis = wxMOUSE_WHEEL_HORIZONTAL;
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    hex->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(hex->GetViewStart().x, 3);
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    wheel.m_wheelRotation = -120;
    wheel.SetShiftDown(true);
    hex->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(hex->GetViewStart().x, 6);
    EXPECT_EQ(hex->GetViewStart().y, 0);
    hex->Scroll(0, -1);
    SaveScreenshot(frame, "packet_list_panes_renamed.png");

    // A view filter that hides the shown packet empties the panes and says
    // what it hides.
    FilterOutEveryProtocol(*frame);
    ASSERT_NE(frame->Container().viewFilterBit, 0u);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_TRUE(WaitFor([&] { return text->PlainText().empty() && hex->PlainText().empty(); }))
        << text->PlainText();
    const wxString note = wxString::Format("View filter: 0 of %ld packets shown", rows);
    EXPECT_EQ(frame->FilterNote(), note);
    wxTheApp->ProcessIdle();
    PumpEvents();
    SaveScreenshot(frame, "packet_list_view_filter_note.png");

    SendCommand(frame, plcmd::kRemoveViewFilter);
    PumpEvents();
    EXPECT_EQ(grid->GetNumberRows(), rows);
    EXPECT_EQ(frame->FilterNote(), "");

    source->SetUserName("");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    wxTheApp->CallAfter([] {
        if (CMainFrame* main = TestApp().GetMainFrame()) SendCommand(main, kCmdAppExit);
    });
    EXPECT_EQ(wxTheApp->OnRun(), 0);
}

// A list that still collects (its replay has ended, the list has not been
// stopped) takes a view filter at once: the rows, the panes and the note.
TEST(PacketListPanes, AViewFilterActsAtOnceOnAListThatStillCollects) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    CPacketListFrame* frame = NewPacketList();
    ASSERT_NE(frame, nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    ASSERT_TRUE(WaitForEveryPacketShown(*frame));
    const long rows = grid->GetNumberRows();
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, 1));

    std::string noteBeforeOk = "(dialog not shown)";
    FilterOutEveryProtocol(*frame, [&] { noteBeforeOk = frame->FilterNote().utf8_string(); });
    EXPECT_EQ(noteBeforeOk, "") << "no filter applied yet";
    auto* doc = dynamic_cast<CVexaDoc*>(frame->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsCollecting());
    EXPECT_EQ(grid->GetNumberRows(), 0);
    CRtfPane* text = frame->DumpView()->Pane();
    CRtfPane* hex = frame->HexView()->Pane();
    EXPECT_TRUE(WaitFor([&] { return text->PlainText().empty() && hex->PlainText().empty(); }))
        << text->PlainText();
    EXPECT_EQ(frame->FilterNote().utf8_string(),
              "View filter: 0 of " + std::to_string(rows) + " packets shown");
    wxTheApp->ProcessIdle();
    PumpEvents();
    SaveScreenshot(frame, "packet_list_view_filter_collecting.png");

    // Given back, the filter shows every packet again, each once.
    SendCommand(frame, plcmd::kRemoveViewFilter);
    PumpEvents();
    EXPECT_EQ(grid->GetNumberRows(), rows);
    EXPECT_EQ(frame->Container().packetsHeld.load(), rows);
    EXPECT_EQ(frame->FilterNote(), "");
    EXPECT_TRUE(doc->IsCollecting());

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    wxTheApp->CallAfter([] {
        if (CMainFrame* main = TestApp().GetMainFrame()) SendCommand(main, kCmdAppExit);
    });
    EXPECT_EQ(wxTheApp->OnRun(), 0);
}

// Renamed network addresses, IPv4 and IPv6 alike, show on their lines of the
// decoded text at once.
TEST(PacketListPanes, NetworkAddressLinesFollowRenames) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    // Plain and multicast DNS over IPv4 and IPv6.
    CPacketListFrame* frame = OpenSavedList(SecondReplayedCapture(), "renames.kpz");
    ASSERT_NE(frame, nullptr);
    CBufferDataSrcBase& source = frame->ListView()->DataSource();
    const long rows = frame->ListView()->Grid()->GetNumberRows();
    CRtfPane* text = frame->DumpView()->Pane();
    // The source line of the network header, with the name in brackets.
    const auto shownOnSourceLine = [&](const std::string& name) {
        for (const std::string& line : PaneLines(*text)) {
            const size_t start = line.find_first_not_of('\t');
            if (start != std::string::npos && line.compare(start, 4, "Src\t") == 0 &&
                line.find("(" + name + ")") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    struct Case {
        bool ipv6;
        std::string name;
    };
    for (const Case& c : {Case{false, "renamed-v4-host"}, Case{true, "renamed-v6-host"}}) {
        SCOPED_TRACE(c.name);
        const long row = RowOfFamily(source, rows, c.ipv6);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(SelectAndWaitForPanes(*frame, row));
        CPacketDecodeInfo* info = source.GetRowDecodeInfo(row);
        ASSERT_NE(info, nullptr);
        auto* address = dynamic_cast<CAddrInfo*>(info->l3Source);
        info->Release();
        ASSERT_NE(address, nullptr);
        EXPECT_FALSE(shownOnSourceLine(c.name));
        address->SetUserName(c.name);
        TestApp().UpdateAllDocumentViews(nullptr, viewhint::kAddressNamesChanged, nullptr);
        EXPECT_TRUE(WaitFor([&] { return shownOnSourceLine(c.name); })) << text->PlainText();
        address->SetUserName("");
    }

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// An address filter that hides the shown packet, far down the list, leaves
// no row selected while the panes are empty: the rows that stay are fewer
// than the row the grid's cursor was on, and the grid moves it by itself.
TEST(PacketListPanes, AnAddressFilterHidingTheShownPacketLeavesNoRowSelected) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    // 245 frames, 128 of them not IPv6 (the IPv6 filter passes them); 15
    // IPv6 frames to 10::2, frame 242 to 10::1.
    CPacketListFrame* frame =
        OpenSavedList(std::string(VEXA_CAPTURES_DIR) + "/pim-packet-assortment.pcap", "pim.kpz");
    ASSERT_NE(frame, nullptr);
    CBasePacketListView* view = frame->ListView();
    CPacketGrid* grid = view->Grid();
    ASSERT_TRUE(WaitFor([&] { return grid->GetNumberRows() == 245; }));
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, 241));
    PumpEvents();
    EXPECT_TRUE(grid->IsInSelection(241, 0));

    IncludeIpv6Destination(*frame, "10::2");
    EXPECT_EQ(grid->GetNumberRows(), 143);
    EXPECT_EQ(frame->FilterNote(), "View filter: 143 of 245 packets shown");
    CRtfPane* text = frame->DumpView()->Pane();
    CRtfPane* hex = frame->HexView()->Pane();
    EXPECT_TRUE(WaitFor([&] { return !view->DataSource().Request().IsBusy(); }));
    wxTheApp->ProcessIdle();
    PumpEvents();
    EXPECT_EQ(text->PlainText(), "");
    EXPECT_EQ(hex->PlainText(), "");
    EXPECT_TRUE(grid->GetSelectedRows().IsEmpty())
        << "row " << grid->GetSelectedRows()[0] << " selected";
    SaveScreenshot(frame, "packet_list_address_filter_hides_shown.png");

    // A click on a row that stays shows it, selected.
    ASSERT_TRUE(SelectAndWaitForPanes(*frame, 3));
    PumpEvents();
    EXPECT_TRUE(grid->IsInSelection(3, 0));
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// OK in the View Filter dialog after the columns alone changed sets no view
// filter: every row stays and no note speaks of a filter. A protocol left
// out does set one.
TEST(PacketListPanes, AColumnsChangeAloneSetsNoViewFilter) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    CPacketListFrame* frame = OpenSavedList(SecondReplayedCapture(), "columns.kpz");
    ASSERT_NE(frame, nullptr);
    CPacketGrid* grid = frame->ListView()->Grid();
    const long rows = grid->GetNumberRows();
    const int columns = grid->GetNumberCols();
    ASSERT_GT(columns, 1);

    WhenModal<omSettingsDlg>([](omSettingsDlg& dialog) {
        auto* page = dynamic_cast<CDlgPListColSettings*>(ShowSettingsPage(dialog, "plcols"));
        if (!page) {
            ADD_FAILURE() << "no Packet List Columns page";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        page->GetGrid()->SelectRow(0);
        page->OnRemove();
        PressButton(dialog, wxID_OK);
    });
    SendCommand(frame, plcmd::kViewFilter);
    PumpEvents();
    EXPECT_TRUE(WaitFor([&] { return grid->GetNumberCols() == columns - 1; }))
        << grid->GetNumberCols() << " columns";
    EXPECT_EQ(frame->Container().viewFilterBit, 0u);
    wxTheApp->ProcessIdle();
    PumpEvents();
    EXPECT_EQ(frame->FilterNote(), "");
    EXPECT_EQ(grid->GetNumberRows(), rows);

    FilterOutEveryProtocol(*frame);
    EXPECT_NE(frame->Container().viewFilterBit, 0u);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
