#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "capture/notification_hub.h"
#include "capture/notification_source_base.h"
#include "platform/thread_event.h"
#include "platform/threads.h"
#include "tests/wait_until.h"

namespace hubtest {

// A source that counts how often its list went from empty to one node and back.
class CountingSource : public CNotificationSourceBase {
  public:
    ~CountingSource() override { DetachFromHub(); }

    std::atomic<int> firstSinks{0};
    std::atomic<int> lastSinks{0};
    std::function<void()> onFirstSink;

    void OnFirstSink() override {
        ++firstSinks;
        if (onFirstSink) onFirstSink();
    }
    void OnLastSink() override { ++lastSinks; }

    // Every node, active or not, newest first.
    std::vector<CNotificationSinkBase*> Sinks() const {
        std::lock_guard guard(CNotificationHub::Lock());
        std::vector<CNotificationSinkBase*> sinks;
        for (SubscriptionNode* n = FirstNode(); n; n = n->next.load()) sinks.push_back(n->sink);
        return sinks;
    }
};

class NoticeSink : public CNotificationSinkBase {
  public:
    std::atomic<int> sourceDestroyed{0};
    void OnSourceDestroyed(CNotificationSourceBase*) override { ++sourceDestroyed; }
};

// Returns once the hub thread has handled every request posted before.
inline void FlushHub(CNotificationSourceBase& anySource) {
    CNotificationHub::Instance()->UnsubscribeAndWait(&anySource, nullptr);
}

// Holds the hub thread inside a change of its own, without the hub lock, so
// that requests posted meanwhile stay queued until Release while the lock stays
// free for other threads.
class HubHold {
  public:
    HubHold() {
        using namespace std::chrono_literals;
        blocker_.onFirstSink = [this] {
            busy_.Set();
            release_.Wait();
        };
        // Requested by a lock holder, the change is made without the lock.
        std::lock_guard guard(CNotificationHub::Lock());
        blocker_.Subscribe(&sink_);
        held_ = busy_.WaitFor(kWaitCap);
    }
    ~HubHold() { Release(); }
    HubHold(const HubHold&) = delete;
    HubHold& operator=(const HubHold&) = delete;

    bool Held() const { return held_; }
    void Release() { release_.Set(); }

  private:
    platform::Event busy_{true};
    platform::Event release_{true};
    bool held_ = false;
    NoticeSink sink_;
    CountingSource blocker_;  // destroyed first: waits for the held change to end
};

}  // namespace hubtest
