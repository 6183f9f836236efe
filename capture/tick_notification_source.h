#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/notification_source_base.h"
#include "capture/tick_notification_sink_base.h"
#include "platform/threads.h"

// A source that calls its sinks periodically from a thread of its own, which
// runs only while the source has sinks. Fixed mode ticks after every period of
// waiting; clock mode keeps the ticks aligned to the period on the monotonic
// clock and catches up with one tick per whole period missed.
class CTickNotificationSource : public CNotificationSourceBase {
  public:
    CTickNotificationSource(uint32_t periodMs, bool fixedMode);
    ~CTickNotificationSource() override;

    void SetFixedPeriod(uint32_t periodMs);
    // The granularity (how often clock mode looks at the clock) is taken only
    // when it is 0 or more; 0 means half the period.
    void SetClockPeriod(uint32_t periodMs, int granularityMs);

    // Only tick sinks subscribe to a tick source (its walk calls OnTick).
    bool Subscribe(CTickNotificationSinkBase* sink) {
        return CNotificationSourceBase::Subscribe(sink);
    }
    bool Unsubscribe(CTickNotificationSinkBase* sink) {
        return CNotificationSourceBase::Unsubscribe(sink);
    }
    bool SetSubscription(CTickNotificationSinkBase* sink, bool on) {
        return CNotificationSourceBase::SetSubscription(sink, on);
    }

    uint32_t Period() const { return period_.load(std::memory_order_relaxed); }
    uint32_t Granularity() const { return granularity_.load(std::memory_order_relaxed); }
    bool IsFixedMode() const { return fixedMode_.load(std::memory_order_relaxed); }
    // The running tick thread, 0 when there is none.
    platform::ThreadId ThreadId() const { return threadId_.load(std::memory_order_acquire); }

    // Starts the tick thread unless one runs (first sink joined).
    void Start();
    // Stops the tick thread (last sink left). While the tick thread itself is
    // removing sinks the stop is left pending and finished by that thread.
    void Stop();
    // Stops the tick thread now. Waits up to period + 100 ms for it, except on
    // the hub thread or a thread that holds the hub lock, which never wait for a
    // thread: the tick thread then ends on its own as soon as it sees the stop.
    void StopThread();

  protected:
    void OnFirstSink() override { Start(); }
    void OnLastSink() override { Stop(); }

  private:
    struct Run;  // what one tick thread shares with its source

    void FixedModeLoop(const std::shared_ptr<Run>& run, uint32_t periodMs);
    void ClockModeLoop(const std::shared_ptr<Run>& run, uint32_t periodMs, uint32_t granularityMs);
    // One walk over the sinks; false when the thread is to end.
    bool Tick(Run& run);
    // Lets go of the running thread without waiting (state mutex held).
    void ReleaseThread();

    std::atomic<uint32_t> period_;
    std::atomic<uint32_t> granularity_{0};
    std::atomic<bool> fixedMode_;
    std::atomic<platform::ThreadId> threadId_{0};
    std::atomic<bool> stopPending_{false};
    // Clear only while the tick thread unsubscribes the sinks a walk collected.
    std::atomic<bool> outsideRemoval_{true};

    // The thread's bookkeeping. Taken after the hub lock, never before it. A run
    // is cancelled only while the hub lock is held or before a join, so a tick
    // thread that checked its run under the hub lock walks undisturbed.
    std::mutex stateMutex_;
    platform::Thread thread_;
    std::shared_ptr<Run> run_;
    std::vector<platform::ThreadWatch> released_;  // threads let go, still ending
};
