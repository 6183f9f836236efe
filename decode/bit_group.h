#pragma once

#include <cstdint>
#include <span>

#include "decode/value_name_table.h"

// Flags of a bit group.
enum BitGroupFlag : uint32_t {
    kGroupDecimal = 0x01,           // value shown in decimal
    kGroupHex = 0x02,               // value shown in hexadecimal
    kGroupNewLine = 0x04,           // the name starts a new line
    kGroupContinueLine = 0x08,      // a labelled group continues the previous labelled line
    kGroupByteCount = 0x10,         // a nonzero value is followed by 4 x value " bytes"
    kGroupHighlightNonzero = 0x20,  // the name of a nonzero value is highlighted
    kGroupHighlightZero = 0x40,     // the name of a zero value is highlighted
};

// One group of bits of a field, as the bit-field printer shows it. Tables list
// the groups from the most significant bit down and end with a row of width 0
// (or at the end of the span).
struct BitGroup {
    const char* label = nullptr;  // a labelled group starts a line of its own
    uint16_t bitWidth = 0;
    uint16_t level = 0;            // detail level of the group
    uint32_t flags = 0;            // BitGroupFlag
    const char* prefix = nullptr;  // printed, then a blank, before the name
    NameList names = {};
    const char* suffix = nullptr;  // printed after the name (after a blank when it is not empty)
};

// Calls f(group, value) for each group of `groups` over the `fieldBits`-bit
// value `field`, from its most significant bit down. Stops at a row of width 0
// and at a group that would reach past the field's last bit, so that a table
// too wide for its field never shifts by a negative count.
template <typename F>
void ForEachBitGroup(std::span<const BitGroup> groups, uint32_t field, unsigned fieldBits, F&& f) {
    if (fieldBits > 32) return;
    unsigned left = fieldBits;
    for (const BitGroup& group : groups) {
        if (group.bitWidth == 0 || group.bitWidth > left) return;
        left -= group.bitWidth;
        const uint64_t mask = (uint64_t{1} << group.bitWidth) - 1;
        f(group, static_cast<uint32_t>((uint64_t{field} >> left) & mask));
    }
}
