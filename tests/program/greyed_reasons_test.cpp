// A greyed control the user reaches for says why: Save and Save As of a
// list that still captures name Capture > Stop in the status bar while the
// File menu is open, as Print Setup and the empty Recent File list do, and Save Page and Load Page
// of a page with nothing to save say so in their tooltip. The Export and Import buttons of the
// filter settings page open choosers titled after what they do.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/tooltip.h>

#include <string>
#include <vector>

#include "addressdb/gui/dlg_filter_load_save.h"
#include "capture/gui/doc_prompt.h"
#include "foundation/ui/gui/settings_manager_dlg.h"
#include "packetlist/gui/packet_list_frame.h"
#include "resources/command_ids.h"
#include "shell/gui/dlg_type_filter.h"
#include "shell/gui/main_frame.h"
#include "tests/cancelled_file_choosers.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

namespace {

// What the status bar says while the window's menu `title` is open.
std::string StatusWhileMenuOpen(wxFrame& frame, const wxString& title) {
    wxMenuBar* bar = frame.GetMenuBar();
    const int index = bar ? bar->FindMenu(title) : wxNOT_FOUND;
    if (index == wxNOT_FOUND) {
        ADD_FAILURE() << "no menu " << title;
        return {};
    }
    wxMenu* menu = bar->GetMenu(static_cast<size_t>(index));
    wxStatusBar* status = TestApp().GetMainFrame()->GetStatusBar();
    const wxString before = status->GetStatusText(0);
    wxMenuEvent opened(wxEVT_MENU_OPEN, 0, menu);
    opened.SetEventObject(menu);
    frame.GetEventHandler()->ProcessEvent(opened);
    const std::string shown = status->GetStatusText(0).utf8_string();
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, menu);
    closed.SetEventObject(menu);
    frame.GetEventHandler()->ProcessEvent(closed);
    EXPECT_EQ(status->GetStatusText(0), before) << "a closed menu leaves the status bar as it was";
    return shown;
}

// The File menu's items greyed on a fresh start whatever the window.
const std::string kAlwaysGreyed =
    "Print Setup: This program does not print: reports and charts are saved as files.   "
    "Recent File: No file has been opened or saved yet.";

std::string ToolTipOf(wxWindow* window) {
    wxToolTip* tip = window ? window->GetToolTip() : nullptr;
    return tip ? tip->GetTip().utf8_string() : std::string();
}

}  // namespace

// The replay ends at once, but the list collects until Capture > Stop.
TEST(GreyedReasons, SaveOfAListThatStillCapturesSaysToStopTheCaptureFirst) {
    CPacketListFrame* list = NewPacketList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&] { return list->ListView()->Grid()->GetNumberRows() > 0; }));
    EXPECT_FALSE(MenuEnabled(list, cmd::kFileSave));
    EXPECT_FALSE(MenuEnabled(list, cmd::kFileSaveAs));
    EXPECT_EQ(StatusWhileMenuOpen(*list, "File"),
              "Save, Save As: Stop the capture first (Capture > Stop).   " + kAlwaysGreyed);
    SaveScreenshot(TestApp().GetMainFrame(), "greyed_save_reason.png");

    SendCommand(list, doccmd::kStopCollect);
    PumpEvents();
    EXPECT_TRUE(MenuEnabled(list, cmd::kFileSave));
    EXPECT_TRUE(MenuEnabled(list, cmd::kFileSaveAs));
    EXPECT_EQ(StatusWhileMenuOpen(*list, "File"), kAlwaysGreyed);

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// On a fresh start, in the main window and in a list's window alike.
TEST(GreyedReasons, PrintSetupAndAnEmptyRecentFileListSayWhyTheyAreGreyed) {
    EXPECT_FALSE(MenuEnabled(TestApp().GetMainFrame(), appcmd::kCmdFilePrintSetup));
    EXPECT_EQ(StatusWhileMenuOpen(*TestApp().GetMainFrame(), "File"), kAlwaysGreyed);
    SaveScreenshot(TestApp().GetMainFrame(), "greyed_print_setup_reason.png");

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

// The filter settings page saves no page of its own: Save Page and Load Page
// say so; on the protocol type filter page they are enabled and say nothing.
TEST(GreyedReasons, SavePageAndLoadPageSayWhyTheyAreGreyedAndExportIsTitledExport) {
    CancelledFileChoosers shown;
    std::vector<std::string> greyed;
    std::vector<std::string> usable;
    NewDocument(appcmd::kCmdFileNewPacketList, [&](omSettingsDlg& dialog) {
        ASSERT_NE(ShowSettingsPage(dialog, CDlgFilterLoadSave::kKey), nullptr);
        for (int id : {omSettingsDlg::kSavePageId, omSettingsDlg::kLoadPageId}) {
            wxWindow* button = dialog.FindWindow(id);
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->IsEnabled());
            greyed.push_back(ToolTipOf(button));
        }
        PressButton(dialog, CDlgFilterLoadSave::kExportId);
        PressButton(dialog, CDlgFilterLoadSave::kImportId);
        ASSERT_NE(ShowSettingsPage(dialog, CDlgTypeFilter::kKey), nullptr);
        for (int id : {omSettingsDlg::kSavePageId, omSettingsDlg::kLoadPageId}) {
            wxWindow* button = dialog.FindWindow(id);
            EXPECT_TRUE(button->IsEnabled());
            usable.push_back(ToolTipOf(button));
        }
    });
    const std::string nothing = "This page has nothing to save or load.";
    EXPECT_EQ(greyed, (std::vector<std::string>{nothing, nothing}));
    EXPECT_EQ(usable, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(shown.titles,
              (std::vector<std::string>{"Export Filter Settings", "Import Filter Settings"}));

    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
