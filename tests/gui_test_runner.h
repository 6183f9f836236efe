#pragma once

// The test program main of every GUI test folder: starts wx on the display
// with the folder's test application, then runs the tests on the UI thread.
// Without a display it exits with 77 (skipped). A failure that leaves the
// program hanging ends it (TestWatchdog).

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/test_watchdog.h"
#include "tests/wait_until.h"

// Lets the toolkit process what is pending (layout, paint, posted calls).
inline void PumpEvents() {
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// Lets the toolkit run until `condition` holds; false when it still does not
// after `cap` (see WaitUntil).
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds cap = kWaitCap) {
    const auto pumped = [&] {
        PumpEvents();
        return condition();
    };
    return WaitUntil(pumped, cap, [] { wxMilliSleep(10); });
}

// Where tests leave their artefacts (screenshots).
inline std::string TestOutputDir() {
    std::filesystem::create_directories(VEXA_TEST_OUTPUT_DIR);
    return VEXA_TEST_OUTPUT_DIR;
}

// Saves the window as the screen shows it, as a PNG among the test artefacts.
inline void SaveScreenshot(wxWindow* window, const std::string& name) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    window->Raise();
    window->Update();
    PumpEvents();
    const wxRect r = window->GetScreenRect();
    wxBitmap shot(r.width, r.height);
    {
        wxScreenDC screen;
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    const std::string path = TestOutputDir() + "/" + name;
    EXPECT_TRUE(shot.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    std::printf("screenshot: %s\n", path.c_str());
}

template <typename App>
int RunGuiTests(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: GUI tests skipped (run them under xvfb-run)\n");
        return 77;
    }
    // A failed wx assertion would wait in a dialog: end the test program instead.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "%s:%d: wx assertion \"%s\" failed in %s: %s\n",
                     file.utf8_str().data(), line, cond.utf8_str().data(), func.utf8_str().data(),
                     msg.utf8_str().data());
        std::abort();
    });
    wxApp::SetInstance(new App());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start wx on the display\n");
        return 1;
    }
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    auto* watchdog = new TestWatchdog();
    listeners.Append(watchdog);
    const int result = RUN_ALL_TESTS();
    watchdog->ArmForExit();
    wxTheApp->OnExit();
    wxEntryCleanup();
    delete listeners.Release(watchdog);
    return result;
}
