#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/threads.h"

namespace platform {

// A background thread below normal priority that runs jobs one at a time, in
// the order they were posted. A job is what it runs and what it gives back
// when it will not run: exactly one of the two is called for every job
// posted. The thread knows nothing of what a job does; a job that shows its
// result in a window reaches it through that window's thread-safe entry
// points (posted events), never directly.
//
// Every job has an owner: the object whose end frees what the job reads (a
// document, a window's container), or null for a job that owns what it
// reads. Before an owner frees any of it, it calls CancelJobsOf.
class WorkerThread {
  public:
    using Task = std::function<void()>;
    static constexpr std::chrono::milliseconds kStopTimeout{60000};
    static constexpr size_t kMaxQueuedJobs = 10000;

    WorkerThread();
    // Stops the thread (kStopTimeout).
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread; false when it cannot be made or was started before.
    bool Start();
    // Queues a job of `owner`: `run` runs on the worker thread. `drop`, when
    // set, runs in its place when the job will not run: here, before Post
    // returns false, when the worker is not running or its queue is full;
    // in CancelJobsOf, on the caller's thread.
    bool Post(const void* owner, Task run, Task drop = {});
    // Drops the queued jobs of `owner` (their `drop` runs here) and then
    // waits, with no time limit, until the worker runs no job of `owner`:
    // after it, no job reads what the owner frees. Waiting less would let a
    // running job read freed memory, so a job must never wait for the thread
    // that cancels it. Called on any thread, also while the owner of this
    // object stops it; from inside a job it only drops (a job cannot wait for
    // itself).
    void CancelJobsOf(const void* owner);
    // Takes no more jobs, lets the thread run those already queued and waits
    // up to `timeout` for it. False when it did not end in time: it is then
    // left to end on its own and the fact is reported. Start and Stop are
    // called on the thread that owns this object.
    bool Stop(std::chrono::milliseconds timeout = kStopTimeout);

    // Started and not stopped: posts are taken.
    bool IsRunning() const;

  private:
    struct Queue;
    static void Run(Queue& queue);

    // Shared with the thread, which may outlive this object when a stop
    // timed out.
    std::shared_ptr<Queue> queue_;
    Thread thread_;
};

}  // namespace platform
