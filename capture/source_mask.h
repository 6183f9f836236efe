#pragma once

#include <cstdint>

// A process has at most 32 packet sources: each owns one bit of a 32-bit
// source mask, and per-source counters are indexed by that bit's number.
inline constexpr uint32_t kMaxPacketSources = 32;
