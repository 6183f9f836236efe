#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// Wall-clock nanoseconds of a frame's seconds and fraction (already in
// nanoseconds), saturated: capture files may hold any 64-bit second count.
inline int64_t FrameRealtimeNanos(int64_t seconds, int64_t fractionNanos) {
    int64_t nanos;
    if (__builtin_mul_overflow(seconds, int64_t{1'000'000'000}, &nanos) ||
        __builtin_add_overflow(nanos, fractionNanos, &nanos)) {
        return seconds < 0 ? std::numeric_limits<int64_t>::min()
                           : std::numeric_limits<int64_t>::max();
    }
    return nanos;
}

// A frame's wall-clock time moved onto the counter's time line by the clock
// distance taken when the adapter or file was opened; saturated.
inline int64_t FrameTicks(int64_t realtimeNanos, int64_t clockOffset) {
    int64_t ticks;
    if (__builtin_add_overflow(realtimeNanos, clockOffset, &ticks)) {
        return clockOffset < 0 ? std::numeric_limits<int64_t>::min()
                               : std::numeric_limits<int64_t>::max();
    }
    return ticks;
}

}  // namespace platform
