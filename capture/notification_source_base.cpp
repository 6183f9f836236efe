#include "capture/notification_source_base.h"

#include <mutex>

#include "capture/notification_hub.h"

CNotificationSourceBase::CNotificationSourceBase()
    : serial_(CNotificationHub::AttachSource(this)) {}

CNotificationSourceBase::~CNotificationSourceBase() {
    DetachFromHub();  // requests still queued for this source are dropped
    {
        std::lock_guard guard(CNotificationHub::Lock());
        NotifySourceDestroyed();
        for (SubscriptionNode* node = FirstNode(); node;) {
            SubscriptionNode* next = node->next.load(std::memory_order_relaxed);
            delete node;
            node = next;
        }
        head_.store(nullptr, std::memory_order_release);
    }
    CNotificationHub::DetachSource();
}

void CNotificationSourceBase::DetachFromHub() { CNotificationHub::ForgetSource(this); }

void CNotificationSourceBase::NotifySourceDestroyed() {
    ForEachActiveSink([this](CNotificationSinkBase* sink) { sink->OnSourceDestroyed(this); });
}

SubscriptionNode* CNotificationSourceBase::FirstActiveNode(SubscriptionNode* from) {
    while (from && !from->active.load(std::memory_order_acquire)) {
        from = from->next.load(std::memory_order_acquire);
    }
    return from;
}

SubscriptionNode* CNotificationSourceBase::FindNode(const CNotificationSinkBase* sink) const {
    for (SubscriptionNode* node = FirstNode(); node;
         node = node->next.load(std::memory_order_acquire)) {
        if (node->sink == sink) return node;
    }
    return nullptr;
}

bool CNotificationSourceBase::Subscribe(CNotificationSinkBase* sink) {
    CNotificationHub* hub = CNotificationHub::Instance();
    return hub && hub->PostSubscribe(this, sink);
}

bool CNotificationSourceBase::Unsubscribe(CNotificationSinkBase* sink) {
    CNotificationHub* hub = CNotificationHub::Instance();
    if (!hub) return false;
    SubscriptionNode* node;
    bool queued;
    {
        // Under the lock: the hub thread may be freeing nodes of this list.
        std::lock_guard guard(CNotificationHub::Lock());
        node = CNotificationHub::FindSubscription(this, sink, true, &queued);
    }
    // A subscription that was still queued is cancelled: the sink has left.
    if (!node) return queued;
    return hub->UnsubscribeAndWait(this, node);
}

bool CNotificationSourceBase::SetSubscription(CNotificationSinkBase* sink, bool on) {
    CNotificationHub* hub = CNotificationHub::Instance();
    if (!hub) return false;
    SubscriptionNode* node;
    {
        std::lock_guard guard(CNotificationHub::Lock());
        bool queued;
        node = CNotificationHub::FindSubscription(this, sink, !on, &queued);
        // On: already there (even when that node is leaving) or asked for.
        if (on && (node || queued)) return true;
        if (!node && !on) return true;  // a queued subscription was cancelled
    }
    return node ? hub->UnsubscribeAndWait(this, node) : hub->PostSubscribe(this, sink);
}
