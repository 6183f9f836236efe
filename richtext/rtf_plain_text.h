#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes that stand for themselves in a rich-text body: printable ASCII except
// the backslash and the braces.
inline constexpr std::array<bool, 256> kRtfPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7E; ++c) plain[c] = c != '\\' && c != '{' && c != '}';
    return plain;
}();

inline bool IsRtfPlain(char c) { return kRtfPlainBytes[static_cast<uint8_t>(c)]; }

// The number of plain bytes at the start of `text`. Scanning text is the hot
// loop of writing and of reading a dump, so it looks at many bytes at once.
size_t RtfPlainLength(std::string_view text);
