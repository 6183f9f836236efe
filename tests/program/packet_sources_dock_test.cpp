// The docked Packet Sources window and the source page of a new document's
// settings dialog, in the running program: names that stay readable beside
// the condition of their source, and the notices of an adapter whose link
// goes down and comes back.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "capture/capture_manager.h"
#include "capture/device_info.h"
#include "capture/gui/dlg_select_packet_sources.h"
#include "capture/gui/doc_prompt.h"
#include "capture/gui/packet_sink_view.h"
#include "capture/gui/packet_source_doc.h"
#include "capture/gui/packet_source_view.h"
#include "capture/gui/source_condition_notice.h"
#include "capture/packet_source.h"
#include "shell/gui/main_frame.h"
#include "tests/platform/capture/test_network.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

CPacketSourceView* SourceView() {
    wxDocument* doc = TestApp().GetPacketSourceDocument();
    if (!doc || doc->GetViews().empty()) return nullptr;
    return dynamic_cast<CPacketSourceView*>(doc->GetViews().GetFirst()->GetData());
}

// Every text of the grid's cells fits its column.
void ExpectCellsFit(wxGrid& grid) {
    wxClientDC dc(grid.GetGridWindow());
    dc.SetFont(grid.GetDefaultCellFont());
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
        for (int row = 0; row < grid.GetNumberRows(); ++row) {
            const wxString text = grid.GetCellValue(row, col);
            EXPECT_LE(dc.GetTextExtent(text).x + 6, grid.GetColSize(col)) << text;
        }
    }
}

void ShootAtBothSizes(const std::string& name) {
    CMainFrame* frame = TestApp().GetMainFrame();
    for (const wxSize size : {wxSize(1600, 1000), wxSize(1280, 800)}) {
        frame->SetSize(size);
        PumpEvents();
        SaveScreenshot(frame, name + "_" + std::to_string(size.x) + ".png");
    }
}

}  // namespace

// Five replayed files that have played to their end: at the dock's default
// width ordinary names show whole with "ended" in their row heading, the two
// long names that differ only at their end are cut in their middle and show
// whole in their tooltips, and no two names read alike. The source page of a
// new document lists every name the same way beside its condition, which
// stays in sight, and the Info box holds the names whole. The sinks pane shows a document's whole
// title.
TEST(DockNames, NamesStayReadableBesideTheirConditionInTheDockAndOnTheSourcePage) {
    const auto replays = DockNamesReplays();
    const CCaptureManager& capture = TestApp().GetCaptureManager();
    ASSERT_EQ(capture.Sources().size(), replays.size());
    CPacketSourceView* view = SourceView();
    ASSERT_NE(view, nullptr);
    wxGrid& grid = *view->GetGrid();
    ASSERT_NE(NewDocument(kCmdFileNewPacketList), nullptr);
    ASSERT_TRUE(WaitFor([&] {
        return std::all_of(capture.Sources().begin(), capture.Sources().end(),
                           [](const auto& source) { return source->HasEnded(); });
    })) << "every replay played to its end";
    ASSERT_TRUE(WaitFor([&] {
        for (size_t i = 0; i < replays.size(); ++i) {
            if (grid.GetRowLabelValue(static_cast<int>(2 * i + 1)) != "ended") return false;
        }
        return true;
    }));

    std::set<wxString> shown;
    for (size_t i = 0; i < replays.size(); ++i) {
        const wxString name = wxString::FromUTF8(replays[i].first);
        const wxString cell = grid.GetCellValue(static_cast<int>(2 * i), 0);
        SCOPED_TRACE(cell.utf8_string());
        EXPECT_EQ(grid.GetRowLabelValue(static_cast<int>(2 * i)), wxString::Format("%zu", i + 1));
        if (name.length() < 30) {
            EXPECT_EQ(cell, name) << "an ordinary name shows whole at the default width";
        } else {
            EXPECT_TRUE(ShortenedFrom(cell, name)) << "both ends kept around an ellipsis";
        }
        EXPECT_EQ(view->NameTip(i), name + " (ended)");
        shown.insert(cell);
    }
    EXPECT_EQ(shown.size(), replays.size()) << "no two names read alike";
    ExpectCellsFit(grid);
    const int room = grid.GetClientSize().x - grid.GetRowLabelSize();
    EXPECT_LE(grid.GetColSize(0) + grid.GetColSize(1), room) << "the loss counters in sight";

    std::vector<std::string> listed, conditions;
    wxString info;
    bool conditionsInSight = false;
    wxDocument* stats = NewDocument(kCmdFileNewStatistics, [&](omSettingsDlg& dialog) {
        wxListCtrl* adapters = ShowPacketSourcesPage(dialog);
        if (!adapters) return;
        PumpEvents();
        for (long row = 0; row < adapters->GetItemCount(); ++row) {
            listed.push_back(adapters->GetItemText(row, 1).utf8_string());
            conditions.push_back(adapters->GetItemText(row, 2).utf8_string());
        }
        const int columns =
            adapters->GetColumnWidth(0) + adapters->GetColumnWidth(1) + adapters->GetColumnWidth(2);
        conditionsInSight = columns <= adapters->GetClientSize().x;
        auto* box = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDlgSelectPacketSources::kInfoId));
        if (box) info = box->GetValue();
        SaveScreenshot(&dialog, "program_source_page_names.png");
    });
    ASSERT_NE(stats, nullptr);
    std::vector<std::string> names;
    for (const auto& [name, file] : replays) names.push_back(name);
    ASSERT_EQ(listed.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (listed[i] != names[i]) {
            EXPECT_TRUE(ShortenedFrom(wxString::FromUTF8(listed[i]), wxString::FromUTF8(names[i])))
                << listed[i];
        }
    }
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), names.size())
        << "no two names read alike on the source page";
    EXPECT_EQ(conditions, std::vector<std::string>(replays.size(), "ended"));
    EXPECT_TRUE(conditionsInSight);
    for (const std::string& name : names) {
        EXPECT_NE(info.Find(wxString::FromUTF8(name + " (ended)")), wxNOT_FOUND) << info;
    }

    // The sinks pane: the statistics document's title whole beside its row's
    // fill bar column.
    CPacketSinkView* sinks = TestApp().GetSinkView();
    ASSERT_NE(sinks, nullptr);
    ASSERT_EQ(sinks->SinkCount(), 2u) << "the packet list and the statistics";
    EXPECT_EQ(sinks->GetGrid()->GetCellValue(1, 0), stats->GetUserReadableName());
    ExpectCellsFit(*sinks->GetGrid());

    ShootAtBothSizes("program_dock_names");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

namespace {

// The packet source of the namespace's adapter and its index.
const CPacketSource* LiveLinkSource(size_t* index) {
    const auto& sources = TestApp().GetCaptureManager().Sources();
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i]->GetDeviceInfo()->adapterName == kLiveLinkAdapter) {
            *index = i;
            return sources[i].get();
        }
    }
    return nullptr;
}

size_t OpenNotices() {
    size_t open = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        open += dynamic_cast<CSourceConditionNotice*>(window) && !window->IsBeingDeleted();
    }
    return open;
}

wxString StatusLine() {
    wxStatusBar* status = TestApp().GetMainFrame()->GetStatusBar();
    return status ? status->GetStatusText(0) : wxString();
}

}  // namespace

// A link that goes down and comes back, again and again, while a packet
// list collects from it: one notice window, brought up to date each time
// (a warning while it is down, information once it is up again), never a
// message box that waits; the row heading says "went down" while it is.
// With its notice closed, good news opens none and goes to the status line.
// A list started on the adapter while it is down says so on the status
// line; the notice has told it already, so no message box repeats it.
TEST(LiveLink, AFlappingLinkKeepsOneNoticeUpToDateAndAStartWhileDownSaysSo) {
    if (!LiveLinkReady()) GTEST_SKIP() << "no network namespace can be made here";
    size_t index = 0;
    const CPacketSource* source = LiveLinkSource(&index);
    ASSERT_NE(source, nullptr) << TestApp().GetCaptureManager().StatusText();
    CPacketSourceView* view = SourceView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(NewDocument(kCmdFileNewPacketList), nullptr);
    const auto heading = [&] {
        return view->GetGrid()->GetRowLabelValue(static_cast<int>(2 * index + 1));
    };
    const auto told = [&](bool good) {
        CSourceConditionNotice* notice = view->ConditionNotice(index);
        return notice && notice->IsShown() && notice->IsGoodNews() == good;
    };
    // The veth peer goes down with the adapter: each has a notice of its own.
    size_t notices = 0;
    for (int flap = 0; flap < 3; ++flap) {
        SCOPED_TRACE(flap);
        ASSERT_TRUE(SetInterfaceDown(kLiveLinkAdapter));
        ASSERT_TRUE(WaitFor([&] { return told(false); }));
        EXPECT_NE(view->ConditionNotice(index)->GetText().Find("went down"), wxNOT_FOUND);
        EXPECT_EQ(heading(), "went down");
        ASSERT_TRUE(SetInterfaceUp(kLiveLinkAdapter));
        ASSERT_TRUE(WaitFor([&] { return told(true); }));
        EXPECT_NE(view->ConditionNotice(index)->GetText().Find("is up again"), wxNOT_FOUND);
        EXPECT_EQ(heading(), "");
        if (flap == 0) notices = OpenNotices();
        EXPECT_EQ(OpenNotices(), notices) << "brought up to date, not stacked";
    }
    EXPECT_GE(notices, 1u);
    EXPECT_LE(notices, 2u);
    EXPECT_NE(StatusLine().Find("is up again"), wxNOT_FOUND) << StatusLine();
    EXPECT_TRUE(TestApp().messages.empty()) << ::testing::PrintToString(TestApp().messages);

    // Closed by the user: the next bad news opens a notice again, good news none.
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<CSourceConditionNotice*>(window)) window->Close();
    }
    PumpEvents();
    ASSERT_TRUE(SetInterfaceDown(kLiveLinkAdapter));
    ASSERT_TRUE(WaitFor([&] { return told(false); }));
    ShootAtBothSizes("program_link_down");
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<CSourceConditionNotice*>(window)) window->Close();
    }
    PumpEvents();
    ASSERT_TRUE(SetInterfaceUp(kLiveLinkAdapter));
    ASSERT_TRUE(WaitFor([&] { return source->Condition() == SourceCondition::kCapturing; }));
    ASSERT_TRUE(WaitFor([&] { return StatusLine().Find("is up again") != wxNOT_FOUND; }));
    PumpEvents();
    EXPECT_EQ(OpenNotices(), 0u);

    // A packet list of this adapter alone, started while its link is down.
    ASSERT_TRUE(SetInterfaceDown(kLiveLinkAdapter));
    ASSERT_TRUE(WaitFor([&] { return source->Condition() == SourceCondition::kDown; }));
    ASSERT_TRUE(WaitFor([&] { return told(false); }));
    TestApp().messages.clear();
    TestApp().GetMainFrame()->SetStatusText("");
    wxDocument* list = NewDocument(kCmdFileNewPacketList, [](omSettingsDlg& dialog) {
        wxListCtrl* adapters = ShowPacketSourcesPage(dialog);
        if (!adapters) return;
        for (long row = 0; row < adapters->GetItemCount(); ++row) {
            adapters->CheckItem(row, adapters->GetItemText(row, 1) == kLiveLinkAdapter);
        }
    });
    ASSERT_NE(list, nullptr);
    const std::string said = "Packet source " + std::to_string(index + 1) + " (" +
                             kLiveLinkAdapter +
                             ") went down: it delivers no packets until it is up again.";
    EXPECT_TRUE(WaitFor([&] { return StatusLine() == said; })) << StatusLine();
    PumpEvents();
    EXPECT_TRUE(TestApp().messages.empty()) << ::testing::PrintToString(TestApp().messages);
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
