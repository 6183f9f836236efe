#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Text converters: hex, decimal, IPv4 addresses, rich-text and URL escapes.

// Two upper-case hex digits per byte into `out` (2 * bytes.size() characters,
// no terminator).
void BytesToHexChars(std::span<const uint8_t> bytes, char* out);
std::string BytesToHexString(std::span<const uint8_t> bytes);
// Hex digit pairs with `separator` between bytes ("0A-01-FF").
std::string BytesToHexStringSep(std::span<const uint8_t> bytes, char separator);

// Hex digit pairs into bytes. Any other character separates, and a single digit
// before a separator (or at the end) is one byte: "0a 1 ff" gives 0A 01 FF and
// "abc" gives AB 0C. Stops when `out` is full; returns the number of bytes.
size_t ParseHexBytes(std::string_view text, std::span<uint8_t> out);

// `value` in decimal with a terminating zero; returns its length, 0 when the
// buffer is too small.
size_t FormatDecimal(uint64_t value, std::span<char> buffer);

// Dotted text of the four bytes of `address` in memory order (first byte first).
std::string FormatIp4Address(uint32_t address);

// "\", "{" and "}" get a backslash in front; characters that are not printable
// ASCII become ".".
std::string RtfEscapeText(std::string_view text);
// "\", "{" and "}" get a backslash in front; control characters become "."
// (other bytes, also those above 127, stay).
std::string RtfEscapeControlChars(std::string_view text);

// ASCII letters, digits and "%-./:?_" stay; every other byte becomes "%" and
// two upper-case hex digits.
std::string UrlEscape(std::string_view text);
