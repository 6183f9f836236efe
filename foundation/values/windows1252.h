#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Windows-1252, the code page that stands for "the ANSI code page" wherever a
// file or a peer carries 8-bit text. The five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, so every byte survives a round trip through UTF-8.

// The code point of one byte.
char32_t Windows1252ToCodePoint(uint8_t byte);
// The byte of one code point, or none when the code page has no such character.
std::optional<uint8_t> CodePointToWindows1252(char32_t codePoint);

std::string Windows1252ToUtf8(std::string_view bytes);
// Characters the code page lacks, and bytes that are not valid UTF-8 (each
// byte of a broken sequence), become `replacement`.
std::string Utf8ToWindows1252(std::string_view utf8, char replacement = '?');
