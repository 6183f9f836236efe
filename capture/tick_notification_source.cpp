#include "capture/tick_notification_source.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "capture/notification_hub.h"
#include "platform/clock.h"
#include "platform/thread_event.h"

struct CTickNotificationSource::Run {
    platform::Event stop{false};
    // Set under the hub lock (or before a join); a cancelled thread no longer
    // touches its source.
    std::atomic<bool> cancelled{false};

    void Cancel() {
        cancelled.store(true, std::memory_order_release);
        stop.Set();
    }
    bool Cancelled() const { return cancelled.load(std::memory_order_acquire); }
};

namespace {

// A period of 0 would make the thread spin.
uint32_t UsablePeriod(uint32_t periodMs) { return std::max<uint32_t>(periodMs, 1); }

// The hub thread and every holder of the hub lock never wait for a tick thread:
// it may itself be waiting for the lock or for the hub thread.
bool MustNotWait() {
    return CNotificationHub::Lock().HeldByCurrentThread() || CNotificationHub::OnHubThread();
}

}  // namespace

CTickNotificationSource::CTickNotificationSource(uint32_t periodMs, bool fixedMode)
    : period_(periodMs), fixedMode_(fixedMode) {}

CTickNotificationSource::~CTickNotificationSource() {
    DetachFromHub();  // no Start from the hub thread while this goes
    StopThread();
    if (MustNotWait()) return;
    std::vector<platform::ThreadWatch> released;
    {
        std::lock_guard guard(stateMutex_);
        released.swap(released_);
    }
    const auto bound = std::chrono::milliseconds(Period() + 100);
    for (const platform::ThreadWatch& watch : released) watch.WaitEnded(bound);
}

void CTickNotificationSource::SetFixedPeriod(uint32_t periodMs) {
    period_.store(periodMs, std::memory_order_relaxed);
    fixedMode_.store(true, std::memory_order_relaxed);
}

void CTickNotificationSource::SetClockPeriod(uint32_t periodMs, int granularityMs) {
    period_.store(periodMs, std::memory_order_relaxed);
    fixedMode_.store(false, std::memory_order_relaxed);
    if (granularityMs >= 0) {
        granularity_.store(static_cast<uint32_t>(granularityMs), std::memory_order_relaxed);
    }
}

void CTickNotificationSource::Start() {
    std::lock_guard guard(stateMutex_);
    if (thread_.Running()) {
        // A stop the tick thread has not finished yet is called off.
        stopPending_.store(false, std::memory_order_release);
        return;
    }
    auto run = std::make_shared<Run>();
    const uint32_t period = UsablePeriod(Period());
    const uint32_t granularity = Granularity();
    const bool fixed = IsFixedMode();
    const bool started = thread_.Start([this, run, period, granularity, fixed] {
        if (fixed) {
            FixedModeLoop(run, period);
        } else {
            ClockModeLoop(run, period, granularity);
        }
    });
    if (!started) return;
    run_ = std::move(run);
    threadId_.store(thread_.Id(), std::memory_order_release);
    std::erase_if(released_, [](const platform::ThreadWatch& w) { return w.Ended(); });
}

void CTickNotificationSource::Stop() {
    if (outsideRemoval_.load(std::memory_order_acquire)) {
        StopThread();
    } else {
        stopPending_.store(true, std::memory_order_release);
    }
}

void CTickNotificationSource::ReleaseThread() {
    run_->Cancel();
    run_.reset();
    threadId_.store(0, std::memory_order_release);
    released_.push_back(thread_.Release());
}

void CTickNotificationSource::StopThread() {
    stopPending_.store(false, std::memory_order_release);
    const bool mustNotWait = MustNotWait();
    platform::Thread thread;
    std::shared_ptr<Run> run;
    {
        std::lock_guard guard(stateMutex_);
        if (!run_) return;
        if (mustNotWait || thread_.IsCurrent()) {
            // The thread sees the stop and ends on its own.
            ReleaseThread();
            return;
        }
        thread = std::move(thread_);
        run = std::move(run_);
        threadId_.store(0, std::memory_order_release);
    }
    run->Cancel();
    // A thread still blocked after the bound is left running and recorded; it
    // touches this source no more once it sees the stop.
    thread.JoinFor(std::chrono::milliseconds(Period() + 100));
}

void CTickNotificationSource::FixedModeLoop(const std::shared_ptr<Run>& run, uint32_t periodMs) {
    while (!run->stop.WaitFor(std::chrono::milliseconds(periodMs))) {
        if (!Tick(*run)) return;
    }
}

void CTickNotificationSource::ClockModeLoop(const std::shared_ptr<Run>& run, uint32_t periodMs,
                                            uint32_t granularityMs) {
    const uint32_t wait = granularityMs != 0 && granularityMs <= periodMs
                              ? granularityMs
                              : std::max(periodMs / 2, 1u);
    const int64_t step = periodMs;
    int64_t next = platform::MonotonicMillis() + step;
    while (!run->stop.WaitFor(std::chrono::milliseconds(wait))) {
        const int64_t now = platform::MonotonicMillis();
        // A late thread catches up with one tick per whole period missed.
        for (; next <= now; next += step) {
            if (!Tick(*run)) return;
        }
    }
}

bool CTickNotificationSource::Tick(Run& run) {
    std::vector<CTickNotificationSinkBase*> removal;
    {
        std::lock_guard guard(CNotificationHub::Lock());
        if (run.Cancelled()) return false;
        ForEachActiveSink([&removal](CNotificationSinkBase* sink) {
            auto* tickSink = static_cast<CTickNotificationSinkBase*>(sink);
            if (!tickSink->OnTick()) removal.push_back(tickSink);
        });
    }
    if (removal.empty()) return true;

    // Removing the last sink reaches Stop on the hub thread while this thread
    // waits for it; the stop is then left pending and finished below.
    outsideRemoval_.store(false, std::memory_order_release);
    for (CTickNotificationSinkBase* sink : removal) Unsubscribe(sink);
    outsideRemoval_.store(true, std::memory_order_release);

    std::lock_guard guard(stateMutex_);
    if (run_.get() == &run && stopPending_.exchange(false, std::memory_order_acq_rel)) {
        ReleaseThread();
    }
    return !run.Cancelled();
}
