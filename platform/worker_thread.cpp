#include "platform/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Below normal: one step nicer than the process. Linux applies a nice value
// to the calling thread alone when given its thread id.
void LowerCallingThreadPriority() {
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1);
}

struct Job {
    const void* owner = nullptr;
    WorkerThread::Task run;
    WorkerThread::Task drop;
};

void Drop(Job& job) {
    if (job.drop) job.drop();
}

}  // namespace

struct WorkerThread::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    bool accepting = false;
    bool stopping = false;
    // The owner of the job being run, and whether one is.
    bool running = false;
    const void* runningOwner = nullptr;
    // The worker thread's id while it runs, 0 before and after: callers on any
    // thread read it here, never from the Thread object that Stop changes.
    ThreadId workerId = 0;
};

WorkerThread::WorkerThread() : queue_(std::make_shared<Queue>()) {}

WorkerThread::~WorkerThread() { Stop(); }

bool WorkerThread::Start() {
    std::shared_ptr<Queue> queue = queue_;
    {
        std::lock_guard lock(queue->mutex);
        if (queue->accepting || queue->stopping || thread_.Running()) return false;
        queue->accepting = true;
    }
    const bool started = thread_.Start([queue] { Run(*queue); });
    if (!started) {
        std::lock_guard lock(queue->mutex);
        queue->accepting = false;
    }
    return started;
}

bool WorkerThread::Post(const void* owner, Task run, Task drop) {
    Job job{owner, std::move(run), std::move(drop)};
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->accepting && queue_->jobs.size() < kMaxQueuedJobs) {
            queue_->jobs.push_back(std::move(job));
            queue_->changed.notify_all();
            return true;
        }
    }
    Drop(job);
    return false;
}

void WorkerThread::CancelJobsOf(const void* owner) {
    if (!owner) return;
    std::vector<Job> cancelled;
    {
        std::lock_guard lock(queue_->mutex);
        std::deque<Job>& jobs = queue_->jobs;
        for (auto job = jobs.begin(); job != jobs.end();) {
            if (job->owner == owner) {
                cancelled.push_back(std::move(*job));
                job = jobs.erase(job);
            } else {
                ++job;
            }
        }
    }
    for (Job& job : cancelled) Drop(job);
    std::unique_lock lock(queue_->mutex);
    // A job cannot wait for itself.
    if (queue_->workerId != 0 && queue_->workerId == CurrentThreadId()) return;
    queue_->changed.wait(
        lock, [this, owner] { return !queue_->running || queue_->runningOwner != owner; });
}

bool WorkerThread::Stop(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->accepting = false;
        queue_->stopping = true;
        queue_->changed.notify_all();
    }
    if (!thread_.Running()) return true;
    return thread_.JoinFor(timeout);
}

bool WorkerThread::IsRunning() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->accepting;
}

void WorkerThread::Run(Queue& queue) {
    LowerCallingThreadPriority();
    std::unique_lock lock(queue.mutex);
    queue.workerId = CurrentThreadId();
    for (;;) {
        queue.changed.wait(lock, [&queue] { return !queue.jobs.empty() || queue.stopping; });
        // Every job posted before the stop runs before the thread ends.
        if (queue.jobs.empty()) break;
        Job job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        queue.running = true;
        queue.runningOwner = job.owner;
        lock.unlock();
        if (job.run) job.run();
        // What the job holds goes before its owner may free what it reads.
        job = Job{};
        lock.lock();
        queue.running = false;
        queue.runningOwner = nullptr;
        queue.changed.notify_all();
    }
    queue.workerId = 0;
}

}  // namespace platform
