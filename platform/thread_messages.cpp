#include "platform/thread_messages.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<ThreadMessage> messages;
    bool closed = false;
};

// Which threads have a queue. Lives until process exit (it is never destroyed),
// so threads that end during static destruction can still unregister.
struct QueueRegistry {
    std::mutex mutex;
    std::unordered_map<ThreadId, std::shared_ptr<Queue>> queues;
};

QueueRegistry& Registry() {
    static auto* registry = new QueueRegistry;
    return *registry;
}

std::shared_ptr<Queue> Find(ThreadId thread) {
    QueueRegistry& registry = Registry();
    std::lock_guard guard(registry.mutex);
    auto it = registry.queues.find(thread);
    return it == registry.queues.end() ? nullptr : it->second;
}

// Owns the calling thread's queue; its destructor runs when the thread ends.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ThreadId owner = 0;

    void Drop() {
        if (!queue) return;
        {
            QueueRegistry& registry = Registry();
            std::lock_guard guard(registry.mutex);
            registry.queues.erase(owner);
        }
        {
            std::lock_guard guard(queue->mutex);
            queue->closed = true;
            queue->messages.clear();
        }
        queue.reset();
    }
    ~QueueHolder() { Drop(); }
};

thread_local QueueHolder holder;
thread_local ThreadMessageHandler handler;

Queue& OwnQueue() {
    EnsureThreadMessageQueue();
    return *holder.queue;
}

}  // namespace

void EnsureThreadMessageQueue() {
    if (holder.queue) return;
    holder.owner = CurrentThreadId();
    QueueRegistry& registry = Registry();
    std::lock_guard guard(registry.mutex);
    std::shared_ptr<Queue>& queue = registry.queues[holder.owner];
    if (!queue) queue = std::make_shared<Queue>();  // else made by the thread's creator
    holder.queue = queue;
}

void CreateThreadMessageQueueFor(ThreadId thread) {
    QueueRegistry& registry = Registry();
    std::lock_guard guard(registry.mutex);
    std::shared_ptr<Queue>& queue = registry.queues[thread];
    if (!queue) queue = std::make_shared<Queue>();
}

void DropThreadMessageQueueOf(ThreadId thread) {
    QueueRegistry& registry = Registry();
    std::lock_guard guard(registry.mutex);
    registry.queues.erase(thread);
}

void DestroyThreadMessageQueue() { holder.Drop(); }

bool HasThreadMessageQueue(ThreadId thread) { return Find(thread) != nullptr; }

bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::shared_ptr<Queue> queue = Find(thread);
    if (!queue) return false;
    {
        std::lock_guard guard(queue->mutex);
        if (queue->closed || queue->messages.size() >= kMaxQueuedThreadMessages) return false;
        queue->messages.push_back({message, wParam, lParam});
    }
    queue->arrived.notify_one();
    return true;
}

void PostQuitMessage(int exitCode) {
    Queue& queue = OwnQueue();
    std::lock_guard guard(queue.mutex);
    queue.messages.push_back({kWmQuit, static_cast<uintptr_t>(exitCode), 0});
}

bool GetThreadMessage(ThreadMessage& out) {
    Queue& queue = OwnQueue();
    std::unique_lock lock(queue.mutex);
    queue.arrived.wait(lock, [&] { return !queue.messages.empty(); });
    out = queue.messages.front();
    queue.messages.pop_front();
    return out.message != kWmQuit;
}

bool PeekThreadMessage(ThreadMessage& out) {
    Queue& queue = OwnQueue();
    std::lock_guard guard(queue.mutex);
    if (queue.messages.empty()) return false;
    out = queue.messages.front();
    queue.messages.pop_front();
    return true;
}

bool TakeThreadMessageIf(const std::function<bool(const ThreadMessage&)>& match,
                         ThreadMessage& out) {
    Queue& queue = OwnQueue();
    std::lock_guard guard(queue.mutex);
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (match(*it)) {
            out = *it;
            queue.messages.erase(it);
            return true;
        }
    }
    return false;
}

ThreadMessageHandler SetThreadMessageHandler(ThreadMessageHandler newHandler) {
    ThreadMessageHandler previous = std::move(handler);
    handler = std::move(newHandler);
    return previous;
}

void DispatchThreadMessage(const ThreadMessage& message) {
    if (handler) handler(message);
}

}  // namespace platform
