#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/thread_event.h"

namespace platform {

// Small process-unique thread numbers, the form in which thread ids travel in
// thread messages. 0 is no thread.
using ThreadId = uint32_t;

ThreadId CurrentThreadId();

void SleepFor(std::chrono::milliseconds duration);
void YieldThread();

// How many threads were left running because they did not end within their
// bounded wait (there is no forced termination on this platform).
uint64_t AbandonedThreadCount();

namespace detail {
struct ThreadState;
}

// Lets the end of a thread be awaited after its owner has let go of it.
class ThreadWatch {
  public:
    ThreadWatch() = default;
    explicit ThreadWatch(std::shared_ptr<detail::ThreadState> state) : state_(std::move(state)) {}

    bool Valid() const { return state_ != nullptr; }
    bool Ended() const;
    bool WaitEnded(std::chrono::milliseconds timeout) const;

  private:
    std::shared_ptr<detail::ThreadState> state_;
};

// One thread with an id known before it runs and a join with a time limit.
class Thread {
  public:
    Thread() = default;
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread; false when no thread can be created or this
    // object already holds one. With `messageQueue` the thread has its message
    // queue before Start returns.
    bool Start(std::function<void()> body, bool messageQueue = false);

    bool Running() const { return thread_.joinable(); }
    ThreadId Id() const;
    bool IsCurrent() const;

    // Waits up to `timeout` for the thread to end and joins it (true). A thread
    // that is still running is left to run on, detached; that is recorded
    // (AbandonedThreadCount), reported on stderr, and false is returned.
    bool JoinFor(std::chrono::milliseconds timeout);

    // Lets the thread go without waiting for it (the thread is expected to end
    // on its own); its end can still be awaited through the watch.
    ThreadWatch Release();

  private:
    std::thread thread_;
    std::shared_ptr<detail::ThreadState> state_;
};

}  // namespace platform
