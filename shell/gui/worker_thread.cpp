/*
 * Runs one background thread that takes jobs from a shared queue in posting order. Post appends a
 * job with its owner; Run pops it under the mutex, marks it running with that owner, and runs it
 * unlocked through Handle, which decodes detail requests itself and gives every other job to the
 * handler. The Queue is held by shared_ptr in both the object and the thread's lambda, so the
 * thread keeps it even after the object is gone. Posts succeed only between Start, the one place
 * that sets accepting, and Stop, which appends the quit job. CancelJobsOf relies on the running
 * flag and owner that Run updates and announces through the condition variable.
 */
#include "shell/gui/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "capture/packet_decode_request.h"
#include "capture/packet_source_base.h"
#include "decode/decode_data_elem.h"
#include "decode/detail_decode.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"

namespace {

// Below normal: one step nicer than the process. Linux applies a nice value
// to the calling thread alone when given its thread id.
void LowerCallingThreadPriority() {
    // On Linux, getpriority with PRIO_PROCESS and a thread id reads that thread's own nice value.
    // errno is cleared first because -1 is also a valid nice value, so only errno tells a failure
    // apart.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    // 19 is the highest nice value: a thread at 0 moves to 1, and a thread already at 19 is left
    // as it is.
    if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1);
}

}  // namespace

// A null request returns -1 with nothing released. Any other request is released on every path,
// whether or not a decode ran.
int DecodeRequestDetail(PacketDecodeRequest* request, CDumpWriter* writer) {
    if (!request) return -1;
    int result = -1;
    CPacket* packet = request->Packet();
    const CPacketSourceBase* source =
        packet && packet->decodeInfo ? packet->decodeInfo->source : nullptr;
    if (source && writer) {
        const omDecodeDataElem* link = source->LinkProtocol();
        result = RunDetailDecode(*packet, *writer, link ? link->dump : nullptr);
    }
    request->Release();
    return result;
}

CWorkerThread::CWorkerThread(JobHandler jobs) : jobs_(std::move(jobs)) {}

CWorkerThread::~CWorkerThread() { Stop(); }

bool CWorkerThread::Start() {
    // The thread's lambda captures this copy of the pointer, so the queue lives as long as the
    // thread.
    std::shared_ptr<Queue> queue = queue_;
    {
        std::lock_guard lock(queue->mutex);
        // A nonzero id or a running thread means a worker already exists. The check and the
        // setting of accepting share one lock.
        if (id_ != 0 || thread_.Running()) return false;
        // Accepting is set before the thread starts, so jobs posted in the meantime are queued and
        // wait for it.
        queue->accepting = true;
    }
    // The handler is copied into the lambda, so the thread never reads this object's jobs_.
    const bool started = thread_.Start([queue, handler = jobs_] {
        queue->exitCode.store(Run(*queue, handler), std::memory_order_release);
    });
    std::lock_guard lock(queue->mutex);
    // When the thread cannot be made, accepting is withdrawn so later posts fail.
    if (!started) {
        queue->accepting = false;
        return false;
    }
    id_ = thread_.Id();
    return true;
}

bool CWorkerThread::Post(uint32_t message, uintptr_t wParam, void* lParam, const void* owner) {
    if (!worker::IsJob(message)) {
        // A job nobody runs would leave its poster waiting for it.
        std::fprintf(stderr, "vexa: the worker has no job 0x%X; not posted\n", message);
        return false;
    }
    std::lock_guard lock(queue_->mutex);
    // Posts fail before Start, after Stop or the quit, and once kMaxQueuedThreadMessages jobs are
    // already waiting.
    if (!queue_->accepting || queue_->jobs.size() >= platform::kMaxQueuedThreadMessages) {
        return false;
    }
    // lParam is kept as an integer; Handle and Discard cast it back to a decode request for
    // kDetailDecode jobs.
    queue_->jobs.push_back({{message, wParam, reinterpret_cast<intptr_t>(lParam)}, owner});
    queue_->changed.notify_all();
    return true;
}

void CWorkerThread::CancelJobsOf(const void* owner) {
    if (!owner) return;
    std::vector<Job> cancelled;
    {
        std::lock_guard lock(queue_->mutex);
        std::deque<Job>& jobs = queue_->jobs;
        // Each of the owner's queued jobs is copied out before it is erased, so it can be
        // discarded after the lock is dropped.
        for (auto job = jobs.begin(); job != jobs.end();) {
            if (job->owner == owner) {
                cancelled.push_back(*job);
                job = jobs.erase(job);
            } else {
                ++job;
            }
        }
    }
    // Requests are released outside the lock.
    for (const Job& job : cancelled) Discard(job);
    // A job cannot wait for itself.
    if (thread_.IsCurrent()) return;
    // Waits only while the worker runs a job of this owner. Run notifies after every job, so the
    // wait ends as soon as that job is done.
    std::unique_lock lock(queue_->mutex);
    queue_->changed.wait(
        lock, [this, owner] { return !queue_->running || queue_->runningOwner != owner; });
}

bool CWorkerThread::Stop(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(queue_->mutex);
        // The id is cleared first, so Id() reports no worker while the thread still drains its
        // queue.
        id_ = 0;
        // Every job posted before the quit runs before it; none can follow.
        if (queue_->accepting) {
            queue_->accepting = false;
            // The quit job goes to the back, so the jobs queued before it still run. Accepting
            // drops under the same lock, so nothing can land after the quit.
            queue_->jobs.push_back({{worker::kQuit, 0, 0}, nullptr});
            queue_->changed.notify_all();
        }
    }
    // JoinFor returns false when the timeout passes. The thread then keeps the shared queue alive
    // on its own.
    if (!thread_.Running()) return true;
    return thread_.JoinFor(timeout);
}

platform::ThreadId CWorkerThread::Id() const {
    std::lock_guard lock(queue_->mutex);
    return id_;
}

// Runs on the worker thread until it pops the quit job. It returns 0, which Start's lambda stores
// as the exit code.
int CWorkerThread::Run(Queue& queue, const JobHandler& handler) {
    LowerCallingThreadPriority();
    std::unique_lock lock(queue.mutex);
    for (;;) {
        // The predicate is checked again on every wake, including wakes from notifications that
        // announce a finished job rather than a new one.
        queue.changed.wait(lock, [&queue] { return !queue.jobs.empty(); });
        const Job job = queue.jobs.front();
        queue.jobs.pop_front();
        if (job.message.message == worker::kQuit) break;
        // running and runningOwner are set before the lock is dropped, so a CancelJobsOf that
        // takes the lock sees the job as running until it ends.
        queue.running = true;
        queue.runningOwner = job.owner;
        // The job runs unlocked, so it does not hold up posts or cancels.
        lock.unlock();
        Handle(job.message, handler);
        lock.lock();
        queue.running = false;
        queue.runningOwner = nullptr;
        // Wakes any CancelJobsOf waiting for this owner's job to end.
        queue.changed.notify_all();
    }
    // What is still queued will not run: requests are released, document
    // jobs dropped.
    queue.accepting = false;
    // Jobs queued behind the quit are swapped out under the lock and discarded after it is
    // released.
    std::deque<Job> left;
    left.swap(queue.jobs);
    lock.unlock();
    for (const Job& job : left) Discard(job);
    return 0;
}

// Only detail decode jobs hold something to give back, their request. Other jobs are simply
// dropped.
void CWorkerThread::Discard(const Job& job) {
    if (job.message.message != worker::kDetailDecode) return;
    if (auto* request = reinterpret_cast<PacketDecodeRequest*>(job.message.lParam)) {
        request->Release();
    }
}

void CWorkerThread::Handle(const platform::ThreadMessage& message, const JobHandler& handler) {
    // Detail decodes run here even without a handler: wParam carries the writer and lParam the
    // request.
    if (message.message == worker::kDetailDecode) {
        DecodeRequestDetail(reinterpret_cast<PacketDecodeRequest*>(message.lParam),
                            reinterpret_cast<CDumpWriter*>(message.wParam));
    } else if (handler) {
        handler(message);
    }
}
