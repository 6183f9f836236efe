#pragma once

// The wait of the headless tests for what another thread brings about.

#include <chrono>
#include <functional>
#include <thread>

// Checks `condition` until it holds; false when it still does not after the
// generous cap, which only keeps a broken build from hanging (no test depends
// on how long anything takes).
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds cap = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + cap;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
