#pragma once

// The test program main of every GUI test folder: starts wx on the display
// with the folder's test application, then runs the tests on the UI thread.
// Without a display it exits with 77 (skipped). A failure that leaves the
// program hanging ends it (TestWatchdog).

#include <cairo.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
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

// The pixels of `area` of the screen as the X server holds them (the read is
// a round trip: every drawing request sent before it is done).
inline wxImage GrabScreen(const wxRect& area) {
    wxBitmap shot(area.width, area.height);
    {
        wxScreenDC screen;
        // The toolkit keeps one Cairo surface of the screen, whose pixels
        // Cairo keeps from its first read on: marked dirty, it reads them
        // again.
        if (wxGraphicsContext* context = screen.GetGraphicsContext()) {
            cairo_surface_mark_dirty(
                cairo_get_target(static_cast<cairo_t*>(context->GetNativeContext())));
        }
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    return shot.ConvertToImage();
}

// Saves the window as the screen shows it, as a PNG among the test artefacts;
// the image saved. GTK paints a change on a later tick of its frame clock,
// not while the events that made it are taken: the window is shot once the
// toolkit has had a frame's time to paint and two grabs a frame apart agree.
inline wxImage SaveScreenshot(wxWindow* window, const std::string& name) {
    constexpr int kFrameMs = 20;
    constexpr int kMaxFrames = 50;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    window->Raise();
    window->Update();
    wxImage image;
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        PumpEvents();
        wxMilliSleep(kFrameMs);
        PumpEvents();
        const wxImage next = GrabScreen(window->GetScreenRect());
        const bool settled =
            image.IsOk() && next.GetSize() == image.GetSize() &&
            std::equal(next.GetData(), next.GetData() + next.GetWidth() * next.GetHeight() * 3,
                       image.GetData());
        image = next;
        if (settled) break;
    }
    const std::string path = TestOutputDir() + "/" + name;
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    std::printf("screenshot: %s\n", path.c_str());
    return image;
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
