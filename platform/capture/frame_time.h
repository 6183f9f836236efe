#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// Wall-clock nanoseconds of a frame's seconds and fraction (already in
// nanoseconds), saturated: capture files may hold any 64-bit second count.
// They are the frame's capture ticks as they are.
inline int64_t FrameRealtimeNanos(int64_t seconds, int64_t fractionNanos) {
    int64_t nanos;
    if (__builtin_mul_overflow(seconds, int64_t{1'000'000'000}, &nanos) ||
        __builtin_add_overflow(nanos, fractionNanos, &nanos)) {
        return seconds < 0 ? std::numeric_limits<int64_t>::min()
                           : std::numeric_limits<int64_t>::max();
    }
    return nanos;
}

}  // namespace platform
