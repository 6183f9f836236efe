// Keys typed faster than the program opens its windows: a File > New
// command's settings dialog is not answered by a Return typed before it was
// on screen, and a Return typed once it is there still presses OK.

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

#include "foundation/ui/gui/settings_manager_dlg.h"
#include "tests/program/program_test_app.h"
#include "tests/program/typed_keys.h"
#include "tests/program/user_steps.h"

namespace {

// Lets the program read its input in an event loop, as the running program
// does, until `done` holds or the wait cap has passed. (A yield would give
// the modal dialog the keys open no idle time.)
bool RunLoopUntil(const std::function<bool()>& done) {
    wxGUIEventLoop loop;
    wxTimer watch;
    const auto start = std::chrono::steady_clock::now();
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || std::chrono::steady_clock::now() - start > kWaitCap) loop.ScheduleExit();
    });
    watch.Start(20);
    loop.Run();
    return done();
}

}  // namespace

TEST(TypedAhead, AReturnTypedBeforeTheSettingsDialogShowsLeavesTheDialogToTheUser) {
    const size_t before = Documents().GetDocumentsVector().size();
    bool openAfterTheTypedReturn = false;
    WhenModal<omSettingsDlg>([&](omSettingsDlg& dialog) {
        // The dialog is on screen and the burst has been read.
        PumpEvents();
        openAfterTheTypedReturn = dialog.GetManager().IsInitialised();
        // The user reads it and presses Return.
        ASSERT_TRUE(TypeAhead(dialog, {{"Return"}}));
        WaitFor([&] { return !dialog.GetManager().IsInitialised(); });
    });
    // Ctrl+N opens the dialog; the Return right behind it was meant for the
    // window the user saw when typing it.
    ASSERT_TRUE(TypeAhead(*TestApp().GetMainFrame(), {{"Control_L", "n"}, {"Return"}}));
    EXPECT_TRUE(RunLoopUntil([&] { return Documents().GetDocumentsVector().size() == before + 1; }))
        << "the Return typed once the dialog showed creates the list";
    EXPECT_TRUE(openAfterTheTypedReturn) << "the Return typed ahead closed the dialog";
}
