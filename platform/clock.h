#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// The program's high-resolution counter: CLOCK_MONOTONIC in nanoseconds.
// Waits, pacing and periodic work run on it.
inline constexpr int64_t kCounterFrequency = 1'000'000'000;

int64_t CounterNow();

// Wall-clock nanoseconds since the Unix epoch (CLOCK_REALTIME). Capture
// timestamps (driver ticks) are readings of this clock, kept as the kernel or
// the capture file stamped them: a frame's absolute time is then its own, not
// one moved through a measured distance between two clocks.
inline constexpr int64_t kCaptureTicksPerSecond = 1'000'000'000;
int64_t RealtimeNow();

// Milliseconds of the monotonic counter: the clock that periodic work is aligned to.
int64_t MonotonicMillis();

// Whole seconds since 1970-01-01 UTC (rounded down).
int64_t UnixTimeSeconds();

// Seconds by which the local time (as the time zone TZ gives it) is ahead of
// UTC at the given instant, in seconds since the epoch.
int64_t LocalUtcOffsetSeconds(int64_t unixSeconds);

// The two clocks behind every function above. Tests install their own source so
// that clock-driven behaviour can be stepped deterministically.
class ClockSource {
  public:
    virtual ~ClockSource() = default;
    virtual int64_t CounterNow() = 0;   // nanoseconds, monotonic
    virtual int64_t RealtimeNow() = 0;  // nanoseconds since the epoch
};

// Installs `source` for the whole process (null restores the system clocks) and
// returns the previous one. The source must outlive its installation.
ClockSource* SetClockSource(ClockSource* source);

// A clock that moves only when told to.
class ManualClock : public ClockSource {
  public:
    explicit ManualClock(int64_t counterNanos = 0, int64_t realtimeNanos = 0)
        : counter_(counterNanos), realtime_(realtimeNanos) {}

    int64_t CounterNow() override { return counter_.load(std::memory_order_acquire); }
    int64_t RealtimeNow() override { return realtime_.load(std::memory_order_acquire); }

    // Moves both clocks forward by the same amount.
    void Advance(int64_t nanos) {
        counter_.fetch_add(nanos, std::memory_order_acq_rel);
        realtime_.fetch_add(nanos, std::memory_order_acq_rel);
    }
    void AdvanceMillis(int64_t millis) { Advance(millis * 1'000'000); }
    void SetCounter(int64_t nanos) { counter_.store(nanos, std::memory_order_release); }
    void SetRealtime(int64_t nanos) { realtime_.store(nanos, std::memory_order_release); }

  private:
    std::atomic<int64_t> counter_;
    std::atomic<int64_t> realtime_;
};

// Installs a clock for one scope.
class ScopedClockSource {
  public:
    explicit ScopedClockSource(ClockSource& source) : previous_(SetClockSource(&source)) {}
    ~ScopedClockSource() { SetClockSource(previous_); }
    ScopedClockSource(const ScopedClockSource&) = delete;
    ScopedClockSource& operator=(const ScopedClockSource&) = delete;

  private:
    ClockSource* previous_;
};

}  // namespace platform
