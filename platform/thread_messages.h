#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/threads.h"

// Per-thread message queues: a thread posts {message, wParam, lParam} to another
// thread by its id and the receiver takes them in order. A thread has a queue
// from its first use of one until it ends; posting to a thread without a queue
// fails, as does posting to a full queue.
namespace platform {

inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr size_t kMaxQueuedThreadMessages = 10000;

struct ThreadMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

void EnsureThreadMessageQueue();
// Makes the queue of a thread that is about to start, so that messages can be
// posted to it at once; the thread takes the queue over when it first uses one.
void CreateThreadMessageQueueFor(ThreadId thread);
// Drops such a queue again when the thread could not be started.
void DropThreadMessageQueueOf(ThreadId thread);
// Drops the calling thread's queue and the messages in it (also done when a
// thread ends).
void DestroyThreadMessageQueue();
bool HasThreadMessageQueue(ThreadId thread);

bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Posts kWmQuit with the exit code to the calling thread.
void PostQuitMessage(int exitCode);

// Blocks until a message arrives on the calling thread's queue; false when it is
// kWmQuit (the message is still returned).
bool GetThreadMessage(ThreadMessage& out);
// Takes the next message without blocking; false when the queue is empty.
bool PeekThreadMessage(ThreadMessage& out);
// Takes the oldest message that `match` accepts, leaving the others in order.
bool TakeThreadMessageIf(const std::function<bool(const ThreadMessage&)>& match,
                         ThreadMessage& out);

// The calling thread's receiver of dispatched messages; returns the previous one.
// Without a handler a dispatched message is dropped.
using ThreadMessageHandler = std::function<void(const ThreadMessage&)>;
ThreadMessageHandler SetThreadMessageHandler(ThreadMessageHandler handler);
void DispatchThreadMessage(const ThreadMessage& message);

}  // namespace platform
