// The windows of documents as the user tells them apart: two windows of one
// packet list are numbered in their titles, File > Exit brings the document
// it asks about to the front, and a packet list made from the File menu by
// hand (a click on its title, the item's letter) always shows its dialog.

#include <gtest/gtest.h>
#include <wx/mdi.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/gui/base_packet_list_view.h"
#include "packetlist/gui/packet_grid.h"
#include "packetlist/gui/packet_list_frame.h"
#include "shell/gui/main_frame.h"
#include "tests/program/program_test_app.h"

using namespace appcmd;

namespace {

wxDocManager& Documents() { return *TestApp().GetMainFrame()->GetDocumentManager(); }

CPacketListFrame* NewPacketList() {
    const size_t before = Documents().GetDocumentsVector().size();
    WhenModal<omSettingsDlg>([](omSettingsDlg& dialog) { PressButton(dialog, wxID_OK); });
    SendCommand(TestApp().GetMainFrame(), kCmdFileNewPacketList);
    PumpEvents();
    if (Documents().GetDocumentsVector().size() != before + 1) return nullptr;
    wxDocument* doc = Documents().GetDocumentsVector().back();
    return dynamic_cast<CPacketListFrame*>(doc->GetFirstView()->GetFrame());
}

wxString Marked(const wxString& title, const wxDocument& doc) {
    return doc.IsModified() ? title + "*" : title;
}

int ExitProgram() {
    wxTheApp->CallAfter([] {
        if (CMainFrame* frame = TestApp().GetMainFrame()) SendCommand(frame, kCmdAppExit);
    });
    return wxTheApp->OnRun();
}

// Counts the showings of the dialogs of class T; each is cancelled as soon
// as it runs, as the user's Escape would.
template <typename T>
class CancelWhenShown : public wxModalDialogHook {
  public:
    CancelWhenShown() { Register(); }
    int shown = 0;

  protected:
    int Enter(wxDialog* dialog) override {
        auto* wanted = dynamic_cast<T*>(dialog);
        if (!wanted) return wxID_NONE;
        ++shown;
        wxTheApp->CallAfter([wanted] {
            if (wanted->IsModal()) wanted->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

TEST(DocumentWindows, NewWindowNumbersTheTitlesAndExitAsksInFrontOfTheDocument) {
    TestApp().GetMainFrame()->SetSize(wxSize(1600, 1000));
    CPacketListFrame* first = NewPacketList();
    ASSERT_NE(first, nullptr);
    wxDocument* doc = first->GetDocument();
    ASSERT_TRUE(WaitFor([&] { return first->ListView()->Grid()->GetNumberRows() > 0; }));
    const wxString name = doc->GetUserReadableName();
    EXPECT_EQ(first->GetTitle(), Marked(name, *doc));

    SendCommand(first, plcmd::kNewWindow);
    PumpEvents();
    ASSERT_EQ(doc->GetViews().GetCount(), 2u);
    auto* second = dynamic_cast<CPacketListFrame*>(
        static_cast<wxView*>(doc->GetViews().GetLast()->GetData())->GetFrame());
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

    // Two lists that would lose packets, the later one in front: each
    // question comes with its own document in front.
    CPacketListFrame* later = NewPacketList();
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(WaitFor([&] { return later->ListView()->Grid()->GetNumberRows() > 0; }));
    ASSERT_TRUE(WaitFor([&] { return doc->IsModified() && later->GetDocument()->IsModified(); }));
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
                                    child->GetDocument()->GetUserReadableName().utf8_string() +
                                    "?"
                              : std::string());
        return wxNO;
    });
    EXPECT_EQ(ExitProgram(), 0);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(inFront, asked);
}

// The File menu opened with a click on its title and New Packet List chosen
// with its letter, as the user's hand does it: the settings dialog shows
// (and its Cancel makes nothing); the click alone makes nothing either.
TEST(DocumentWindows, ThePacketListOfTheFileMenuAlwaysShowsItsDialog) {
    CMainFrame* main = TestApp().GetMainFrame();
    main->SetSize(wxSize(1600, 1000));
    main->Raise();
    PumpEvents();
    wxMenuBar* bar = main->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const size_t before = Documents().GetDocumentsVector().size();
    CancelWhenShown<omSettingsDlg> dialogs;
    wxUIActionSimulator hand;
    hand.MouseMove(bar->ClientToScreen(wxPoint(12, bar->GetSize().y / 2)));
    PumpEvents();
    hand.MouseClick();
    for (int i = 0; i < 20; ++i) {
        PumpEvents();
        wxMilliSleep(10);
    }
    EXPECT_EQ(dialogs.shown, 0) << "a click on the title only opens the menu";
    EXPECT_EQ(Documents().GetDocumentsVector().size(), before);
    hand.Char('n');
    EXPECT_TRUE(WaitFor([&] { return dialogs.shown > 0; }, 5000)) << "the dialog showed";
    for (int i = 0; i < 20; ++i) {
        PumpEvents();
        wxMilliSleep(10);
    }
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(Documents().GetDocumentsVector().size(), before) << "Cancel makes no list";
    EXPECT_EQ(ExitProgram(), 0);
}
