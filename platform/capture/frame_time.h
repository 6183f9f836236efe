#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// Wall-clock nanoseconds of a frame's seconds and fraction (already in
// nanoseconds), saturated: capture files may hold any 64-bit second count.
// They are the frame's capture ticks as they are.
//
// A classic capture file stores the seconds as an unsigned 32-bit number,
// which the capture library hands on sign-extended: a count in the negative
// 32-bit range is such a time after 2038 and is taken back as unsigned.
// Nothing else gives such counts: kernel stamps and pcapng's 64-bit times
// are not negative.
inline int64_t FrameRealtimeNanos(int64_t seconds, int64_t fractionNanos) {
    if (seconds < 0 && seconds >= std::numeric_limits<int32_t>::min()) {
        seconds += int64_t{1} << 32;
    }
    int64_t nanos;
    if (__builtin_mul_overflow(seconds, int64_t{1'000'000'000}, &nanos) ||
        __builtin_add_overflow(nanos, fractionNanos, &nanos)) {
        return seconds < 0 ? std::numeric_limits<int64_t>::min()
                           : std::numeric_limits<int64_t>::max();
    }
    return nanos;
}

}  // namespace platform
