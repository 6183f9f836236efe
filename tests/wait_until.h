#pragma once

// The waits of every test for what another thread or process brings about:
// one cap, in one unit. The cap only keeps a fault from hanging a test (a
// wait that runs out fails it); no test depends on how long anything takes.

#include <chrono>
#include <functional>
#include <thread>

// How long a test waits for anything at most, unless it names a longer cap
// (a whole program run).
inline constexpr std::chrono::milliseconds kWaitCap = std::chrono::seconds(30);

// Checks `condition` until it holds, calling `between` after every check
// that failed (by default a sleep of a millisecond); false when it still
// does not hold after `cap`.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds cap = kWaitCap,
                      const std::function<void()>& between = {}) {
    const auto until = std::chrono::steady_clock::now() + cap;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return condition();
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}
