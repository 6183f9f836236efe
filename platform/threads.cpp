#include "platform/threads.h"

#include <atomic>
#include <cstdio>
#include <system_error>

#include "platform/thread_messages.h"

namespace platform {

namespace detail {

struct ThreadState {
    ThreadId id = 0;
    Event ended{true};
};

}  // namespace detail

namespace {

std::atomic<ThreadId> nextThreadId{1};
std::atomic<uint64_t> abandonedThreads{0};
thread_local ThreadId currentThreadId = 0;

ThreadId NewThreadId() {
    ThreadId id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) id = nextThreadId.fetch_add(1, std::memory_order_relaxed);  // after wrap-around
    return id;
}

}  // namespace

ThreadId CurrentThreadId() {
    if (currentThreadId == 0) currentThreadId = NewThreadId();
    return currentThreadId;
}

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void YieldThread() { std::this_thread::yield(); }

uint64_t AbandonedThreadCount() { return abandonedThreads.load(std::memory_order_relaxed); }

bool ThreadWatch::Ended() const { return !state_ || state_->ended.IsSet(); }

bool ThreadWatch::WaitEnded(std::chrono::milliseconds timeout) const {
    return !state_ || state_->ended.WaitFor(timeout);
}

Thread::~Thread() {
    // Dropping a running thread without a join lets it run on; owners that need
    // its end wait for it first.
    if (thread_.joinable()) thread_.detach();
}

Thread::Thread(Thread&& other) noexcept
    : thread_(std::move(other.thread_)), state_(std::move(other.state_)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (thread_.joinable()) thread_.detach();
        thread_ = std::move(other.thread_);
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Thread::Start(std::function<void()> body, bool messageQueue) {
    if (thread_.joinable()) return false;
    auto state = std::make_shared<detail::ThreadState>();
    state->id = NewThreadId();
    if (messageQueue) CreateThreadMessageQueueFor(state->id);
    try {
        thread_ = std::thread([state, messageQueue, body = std::move(body)] {
            currentThreadId = state->id;
            if (messageQueue) EnsureThreadMessageQueue();
            body();
            // The queue goes before the end is announced, so a joined thread can
            // no longer be posted to.
            DestroyThreadMessageQueue();
            state->ended.Set();
        });
    } catch (const std::system_error&) {
        if (messageQueue) DropThreadMessageQueueOf(state->id);
        return false;
    }
    state_ = std::move(state);
    return true;
}

ThreadId Thread::Id() const { return state_ && thread_.joinable() ? state_->id : 0; }

bool Thread::IsCurrent() const { return Id() != 0 && Id() == CurrentThreadId(); }

bool Thread::JoinFor(std::chrono::milliseconds timeout) {
    if (!thread_.joinable()) return true;
    if (!IsCurrent() && state_->ended.WaitFor(timeout)) {
        thread_.join();
        state_.reset();
        return true;
    }
    abandonedThreads.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "vexa: thread %u did not end within %lld ms and was left running\n",
                 static_cast<unsigned>(state_->id), static_cast<long long>(timeout.count()));
    thread_.detach();
    state_.reset();
    return false;
}

ThreadWatch Thread::Release() {
    if (!thread_.joinable()) return {};
    thread_.detach();
    return ThreadWatch(std::move(state_));
}

}  // namespace platform
