#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/thread_event.h"
#include "tests/wait_until.h"

namespace {

using namespace std::chrono_literals;

// What the jobs of a test did, in order: "r" + name when run, "d" + name
// when dropped.
class Journal {
  public:
    void Add(const std::string& entry) {
        std::lock_guard lock(mutex_);
        text_ += entry + " ";
    }
    std::string Text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

  private:
    std::mutex mutex_;
    std::string text_;
};

bool PostNamed(platform::WorkerThread& worker, Journal& journal, const void* owner,
               const std::string& name) {
    return worker.Post(
        owner, [&journal, name] { journal.Add("r" + name); },
        [&journal, name] { journal.Add("d" + name); });
}

// Holds the worker in a job until let go. Shared with the job, which may
// outlive the test when a stop gives up on it.
struct Gate {
    platform::Event entered{true};
    platform::Event open{true};
};

bool PostHeld(platform::WorkerThread& worker, const std::shared_ptr<Gate>& gate,
              const void* owner = nullptr) {
    return worker.Post(owner, [gate] {
        gate->entered.Set();
        gate->open.Wait();
    });
}

TEST(WorkerThread, RunsJobsInOrderAndEveryQueuedOneBeforeItStops) {
    platform::WorkerThread worker;
    Journal journal;
    EXPECT_FALSE(PostNamed(worker, journal, nullptr, "early")) << "not started";
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.Start());
    EXPECT_TRUE(worker.IsRunning());
    auto gate = std::make_shared<Gate>();
    ASSERT_TRUE(PostHeld(worker, gate));
    ASSERT_TRUE(gate->entered.WaitFor(kWaitCap));
    int owner = 0;
    for (const char* name : {"1", "2", "3"}) ASSERT_TRUE(PostNamed(worker, journal, &owner, name));
    // Stopping takes no more jobs at once, and waits for the queued ones.
    bool stopped = false;
    std::thread stopper([&] { stopped = worker.Stop(); });
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
    EXPECT_FALSE(PostNamed(worker, journal, &owner, "late"));
    gate->open.Set();
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(journal.Text(), "dearly dlate r1 r2 r3 ") << "refused jobs are dropped at once";
}

// The owner's queued jobs are dropped, the others' kept, and the cancel
// returns only once the owner's running job has ended.
TEST(WorkerThread, CancelDropsTheOwnersQueuedJobsAndWaitsForItsRunningOne) {
    platform::WorkerThread worker;
    ASSERT_TRUE(worker.Start());
    Journal journal;
    int owner = 0;
    int other = 0;
    std::atomic<bool> cancelReturned{false};
    bool cancelReturnedWhileRunning = true;
    auto gate = std::make_shared<Gate>();
    ASSERT_TRUE(worker.Post(&owner, [&, gate] {
        gate->entered.Set();
        gate->open.Wait();
        cancelReturnedWhileRunning = cancelReturned.load();
    }));
    ASSERT_TRUE(gate->entered.WaitFor(kWaitCap));
    ASSERT_TRUE(PostNamed(worker, journal, &owner, "mine"));
    ASSERT_TRUE(PostNamed(worker, journal, &other, "other"));

    std::thread canceller([&] {
        worker.CancelJobsOf(&owner);
        cancelReturned = true;
    });
    // The queued job is dropped before the cancel waits.
    ASSERT_TRUE(WaitUntil([&] { return journal.Text() == "dmine "; })) << journal.Text();
    gate->open.Set();
    canceller.join();
    EXPECT_FALSE(cancelReturnedWhileRunning) << "the cancel returned before the running job ended";
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(journal.Text(), "dmine rother ");
    // Nobody cancels a job without owner.
    worker.CancelJobsOf(nullptr);
}

// A job may cancel its own owner's jobs: the queued ones go, and it does not
// wait for itself.
TEST(WorkerThread, AJobCancellingItsOwnerDropsTheRestWithoutWaitingForItself) {
    platform::WorkerThread worker;
    ASSERT_TRUE(worker.Start());
    Journal journal;
    int owner = 0;
    auto gate = std::make_shared<Gate>();
    ASSERT_TRUE(PostHeld(worker, gate));
    ASSERT_TRUE(gate->entered.WaitFor(kWaitCap));
    ASSERT_TRUE(worker.Post(&owner, [&] {
        worker.CancelJobsOf(&owner);
        journal.Add("rcancel");
    }));
    ASSERT_TRUE(PostNamed(worker, journal, &owner, "after"));
    gate->open.Set();
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(journal.Text(), "dafter rcancel ");
}

// A job that does not end within the stop's limit is left to end on its own;
// what it reads (the gate) lives as long as the job.
TEST(WorkerThread, AStopThatTimesOutLeavesTheHeldJobRunning) {
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<platform::Event>(true);
    {
        platform::WorkerThread worker;
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(worker.Post(nullptr, [gate, ended] {
            gate->entered.Set();
            gate->open.Wait();
            ended->Set();
        }));
        ASSERT_TRUE(gate->entered.WaitFor(kWaitCap));
        const uint64_t abandoned = platform::AbandonedThreadCount();
        EXPECT_FALSE(worker.Stop(1ms));
        EXPECT_EQ(platform::AbandonedThreadCount(), abandoned + 1);
        EXPECT_FALSE(worker.IsRunning());
    }
    gate->open.Set();
    EXPECT_TRUE(ended->WaitFor(kWaitCap));
}

}  // namespace
