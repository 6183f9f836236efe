#pragma once

#include <atomic>
#include <cstdint>

#include "capture/notification_sink_base.h"

// One entry of a source's sink list. Leaving is two-phase: the requester clears
// `active` at once (walkers skip the node from then on), the hub thread unlinks
// and frees the node later. The links are atomic so that a walk and a change
// made on behalf of the lock holder never tear a pointer.
struct SubscriptionNode {
    std::atomic<SubscriptionNode*> next{nullptr};
    CNotificationSinkBase* sink = nullptr;
    std::atomic<uint32_t> active{1};
};

// Base of every notification source: a list of subscribed sinks, newest first.
// Only the hub thread changes the list; every walk and every change holds the
// hub lock (CNotificationHub::Lock).
class CNotificationSourceBase {
  public:
    CNotificationSourceBase();
    virtual ~CNotificationSourceBase();
    CNotificationSourceBase(const CNotificationSourceBase&) = delete;
    CNotificationSourceBase& operator=(const CNotificationSourceBase&) = delete;

    // The list went from empty to one node / became empty. Both run on the hub
    // thread with the hub lock held.
    virtual void OnFirstSink() {}
    virtual void OnLastSink() {}
    // Tells every active sink that this source goes away.
    virtual void NotifySourceDestroyed();

    // Asks the hub thread to add the sink; true when the request was posted.
    bool Subscribe(CNotificationSinkBase* sink);
    // Takes the sink out of the list and waits until the hub thread has unlinked
    // it (the caller's thread messages keep being dispatched meanwhile); a
    // subscription of the sink still queued is cancelled, so the sink may be
    // destroyed once this returns. False when the sink is neither in the list
    // nor queued, or the removal could not be made.
    bool Unsubscribe(CNotificationSinkBase* sink);
    // Subscribes (on) or unsubscribes (off) unless the sink already is (or is
    // not) in the list, in which case the result is true. A queued subscription
    // counts as in the list for on and is cancelled by off.
    bool SetSubscription(CNotificationSinkBase* sink, bool on);

    // Walking the list (hub lock held).
    SubscriptionNode* FirstNode() const { return head_.load(std::memory_order_acquire); }
    static SubscriptionNode* FirstActiveNode(SubscriptionNode* from);
    // Calls fn(sink) for every active sink; the next node is fetched before each
    // call, so a sink may leave the list from inside its own call.
    template <typename Fn>
    void ForEachActiveSink(Fn&& fn) const {
        for (SubscriptionNode* node = FirstActiveNode(FirstNode()); node;) {
            SubscriptionNode* next = FirstActiveNode(node->next.load(std::memory_order_acquire));
            fn(node->sink);
            node = next;
        }
    }

  protected:
    // Stops the hub thread from calling OnFirstSink/OnLastSink of this source;
    // requests still queued for it are dropped. A derived source calls this first
    // in its destructor, so that its own parts are never used while they are
    // being torn down (the base destructor alone comes too late for them).
    void DetachFromHub();

  private:
    friend class CNotificationHub;

    // The first node of the sink, active or not (hub lock held).
    SubscriptionNode* FindNode(const CNotificationSinkBase* sink) const;

    std::atomic<SubscriptionNode*> head_{nullptr};
    uint64_t serial_;  // tells this source apart from a later one at the same address
};
