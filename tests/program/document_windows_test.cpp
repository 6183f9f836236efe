// The windows of documents as the user tells them apart: two windows of one
// packet list are numbered in their titles, two documents of one kind are
// numbered in theirs, and File > Exit brings the document it asks about to
// the front.

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/mdi.h>
#include <wx/toplevel.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/capture_manager.h"
#include "capture/gui/doc_prompt.h"
#include "capture/packet_source.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_dump_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_hex_view.h"
#include "packetlist/gui/packet_list_frame.h"
#include "packetlist/gui/vexa_doc.h"
#include "packetlist/gui/vexa_rtf_view.h"
#include "shell/gui/main_frame.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"
#include "tests/run_tool.h"

using namespace appcmd;

namespace {

wxString Marked(const wxString& title, const wxDocument& doc) {
    return doc.IsModified() ? title + "*" : title;
}

}  // namespace

TEST(DocumentWindows, NewWindowNumbersTheTitlesAndExitAsksInFrontOfTheDocument) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    CPacketListFrame* first = NewPacketList();
    ASSERT_NE(first, nullptr);
    wxDocument* doc = first->GetDocument();
    ASSERT_TRUE(WaitFor([&] { return first->ListView()->Grid()->GetNumberRows() > 0; }));
    const wxString name = doc->GetUserReadableName();
    EXPECT_EQ(first->GetTitle(), Marked(name, *doc));

    CPacketListFrame* second = NewWindowOf(*first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetTitle(), Marked(name + ":1", *doc));
    EXPECT_EQ(second->GetTitle(), Marked(name + ":2", *doc));
    second->Activate();
    wxTheApp->ProcessIdle();
    PumpEvents();
    EXPECT_EQ(TestApp().GetMainFrame()->GetTitle(), "Vexa - " + second->GetTitle());
    SaveScreenshot(TestApp().GetMainFrame(), "document_windows_numbered.png");
    // The one left takes the plain name again.
    second->Close(true);
    PumpEvents();
    EXPECT_EQ(doc->GetViews().GetCount(), 1u);
    EXPECT_EQ(first->GetTitle(), Marked(name, *doc));

    // Two lists with changes, the later one (a saved list with a new
    // bookmark) in front: each question comes with its own document in front.
    const std::string kpz = TestHome() + "/out/front.kpz";
    RunTool(std::string(VEXA_DUMP_TOOL) + " --save '" + kpz + "' '" + ReplayedCapture() + "'");
    wxDocument* saved = TestApp().OpenDocumentFile(kpz);
    ASSERT_NE(saved, nullptr);
    PumpEvents();
    auto* later = dynamic_cast<CPacketListFrame*>(saved->GetFirstView()->GetFrame());
    ASSERT_NE(later, nullptr);
    ASSERT_GT(later->ListView()->Grid()->GetNumberRows(), 0);
    later->ListView()->Grid()->SetGridCursor(0, 0);
    SendCommand(later, plcmd::kToggleBookmark);
    ASSERT_TRUE(WaitFor([&] { return doc->IsModified() && saved->IsModified(); }));
    later->Activate();
    PumpEvents();
    std::vector<std::string> asked;
    std::vector<std::string> inFront;
    DocPromptOverride prompt([&](const std::string& text, long) {
        asked.push_back(text);
        const auto* child =
            dynamic_cast<const wxDocMDIChildFrame*>(TestApp().GetMainFrame()->GetActiveChild());
        inFront.push_back(child && child->GetDocument()
                              ? "Save changes to " +
                                    child->GetDocument()->GetUserReadableName().utf8_string() + "?"
                              : std::string());
        return wxNO;
    });
    EXPECT_EQ(ExitProgram(), 0);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(inFront, asked);
}

// A second statistics or load-over-time document of the same kind is
// numbered, in its title and in its window's; a third after the first is
// closed takes the number that is free.
TEST(DocumentWindows, TwoDocumentsOfOneKindReadApart) {
    for (const int command : {kCmdFileNewStatistics, kCmdFileNewLoadOverTime}) {
        SCOPED_TRACE(command);
        wxDocument* first = NewDocument(command);
        wxDocument* second = NewDocument(command);
        ASSERT_TRUE(first && second);
        const wxString name = first->GetTitle();
        EXPECT_EQ(second->GetTitle(), name + " (2)");
        auto* frame = dynamic_cast<wxTopLevelWindow*>(second->GetFirstView()->GetFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->GetTitle().StartsWith(name + " (2)")) << frame->GetTitle();
        first->DeleteAllViews();
        PumpEvents();
        wxDocument* third = NewDocument(command);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->GetTitle(), name);
        second->DeleteAllViews();
        third->DeleteAllViews();
        PumpEvents();
    }
    EXPECT_EQ(ExitProgram(), 0);
}

// Window > New Window on a list that still collects (its replay has ended,
// the list has not been stopped): the new window shows the same rows at
// once, and its panes the packet of the row it shows selected.
TEST(DocumentWindows, NewWindowOfAListThatStillCollectsShowsItsRowsAtOnce) {
    TestApp().GetMainFrame()->SetSize(wxDisplay(0u).GetClientArea());
    CPacketListFrame* first = NewPacketList();
    ASSERT_NE(first, nullptr);
    auto* doc = dynamic_cast<CVexaDoc*>(first->GetDocument());
    ASSERT_NE(doc, nullptr);
    const CCaptureManager& capture = TestApp().GetCaptureManager();
    CPacketGrid* firstGrid = first->ListView()->Grid();
    ASSERT_TRUE(WaitFor([&] {
        const long held = first->Container().packetsHeld.load();
        return !capture.Sources().empty() && capture.Sources()[0]->HasEnded() && held > 0 &&
               firstGrid->GetNumberRows() == held;
    }));
    const long rows = firstGrid->GetNumberRows();

    CPacketListFrame* second = NewWindowOf(*first);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_TRUE(doc->IsCollecting());
    CPacketGrid* secondGrid = second->ListView()->Grid();
    EXPECT_EQ(secondGrid->GetNumberRows(), rows);
    EXPECT_EQ(second->Container().packetsHeld.load(), rows);
    // The new window shows its cursor row selected, and its panes that
    // packet, as the first window does once that row is chosen there (rows
    // that came in while the list was open highlight nothing by themselves).
    const wxArrayInt selected = secondGrid->GetSelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], firstGrid->GetGridCursorRow());
    first->ListView()->ShowRow(selected[0]);
    CRtfPane* firstText = first->DumpView()->Pane();
    CRtfPane* secondText = second->DumpView()->Pane();
    EXPECT_TRUE(WaitFor([&] {
        return !secondText->PlainText().empty() &&
               secondText->PlainText() == firstText->PlainText() &&
               second->HexView()->Pane()->PlainText() == first->HexView()->Pane()->PlainText();
    })) << secondText->PlainText();
    wxTheApp->ProcessIdle();
    PumpEvents();
    SaveScreenshot(TestApp().GetMainFrame(), "document_windows_new_window_collecting.png");

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
