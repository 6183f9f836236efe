#pragma once

#include <atomic>
#include <cstdint>

#include "capture/tick_notification_sink_base.h"

// A sink that waits for a wall-clock time (seconds since 1970-01-01 UTC). From
// the first tick at or after that time it works; as a one-shot sink it then
// leaves its source, otherwise it works on every tick.
class COneShotTimeNotificationSink : public CTickNotificationSinkBase {
  public:
    bool OnTick() override;

    int64_t DueTime() const { return dueTime_.load(std::memory_order_acquire); }
    void SetDueTime(int64_t secondsSince1970) {
        dueTime_.store(secondsSince1970, std::memory_order_release);
    }
    bool IsOneShot() const { return oneShot_.load(std::memory_order_acquire); }
    void SetOneShot(bool oneShot) { oneShot_.store(oneShot, std::memory_order_release); }

  private:
    std::atomic<int64_t> dueTime_{0};
    std::atomic<bool> oneShot_{true};
};
