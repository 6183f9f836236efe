// The main window of the program's first start takes the screen's work area;
// once the user has sized and placed it, the next start shows it there again
// instead.

#include <gtest/gtest.h>
#include <wx/display.h>

#include <string>

#include "capture/gui/doc_prompt.h"
#include "shell/gui/main_frame.h"
#include "tests/program/program_test_app.h"
#include "tests/program/user_steps.h"

namespace {

// Where the user leaves the window: smaller than the screen, off its corner.
const wxRect kUserWindow(60, 40, 1000, 640);

}  // namespace

TEST(SmallScreenFirstStart, TheWindowTakesTheScreenUntilTheUserPlacesIt) {
    CMainFrame* main = TestApp().GetMainFrame();
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(main->GetRect()));
    EXPECT_GE(main->GetSize().x, area.width * 9 / 10);
    EXPECT_GE(main->GetSize().y, area.height * 9 / 10);

    main->SetSize(kUserWindow);
    EXPECT_TRUE(WaitFor([&] { return main->GetRect() == kUserWindow; }));
    StartAgainAfterExit("SmallScreenFirstStart.TheNextStartShowsTheWindowWhereTheUserLeftIt");
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}

TEST(SmallScreenFirstStart, TheNextStartShowsTheWindowWhereTheUserLeftIt) {
    if (!StartedAgain()) {
        GTEST_SKIP() << "runs as the start after TheWindowTakesTheScreenUntilTheUserPlacesIt";
    }
    CMainFrame* main = TestApp().GetMainFrame();
    EXPECT_TRUE(WaitFor([&] { return main->GetRect() == kUserWindow; }))
        << main->GetRect().x << "," << main->GetRect().y << " " << main->GetRect().width << "x"
        << main->GetRect().height;
    DocPromptOverride prompt([](const std::string&, long) { return wxNO; });
    EXPECT_EQ(ExitProgram(), 0);
}
