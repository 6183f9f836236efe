// The signals that ask a program to end reach a handler on a thread of its
// own, once each, for as long as the handlers are installed; a second one of
// a kind ends the program at once or is ignored; after Stop the signals do
// what they did before, or stay ignored.
#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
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
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(60),
                                     [&] { return !taken.empty() && taken.back() == signal; }));
        // Still installed: a signal taken leaves the handler in place.
        EXPECT_NE(Disposition(signal), SIG_DFL);
        EXPECT_NE(Disposition(signal), SIG_IGN);
    }
    signals.Stop();
    EXPECT_EQ(taken, std::vector<int>(std::begin(kEndingSignals), std::end(kEndingSignals)));
    for (int signal : kEndingSignals) EXPECT_EQ(Disposition(signal), SIG_IGN);

    // Stopped, the handlers can be installed again.
    EXPECT_TRUE(second.Start([](int) {}));
    second.Stop();
    for (int i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &before[i], nullptr);
}

// The first signal of a kind goes to the handler. The second of the same
// kind ends the program by that signal, though the handler never returns;
// where repeats are ignored (an unattended run), neither it nor any signal
// after Stop ends the program: its own end gives the status.
TEST(TerminationSignalsDeathTest, ASecondSignalOfAKindEndsTheProgramAtOnceOrIsIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Repeat = platform::TerminationSignals::Repeat;
    for (const Repeat repeat : {Repeat::kEndsAtOnce, Repeat::kIgnored}) {
        for (int signal : kEndingSignals) {
            SCOPED_TRACE(signal);
            const auto run = [signal, repeat] {
                std::mutex lock;
                std::condition_variable arrived;
                bool taken = false;
                platform::TerminationSignals signals;
                if (!signals.Start(
                        [&](int) {
                            std::lock_guard guard(lock);
                            taken = true;
                            arrived.notify_all();
                        },
                        repeat)) {
                    std::exit(2);
                }
                raise(signal);
                {
                    std::unique_lock guard(lock);
                    if (!arrived.wait_for(guard, std::chrono::seconds(60), [&] { return taken; })) {
                        std::exit(3);
                    }
                }
                raise(signal);
                signals.Stop();
                raise(signal);
                std::exit(4);
            };
            if (repeat == Repeat::kEndsAtOnce) {
                EXPECT_EXIT(run(), testing::KilledBySignal(signal), "");
            } else {
                EXPECT_EXIT(run(), testing::ExitedWithCode(4), "");
            }
        }
    }
}

}  // namespace
