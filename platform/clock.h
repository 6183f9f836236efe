#pragma once

#include <cstdint>

namespace platform {

// The counter that stands in for the performance counter: CLOCK_MONOTONIC in
// nanoseconds. Capture timestamps (driver ticks) are readings of this counter.
inline constexpr int64_t kCounterFrequency = 1'000'000'000;

int64_t CounterNow();

// Wall-clock nanoseconds since the Unix epoch (CLOCK_REALTIME).
int64_t RealtimeNow();

// Maps a wall-clock instant (nanoseconds since the epoch, as capture files and
// libpcap give them) onto the counter's time line, using the current distance
// between the two clocks.
int64_t CounterFromRealtime(int64_t realtimeNanos);

}  // namespace platform
