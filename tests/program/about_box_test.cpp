// Help > About as a user closes it: Return and Escape close the box from the
// keyboard, and neither follows one of its links.

#include <gtest/gtest.h>
#include <wx/hyperlink.h>

#include <string>

#include "capture/gui/doc_prompt.h"
#include "resources/command_ids.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/main_frame.h"
#include "tests/program/program_test_app.h"
#include "tests/program/typed_keys.h"
#include "tests/program/user_steps.h"

TEST(AboutBox, ReturnAndEscapeCloseTheBoxAndFollowNoLink) {
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        bool okHasFocus = false;
        bool closed = false;
        int linksFollowed = 0;
        WhenModal<CAboutDlg>([&](CAboutDlg& dialog) {
            PumpEvents();
            wxWindow* ok = dialog.FindWindow(wxID_OK);
            okHasFocus = ok && wxWindow::FindFocus() == ok;
            // A followed link is counted here and opens no browser.
            dialog.Bind(wxEVT_HYPERLINK, [&](wxHyperlinkEvent&) { ++linksFollowed; });
            ASSERT_TRUE(TypeAhead(dialog, {{key}}));
            closed = WaitFor([&] { return !dialog.IsModal(); });
            if (!closed) dialog.EndModal(wxID_CANCEL);
        });
        SendCommand(TestApp().GetMainFrame(), appcmd::kCmdAppAbout);
        PumpEvents();
        EXPECT_TRUE(okHasFocus) << "OK has the focus when the box opens";
        EXPECT_TRUE(closed);
        EXPECT_EQ(linksFollowed, 0);
    }
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
