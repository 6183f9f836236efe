// View > Customize as a user meets it: the Tabbed MDI page moves the tabs of
// the document windows, to the top on Apply and back to the bottom, where
// they start, on OK; the dialog shows its page caption and every control of
// the page whole; the next start puts the tabs where the user left them.

#include <gtest/gtest.h>
#include <wx/mdi.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/gtk_call.h"
#include "shell/gui/customize_pages.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/mdi_tab_position.h"
#include "shell/gui/vexa_customize_manager.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

using namespace appcmd;

namespace {

enum class Tabs { kTop, kBottom, kUnknown };

const char* Name(Tabs tabs) {
    return tabs == Tabs::kTop ? "top" : tabs == Tabs::kBottom ? "bottom" : "unknown";
}

// Where the notebook of the main window's document area draws its tabs, as
// GTK tells it.
Tabs NotebookTabs() {
    using GetTabPos = int (*)(void* notebook);
    static const auto getTabPos = GtkCall<GetTabPos>("gtk_notebook_get_tab_pos");
    wxMDIClientWindowBase* client = TestApp().GetMainFrame()->GetClientWindow();
    if (!getTabPos || !client || !client->GetHandle()) return Tabs::kUnknown;
    switch (getTabPos(client->GetHandle())) {
        case kGtkPosTop:
            return Tabs::kTop;
        case kGtkPosBottom:
            return Tabs::kBottom;
        default:
            return Tabs::kUnknown;
    }
}

// Where the tabs are as the user sees them: the strip beside the active
// document window, above or below it inside the document area.
Tabs TabsOnScreen() {
    CMainFrame* main = TestApp().GetMainFrame();
    wxMDIClientWindowBase* client = main->GetClientWindow();
    wxMDIChildFrame* child = main->GetActiveChild();
    if (!client || !child) return Tabs::kUnknown;
    const wxRect area = client->GetScreenRect();
    const wxRect page = child->GetScreenRect();
    const int above = page.GetTop() - area.GetTop();
    const int below = area.GetBottom() - page.GetBottom();
    if (above > below) return Tabs::kTop;
    if (below > above) return Tabs::kBottom;
    return Tabs::kUnknown;
}

// Both views agree, once the toolkit has laid the notebook out again.
bool TabsAt(Tabs wanted) {
    return WaitFor([wanted] { return NotebookTabs() == wanted && TabsOnScreen() == wanted; });
}

// The Tabbed MDI page of the dialog View > Customize opens, as a click on
// its entry shows it; null when there is none.
CCustomizeTabbedMdiPage* OpenTabbedMdiPage(CVexaCustomizeManager*& dialog) {
    dialog = OpenCustomize();
    if (!dialog) return nullptr;
    ClickBarEntry(*dialog, "Tabbed MDI");
    return dynamic_cast<CCustomizeTabbedMdiPage*>(dialog->GetActivePage());
}

// Chooses Top (0) or Bottom (1) as a click on the radio button does.
void ChooseTabPosition(wxRadioBox& placement, int choice) {
    placement.SetSelection(choice);
    wxCommandEvent chosen(wxEVT_RADIOBOX, placement.GetId());
    chosen.SetInt(choice);
    chosen.SetEventObject(&placement);
    placement.GetEventHandler()->ProcessEvent(chosen);
}

// The controls of the active page that are cut: smaller than they need or
// reaching out of the page.
std::vector<std::string> CutControls(COXCustomizeManager& dialog) {
    std::vector<std::string> cut;
    wxWindow* page = dialog.GetActivePage()->GetWindow();
    const wxRect inside(wxPoint(0, 0), page->GetClientSize());
    for (wxWindow* control : page->GetChildren()) {
        const wxString name = control->GetLabel().empty()
                                  ? wxString(control->GetClassInfo()->GetClassName())
                                  : control->GetLabel();
        const wxSize best = control->GetBestSize();
        if (control->GetSize().x < best.x || control->GetSize().y < best.y ||
            !inside.Contains(control->GetRect())) {
            cut.push_back(name.utf8_string());
        }
    }
    return cut;
}

}  // namespace

TEST(CustomizeTabs, TheTabbedMdiPageMovesTheDocumentTabsOnApplyAndOk) {
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(NewDocument(kCmdFileNewPacketList), nullptr);
    }
    EXPECT_TRUE(TabsAt(Tabs::kBottom))
        << "the tabs start at the bottom; GTK says " << Name(NotebookTabs())
        << ", the screen shows " << Name(TabsOnScreen());

    CVexaCustomizeManager* dialog = nullptr;
    CCustomizeTabbedMdiPage* page = OpenTabbedMdiPage(dialog);
    ASSERT_NE(page, nullptr);
    wxRadioBox& placement = *page->GetPlacement();
    EXPECT_EQ(placement.GetStringSelection(), "Bottom");

    // The caption above the page shows its whole height, the page every
    // control whole.
    auto* caption = dynamic_cast<wxStaticText*>(dialog->FindWindow(COXCustomizeManager::kTitleId));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetLabel(), "Tabbed MDI");
    EXPECT_GE(caption->GetPosition().y, 0);
    EXPECT_GE(caption->GetSize().y, caption->GetBestSize().y);
    EXPECT_TRUE(CutControls(*dialog).empty()) << ::testing::PrintToString(CutControls(*dialog));
    SaveScreenshot(dialog, "customize_tabbed_mdi.png");

    ChooseTabPosition(placement, 0);
    ASSERT_TRUE(PressButton(*dialog, COXCustomizeManager::kApplyId));
    EXPECT_TRUE(TabsAt(Tabs::kTop))
        << "GTK says " << Name(NotebookTabs()) << ", the screen shows " << Name(TabsOnScreen());
    SaveScreenshot(TestApp().GetMainFrame(), "customize_tabs_top.png");

    ChooseTabPosition(placement, 1);
    ASSERT_TRUE(PressButton(*dialog, wxID_OK));
    PumpEvents();
    EXPECT_TRUE(TabsAt(Tabs::kBottom))
        << "GTK says " << Name(NotebookTabs()) << ", the screen shows " << Name(TabsOnScreen());

    // The user leaves them at the top and ends the program.
    page = OpenTabbedMdiPage(dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPlacement()->GetStringSelection(), "Bottom");
    ChooseTabPosition(*page->GetPlacement(), 0);
    ASSERT_TRUE(PressButton(*dialog, wxID_OK));
    EXPECT_TRUE(TabsAt(Tabs::kTop));
    StartAgainAfterExit("CustomizeTabs.TheNextStartPutsTheTabsWhereTheUserLeftThem");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(CustomizeTabs, TheNextStartPutsTheTabsWhereTheUserLeftThem) {
    if (!StartedAgain()) {
        GTEST_SKIP() << "runs as the start after TheTabbedMdiPageMovesTheDocumentTabsOnApplyAndOk";
    }
    ASSERT_NE(NewDocument(kCmdFileNewPacketList), nullptr);
    EXPECT_TRUE(TabsAt(Tabs::kTop))
        << "GTK says " << Name(NotebookTabs()) << ", the screen shows " << Name(TabsOnScreen());
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
