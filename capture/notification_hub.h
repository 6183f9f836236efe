#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "capture/notification_source_base.h"
#include "platform/recursive_lock.h"
#include "platform/thread_messages.h"
#include "platform/threads.h"

// Thread messages of the hub thread; wParam is always the requesting thread's id.
inline constexpr uint32_t kHubMsgQuit = 0xC34;
inline constexpr uint32_t kHubMsgSubscribe = 0xC35;    // lParam: subscription request
inline constexpr uint32_t kHubMsgRemove = 0xC36;       // lParam: removal request
inline constexpr uint32_t kHubMsgRemoveReply = 0xC37;  // wParam 1 when the node was unlinked

// The process's notification hub: one thread that makes every change to every
// sink list, and the process-wide hub lock that every list walk and change
// holds. It exists while at least one notification source exists; its thread
// starts with the first subscription or removal request.
class CNotificationHub {
  public:
    // The hub lock. First in the lock order: hub lock, a document's lock, a data
    // source's lock, an address family's lock, a pool's lock.
    static platform::RecursiveLock& Lock();

    // The hub of the process; null while no notification source exists.
    static CNotificationHub* Instance();

    // Starts the hub thread unless it runs; exactly one thread is started even
    // when several threads ask at once. False when no thread can be created.
    bool StartThread();
    // Posts a subscription request (up to 10 attempts, 50 ms apart).
    bool PostSubscribe(CNotificationSourceBase* source, CNotificationSinkBase* sink);
    // Posts a removal request and waits for the reply while dispatching the
    // calling thread's other messages; false when the node was not unlinked, the
    // request could not be posted or a quit message arrived meanwhile (which is
    // then posted again for the caller's own message loop).
    bool UnsubscribeAndWait(CNotificationSourceBase* source, SubscriptionNode* node);
    // Ends the hub thread, waiting up to 2 s (never while the caller holds the hub
    // lock). A thread that does not end in time is left running and recorded.
    bool Shutdown();

    // With the hub lock held: the sink's first node in the source's list (active
    // or not); *queued tells whether a subscription of the sink to the source is
    // posted and not yet made. `leave` clears the node's active flag and cancels
    // those queued subscriptions, so the sink cannot join after it has left.
    static SubscriptionNode* FindSubscription(CNotificationSourceBase* source,
                                              const CNotificationSinkBase* sink, bool leave,
                                              bool* queued);

    platform::ThreadId ThreadId() const { return threadId_.load(std::memory_order_acquire); }
    // True on a hub thread.
    static bool OnHubThread();

    // Source bookkeeping of CNotificationSourceBase: the first source creates the
    // hub, the last one shuts it down and deletes it.
    static uint64_t AttachSource(const CNotificationSourceBase* source);
    // The hub thread no longer touches the source once this returns (it waits for
    // a change of that source's list that is under way).
    static void ForgetSource(const CNotificationSourceBase* source);
    static void DetachSource();

  private:
    CNotificationHub() = default;
    ~CNotificationHub();

    // The hub thread and the list changes it makes.
    static void ThreadMain(platform::Event& ready);
    static void HandleRequest(const platform::ThreadMessage& message);
    // `subscription`: the hub request, private to the hub.
    static void AddSink(CNotificationSourceBase* source, void* subscription);
    static bool RemoveSink(CNotificationSourceBase* source, SubscriptionNode* node, bool lockTaken);

    std::mutex startMutex_;  // guards thread_ and stopping_
    platform::Thread thread_;
    std::atomic<platform::ThreadId> threadId_{0};
    bool stopping_ = false;
};
