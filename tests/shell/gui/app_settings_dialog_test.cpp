/*
 * Tests the program's settings manager with its modeless dialog, and the folder chooser. Pages are
 * registered, listed as visible and shown with a tree; OK stores the page shown last and the
 * window's rectangle under vexa-sm, and a second manager shown with the same tree opens on that
 * page at that width. Another test goes through every page of the program and checks that it fits.
 * The chooser tests queue their steps with CallAfter because Choose runs a modal loop.
 */
#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "foundation/ui/gui/settings_page_bar_ctrl.h"
#include "foundation/ui/gui/settings_page_wx.h"
#include "foundation/values/dir_handle.h"
#include "shell/gui/choose_directory_dlg.h"
#include "shell/gui/vexa_settings_manager.h"
#include "tests/gui_test_runner.h"

namespace {

// A minimal page whose key is also its title, so pages can be told apart by key.
class NamedPage : public omSettingsWxPage {
  public:
    explicit NamedPage(std::string key) : key_(std::move(key)) {}
    std::string GetKey() const override { return key_; }
    std::string GetTitle() const override { return key_; }

  private:
    std::string key_;
};

TEST(AppSettingsDialog, ReopensOnThePageShownLastWhereItWasClosed) {
    CVexaSettingsManager manager;
    NamedPage first("first");
    NamedPage second("second");
    ASSERT_TRUE(manager.RegisterPage(first));
    ASSERT_TRUE(manager.RegisterPage(second));
    // The program's pages are registered under their keys and get the filter
    // bit of the opener; pages registered by others do not.
    EXPECT_NE(manager.FindPageByKey("psources"), nullptr);
    EXPECT_NE(manager.FindPageByKey("plcols"), nullptr);
    // Only the pages the manager brings with it get the filter bit; first, registered from
    // outside, keeps 0.
    manager.SetFilterBit(0x40);
    for (const auto& page : manager.GetPages()) EXPECT_EQ(page->GetUserValue(), 0x40);
    EXPECT_EQ(first.GetUserValue(), 0);

    omDir tree;
    // true makes first the page to open on, yet the next run below opens on second because the
    // tree says so.
    ASSERT_TRUE(manager.AddVisiblePage("first", true));
    ASSERT_TRUE(manager.AddVisiblePage("second"));
    omSettingsDlg* dialog = manager.ShowModeless(nullptr, &tree);
    // Events are pumped so that the dialog is laid out and its page shown before it is checked.
    PumpEvents();
    EXPECT_EQ(manager.GetCurrentPage(), &first);
    EXPECT_EQ(dialog->GetHelpTopicFile(), "whatsthis.txt");
    ASSERT_TRUE(manager.ActivatePage(0, 1));
    dialog->SetSize(40, 50, 640, 520);
    PumpEvents();
    // The rectangle is read once events have settled, because the stored width is compared with
    // it.
    const wxRect closedAt = dialog->GetRect();
    dialog->OnOK();
    PumpEvents();

    const omDir state = tree.GetSubDir("vexa-sm");
    ASSERT_FALSE(state.IsNull());
    EXPECT_STREQ(state.GetString("page", ""), "second");
    // The width is stored as r minus l; vw only has to be positive.
    EXPECT_EQ(state.GetInt("r", 0) - state.GetInt("l", 0), closedAt.GetWidth());
    EXPECT_GT(state.GetInt("vw", 0), 0);

    // The next run starts from the tree, though its opener names the first page.
    CVexaSettingsManager next;
    NamedPage again1("first");
    NamedPage again2("second");
    // New page objects with the same keys, so the page is found again by key and not by object.
    next.RegisterPage(again1);
    next.RegisterPage(again2);
    next.AddVisiblePage("first", true);
    next.AddVisiblePage("second");
    omSettingsDlg* reopened = next.ShowModeless(nullptr, &tree);
    PumpEvents();
    EXPECT_EQ(next.GetCurrentPage(), &again2);
    EXPECT_EQ(reopened->GetSize().GetWidth(), closedAt.GetWidth());
    reopened->OnCancel();
    PumpEvents();
}

// Every page of the program, on first use: the window grows until the page
// and the page bar fit, with the buttons below inside the window.
TEST(AppSettingsDialog, EveryPageFitsOnFirstUse) {
    CVexaSettingsManager manager;
    // Only the first page added is marked as the one to open on.
    bool first = true;
    for (const auto& page : manager.GetPages()) {
        ASSERT_TRUE(manager.AddVisiblePage(page->GetKey(), first));
        first = false;
    }
    omDir tree;
    omSettingsDlg* dialog = manager.ShowModeless(nullptr, &tree);
    PumpEvents();
    const omSettingsPageBarCtrl* bar = dialog->GetPageBar();
    EXPECT_GE(bar->GetSize().x, bar->FittingWidth()) << "page names are shown whole";
    const auto& groups = manager.GetBar();
    int pages = 0;
    // Pages are counted over all groups of the bar; the count must equal the number of registered
    // pages, so none is missing from the bar.
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t i = 0; i < groups[g].pages.size(); ++i, ++pages) {
            ASSERT_TRUE(manager.ActivatePage(static_cast<int>(g), static_cast<int>(i)));
            PumpEvents();
            const std::string key = groups[g].pages[i]->GetKey();
            auto* page = dynamic_cast<omSettingsWxPage*>(groups[g].pages[i]);
            ASSERT_NE(page, nullptr) << key;
            const wxWindow* window = page->GetWindow();
            ASSERT_NE(window, nullptr) << key;
            EXPECT_GE(window->GetSize().x, window->GetBestSize().x) << key;
            EXPECT_GE(window->GetSize().y, window->GetBestSize().y) << key;
            const wxWindow* help = dialog->FindWindow(wxID_HELP);
            ASSERT_NE(help, nullptr);
            // The help button, one of the buttons below the page, must lie inside the client area
            // on every page.
            EXPECT_TRUE(wxRect(dialog->GetClientSize()).Contains(help->GetRect())) << key;
        }
    }
    EXPECT_EQ(pages, static_cast<int>(manager.GetPages().size()));
    SaveScreenshot(dialog, "settings_dialog_last_page.png");
    dialog->OnCancel();
    PumpEvents();
}

// Scripted browsing: picks a subfolder of the initial folder and returns true only when the dialog
// passes the expected title.
bool ScriptedBrowser(std::string& out, const std::string& title, const std::string& initial,
                     wxWindow*) {
    out = initial + "/picked";
    return title == "Please choose a folder for default data files:";
}

TEST(AppSettingsDialog, FolderChooserTakesTheEditedFolderOnOkOnly) {
    {
        CChooseDirectoryDlg dialog(nullptr, "/data/vexa",
                                   "Please choose a folder for default data files:");
        dialog.SetBrowser(&ScriptedBrowser);
        // Choose runs the dialog modally, so browsing and OK are queued to run inside its loop.
        wxTheApp->CallAfter([&dialog] {
            dialog.OnBrowse();
            dialog.OnOK();
        });
        EXPECT_EQ(dialog.Choose(), "/data/vexa/picked");
    }
    {
        CChooseDirectoryDlg dialog(nullptr, "/data/vexa", "title");
        wxTheApp->CallAfter([&dialog] {
            dialog.GetFolderEdit()->SetValue("/elsewhere");
            // Closed with cancel, the edited folder is dropped and Choose returns the initial one.
            dialog.EndModal(wxID_CANCEL);  // closed without OK
        });
        EXPECT_EQ(dialog.Choose(), "/data/vexa");
    }
}

// Shown again because a folder could not be used, the chooser says which and
// why; at a first start it has nothing to say.
TEST(AppSettingsDialog, FolderChooserTellsWhyAFolderWasNotTaken) {
    CChooseDirectoryDlg first(nullptr, "/data/vexa", "title");
    // Without a problem no problem label is made at all.
    EXPECT_EQ(first.GetProblemText(), nullptr);
    const std::string problem = "\"/home/u/data\": Not a directory";
    CChooseDirectoryDlg again(nullptr, "/data/vexa", "title", problem);
    ASSERT_NE(again.GetProblemText(), nullptr);
    // The label puts a fixed first line before the given reason.
    EXPECT_EQ(again.GetProblemText()->GetLabel().utf8_string(),
              "The folder cannot be used:\n" + problem);
    EXPECT_TRUE(again.GetProblemText()->IsShown());
}

}  // namespace
