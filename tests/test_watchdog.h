#pragma once

// Ends a test program that a failure left hanging (a dialog or menu nobody
// closes, a loop that never returns): a test that failed must end within
// kAfterFailure of its first failure, and the program's own end (the
// application shutting down after the last test) must come within
// kAtExit. Otherwise the watchdog says what hung on standard error and ends
// the process with status 1, so that a run fails instead of running out of
// time. Tests that do not fail are left to CTest's time limit.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TestWatchdog : public testing::EmptyTestEventListener {
  public:
    static constexpr std::chrono::seconds kAfterFailure{120};
    static constexpr std::chrono::seconds kAtExit{60};

    TestWatchdog() : thread_([this] { Watch(); }) {}
    ~TestWatchdog() override {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TestWatchdog(const TestWatchdog&) = delete;
    TestWatchdog& operator=(const TestWatchdog&) = delete;

    void OnTestStart(const testing::TestInfo& test) override {
        std::lock_guard lock(mutex_);
        test_ = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::lock_guard lock(mutex_);
        if (!deadline_) Arm(test_ + " failed and did not end", kAfterFailure);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        deadline_.reset();
    }
    // The tests are done: the program has kAtExit to end.
    void ArmForExit() {
        std::lock_guard lock(mutex_);
        Arm("the test program did not end after its tests", kAtExit);
    }

  private:
    void Arm(const std::string& what, std::chrono::seconds limit) {
        what_ = what;
        limit_ = limit;
        deadline_ = std::chrono::steady_clock::now() + limit;
        changed_.notify_all();
    }
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (!deadline_) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, *deadline_) == std::cv_status::timeout &&
                       deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
                std::fprintf(stderr, "test watchdog: %s within %lld s; ending the test program\n",
                             what_.c_str(), static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::fflush(stdout);
                std::_Exit(1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string test_;
    std::string what_;
    std::chrono::seconds limit_{0};
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool ending_ = false;
    std::thread thread_;
};
