#pragma once

// The entry points of the built-in decode libraries that the decode target
// calls: every info function, and every dump function at each detail level,
// of every protocol every library lists, in the order of the built-in table.
// The first byte of an input picks one (the first two once the table has
// more than 256 entries); the rest is the frame.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "decode/decode_data_elem.h"

namespace fuzz {

struct DecodeEntryPoint {
    std::string_view protocol;
    omInfoFunc info = nullptr;  // exactly one of info and dump is set
    omDumpFunc dump = nullptr;
    int detailLevel = 0;  // of a dump
};

std::vector<DecodeEntryPoint> BuiltinDecodeEntryPoints();

// How many leading bytes of an input pick the entry point.
size_t SelectorBytes(size_t entryCount);

// The entry point an input picks and the frame after the selector; null when
// the input is shorter than the selector or the table is empty.
const DecodeEntryPoint* PickEntryPoint(std::span<const DecodeEntryPoint> entries,
                                       std::span<const uint8_t> input,
                                       std::span<const uint8_t>& frame);

// The selector of the entry point at `index`.
std::vector<uint8_t> SelectorOf(size_t index, size_t entryCount);

}  // namespace fuzz
