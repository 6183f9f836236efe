#pragma once

// What another process shows on the display, and which signals it catches:
// the tests of the program itself see it from outside, as a user would.

#include <sys/types.h>

#include <string>
#include <vector>

// A top-level window of the display that is shown.
struct ShownWindow {
    pid_t pid = 0;  // of the process that made it (_NET_WM_PID), 0 when not said
    std::string title;
    bool transient = false;  // a dialog that belongs to another window
};

// The windows of `display`, by default the test's own.
std::vector<ShownWindow> ShownWindows(const std::string& display = {});

// Whether process `pid` shows a window for which `match` holds (on `display`,
// by default the test's own).
template <typename Match>
bool ShowsWindow(pid_t pid, Match match, const std::string& display = {}) {
    for (const ShownWindow& window : ShownWindows(display)) {
        if (window.pid == pid && match(window)) return true;
    }
    return false;
}

// Whether process `pid` has a handler of its own for `signal` (SigCgt).
bool CatchesSignal(pid_t pid, int signal);
