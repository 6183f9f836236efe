#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/bounded_reader.h"

// Copies `logicalLength` Telnet data bytes from the reader's position into
// `out` (which must hold them), without moving the reader. A 255 takes the
// byte after it along: 255 255 is one data byte 255, and so is 255 followed by
// any other byte; a 255 that is the very last byte stands alone. Returns the
// number of bytes consumed, or 0 when the bytes end before `logicalLength`
// data bytes (or `out` is too small).
size_t TelnetUnescape(const BoundedReader& from, std::span<uint8_t> out, size_t logicalLength);
