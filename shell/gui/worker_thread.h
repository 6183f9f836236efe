#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/thread_messages.h"
#include "platform/threads.h"
#include "resources/worker_jobs.h"

class CDumpWriter;
class PacketDecodeRequest;

// The detail decode of a request into the writer: when the request's packet
// has a packet source and the writer is set, the source's link-layer dump
// fills the writer's panes (undecoded bytes shown below it, both panes ended
// and aligned). Releases the request afterwards. Returns the dump's result,
// -1 when nothing was decoded.
int DecodeRequestDetail(PacketDecodeRequest* request, CDumpWriter* writer);

// The background thread of the main frame: it takes its jobs in order, runs
// detail decodes itself and hands document jobs to the job handler (which
// runs them under the document's lock and posts its reply to the UI thread).
// It never touches windows.
//
// Every job is posted with its owner: the object whose end frees what the
// job reads (a document, a list window's container). Before an owner frees
// any of it, it calls CancelJobsOf: its queued jobs are dropped (a decode
// request released) and its running job, if any, is waited for. A job
// without owner (a report run) owns what it reads.
class CWorkerThread {
  public:
    using JobHandler = std::function<void(const platform::ThreadMessage&)>;
    static constexpr std::chrono::milliseconds kStopTimeout{60000};

    explicit CWorkerThread(JobHandler jobs = {});
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the thread below normal priority; false (id stays 0) when it
    // cannot be made.
    bool Start();
    // Posts a job of `owner`; false when there is no worker, the queue is
    // full or the id is no job of the worker (the caller then releases or
    // drops what it posted).
    bool Post(uint32_t message, uintptr_t wParam, void* lParam, const void* owner = nullptr);
    // Drops the queued jobs of `owner` and waits until the worker runs none
    // of them. Called on any thread but the worker's.
    void CancelJobsOf(const void* owner);
    // Takes the id (later posts fail), posts the quit message and waits up to
    // timeout for the thread. False when it did not end in time: it is then
    // left to end on its own and the fact is reported.
    bool Stop(std::chrono::milliseconds timeout = kStopTimeout);

    platform::ThreadId Id() const;
    // 0 after a quit message; -1 while running.
    int ExitCode() const { return queue_->exitCode.load(std::memory_order_acquire); }

  private:
    struct Job {
        platform::ThreadMessage message;
        const void* owner = nullptr;
    };
    // Shared with the thread, which may outlive this object when a stop
    // timed out.
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> jobs;
        bool accepting = false;
        bool running = false;
        const void* runningOwner = nullptr;
        std::atomic<int> exitCode{-1};
    };

    static int Run(Queue& queue, const JobHandler& handler);
    static void Handle(const platform::ThreadMessage& message, const JobHandler& handler);
    // A job that will not run gives back what it holds.
    static void Discard(const Job& job);

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    JobHandler jobs_;
    platform::ThreadId id_ = 0;  // guarded by the queue's mutex
    platform::Thread thread_;
};
