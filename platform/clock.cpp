/*
 * Reads the monotonic counter and the wall clock in nanoseconds, from the system or from a
 * ClockSource installed process-wide through an atomic pointer, and derives whole milliseconds,
 * seconds and the local UTC offset from them.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {

int64_t Read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    // For example, 2 s and 500 ns give 2'000'000'500.
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

std::atomic<ClockSource*>& InstalledSource() {
    static std::atomic<ClockSource*> source{nullptr};
    return source;
}

// Rounds toward minus infinity where C++ division truncates: -1'500'000 over 1'000'000 gives -2,
// not -1.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t q = value / divisor;
    if (value % divisor != 0 && value < 0) --q;
    return q;
}

}  // namespace

ClockSource* SetClockSource(ClockSource* source) {
    return InstalledSource().exchange(source, std::memory_order_acq_rel);
}

int64_t CounterNow() {
    ClockSource* source = InstalledSource().load(std::memory_order_acquire);
    return source ? source->CounterNow() : Read(CLOCK_MONOTONIC);
}

int64_t RealtimeNow() {
    ClockSource* source = InstalledSource().load(std::memory_order_acquire);
    return source ? source->RealtimeNow() : Read(CLOCK_REALTIME);
}

int64_t MonotonicMillis() { return FloorDiv(CounterNow(), 1'000'000); }

int64_t UnixTimeSeconds() { return FloorDiv(RealtimeNow(), 1'000'000'000); }

int64_t LocalUtcOffsetSeconds(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    tzset();  // take up a TZ that changed since the last call
    tm local{};
    // When the conversion fails, the offset falls back to 0.
    if (!localtime_r(&seconds, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace platform
