#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8, the program's own text encoding.

// Appends the code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes the UTF-8 sequence at the front of `in`, which must not be empty, and
// sets `length` to its bytes. A malformed sequence (overlong, surrogate, above
// U+10FFFF, cut short) yields nothing with length 1.
std::optional<char32_t> DecodeUtf8(std::string_view in, size_t& length);

// True when `text` is whole, well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

// UTF-16 to and from UTF-8; a malformed sequence or a lone surrogate becomes
// U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
