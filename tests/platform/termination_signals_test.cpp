// The signals that ask a program to end reach a handler on a thread of its
// own, once each; afterwards the signals do what they did before.
#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <vector>

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void (*Disposition(int signal))(int) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(TerminationSignals, EachSignalReachesTheHandlerOnceAndStopPutsBackWhatWasThere) {
    // What the signals did before: ignored, so that a fault here cannot end
    // the test program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[3] = {};
    for (int i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &ignore, &before[i]);

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<int> taken;
    platform::TerminationSignals signals;
    ASSERT_TRUE(signals.Start([&](int signal) {
        std::lock_guard guard(lock);
        taken.push_back(signal);
        arrived.notify_all();
    }));
    platform::TerminationSignals second;
    EXPECT_FALSE(second.Start([](int) {})) << "one object at a time";

    for (int signal : kEndingSignals) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(raise(signal), 0);
        std::unique_lock guard(lock);
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(60), [&] {
            return !taken.empty() && taken.back() == signal;
        }));
        // Taken once: a second one has its default effect.
        EXPECT_EQ(Disposition(signal), SIG_DFL);
    }
    signals.Stop();
    EXPECT_EQ(taken, std::vector<int>(std::begin(kEndingSignals), std::end(kEndingSignals)));
    for (int signal : kEndingSignals) EXPECT_EQ(Disposition(signal), SIG_IGN);

    // Stopped, the handlers can be installed again.
    EXPECT_TRUE(second.Start([](int) {}));
    second.Stop();
    for (int i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &before[i], nullptr);
}

}  // namespace
