#pragma once

#include <cstdint>
#include <string_view>

#include "decode/dump_format.h"
#include "decode/fixed_text.h"

// Flag of FormatDuration: the raw value is a signed two's-complement number.
inline constexpr uint32_t kDurationSigned = 0x1000;

using DurationText = FixedText<96>;

// The text of a duration of `raw` units. Forms 3 to 7 are shown as words; the
// unknown unit gives "?".
DurationText FormatDuration(uint64_t raw, DurationUnit unit, unsigned form, uint32_t flags = 0);

// The symbol of a unit: "ns", "µs", "ms", "s", "min", "h", "d", "?" (UTF-8).
std::string_view DurationUnitSymbol(DurationUnit unit);
