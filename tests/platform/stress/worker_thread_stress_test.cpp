#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/worker_thread.h"

namespace {

constexpr int kRounds = 200;
constexpr int kCancellers = 3;

// Documents cancel their jobs on their own threads while the application
// stops the worker: every job is run or dropped exactly once, and a cancel
// never reads the thread that the stop ends.
TEST(WorkerThreadStress, CancelsOnOtherThreadsRaceTheStop) {
    for (int round = 0; round < kRounds; ++round) {
        platform::WorkerThread worker;
        ASSERT_TRUE(worker.Start());
        int owners[kCancellers] = {};
        std::atomic<int> settled{0};
        int posted = 0;
        for (int i = 0; i < 30; ++i) {
            if (worker.Post(
                    &owners[i % kCancellers], [&settled] { ++settled; }, [&settled] { ++settled; }))
                ++posted;
        }
        std::atomic<bool> go{false};
        std::vector<std::thread> cancellers;
        for (int& owner : owners) {
            cancellers.emplace_back([&worker, &go, &owner] {
                while (!go) std::this_thread::yield();
                worker.CancelJobsOf(&owner);
                worker.CancelJobsOf(&owner);
            });
        }
        go = true;
        EXPECT_TRUE(worker.Stop());
        for (std::thread& canceller : cancellers) canceller.join();
        EXPECT_EQ(settled.load(), posted);
    }
}

}  // namespace
