#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Punycode (RFC 3492), the encoding of internationalised domain-name labels.

enum class PunycodeStatus : uint8_t {
    Success = 0,
    BadInput = 1,   // a byte that is no basic code point or digit, or a truncated number
    BigOutput = 2,  // more code points than the output holds
    Overflow = 3,   // a number beyond 32 bits
};

struct PunycodeResult {
    PunycodeStatus status;
    size_t length;  // code points written (valid on success)
};

// Decodes `input` (the label without its "xn--" prefix) into 16-bit units; a
// code point above 0xFFFF is stored as "?". With `upperCase` (at least as long
// as `output`), each output position records whether its source character was
// an upper-case letter.
PunycodeResult PunycodeDecode(std::string_view input, std::span<char16_t> output,
                              std::span<bool> upperCase = {});

// The bias adaptation of the RFC.
uint32_t PunycodeAdapt(uint32_t delta, uint32_t numPoints, bool firstTime);
