#include "foundation/values/text_utils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// "00" to "FF", two characters per byte value.
constexpr std::array<char, 512> kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
        pairs[2 * i] = digits[i >> 4];
        pairs[2 * i + 1] = digits[i & 15];
    }
    return pairs;
}();

// "00" to "99".
constexpr std::array<char, 200> kDecimalPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// "0." to "255.", each in a slot of four with its length apart.
struct OctetTexts {
    std::array<std::array<char, 4>, 256> text{};
    std::array<uint8_t, 256> length{};
};
constexpr OctetTexts kOctets = [] {
    OctetTexts octets;
    for (int i = 0; i < 256; ++i) {
        int n = 0;
        if (i >= 100) octets.text[i][n++] = static_cast<char>('0' + i / 100);
        if (i >= 10) octets.text[i][n++] = static_cast<char>('0' + i / 10 % 10);
        octets.text[i][n++] = static_cast<char>('0' + i % 10);
        octets.text[i][n++] = '.';
        octets.length[i] = static_cast<uint8_t>(n);
    }
    return octets;
}();

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsRtfSpecial(char c) { return c == '\\' || c == '{' || c == '}'; }

}  // namespace

void BytesToHexChars(std::span<const uint8_t> bytes, char* out) {
    for (uint8_t b : bytes) {
        *out++ = kHexPairs[2 * b];
        *out++ = kHexPairs[2 * b + 1];
    }
}

std::string BytesToHexString(std::span<const uint8_t> bytes) {
    std::string text(2 * bytes.size(), '\0');
    BytesToHexChars(bytes, text.data());
    return text;
}

std::string BytesToHexStringSep(std::span<const uint8_t> bytes, char separator) {
    std::string text;
    text.reserve(3 * bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += separator;
        text += kHexPairs[2 * bytes[i]];
        text += kHexPairs[2 * bytes[i] + 1];
    }
    return text;
}

size_t ParseHexBytes(std::string_view text, std::span<uint8_t> out) {
    size_t count = 0;
    int pending = -1;  // a first digit waiting for its second
    for (char c : text) {
        if (count == out.size()) return count;
        const int digit = HexValue(c);
        if (digit < 0) {
            if (pending >= 0) out[count++] = static_cast<uint8_t>(pending);
            pending = -1;
        } else if (pending < 0) {
            pending = digit;
        } else {
            out[count++] = static_cast<uint8_t>(pending * 16 + digit);
            pending = -1;
        }
    }
    if (pending >= 0 && count < out.size()) out[count++] = static_cast<uint8_t>(pending);
    return count;
}

size_t FormatDecimal(uint64_t value, std::span<char> buffer) {
    char digits[20];
    size_t n = sizeof digits;
    while (value >= 100) {
        const auto pair = static_cast<size_t>(value % 100);
        value /= 100;
        digits[--n] = kDecimalPairs[2 * pair + 1];
        digits[--n] = kDecimalPairs[2 * pair];
    }
    digits[--n] = kDecimalPairs[2 * value + 1];
    if (value >= 10) digits[--n] = kDecimalPairs[2 * value];
    const size_t length = sizeof digits - n;
    if (buffer.size() < length + 1) return 0;
    std::copy(digits + n, digits + sizeof digits, buffer.data());
    buffer[length] = '\0';
    return length;
}

std::string FormatIp4Address(uint32_t address) {
    uint8_t bytes[4];
    static_assert(sizeof bytes == sizeof address);
    std::memcpy(bytes, &address, 4);
    std::string text;
    text.reserve(16);
    for (uint8_t b : bytes) text.append(kOctets.text[b].data(), kOctets.length[b]);
    text.pop_back();  // the last octet's "."
    return text;
}

namespace {

// The text with the rich-text specials escaped and every character `shown`
// refuses written as ".".
template <class Shown>
std::string RtfEscape(std::string_view text, Shown shown) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (IsRtfSpecial(c)) {
            out += '\\';
            out += c;
        } else {
            out += shown(static_cast<unsigned char>(c)) ? c : '.';
        }
    }
    return out;
}

}  // namespace

std::string RtfEscapeText(std::string_view text) {
    return RtfEscape(text, [](unsigned char u) { return u >= 0x20 && u < 0x7F; });
}

std::string RtfEscapeControlChars(std::string_view text) {
    return RtfEscape(text, [](unsigned char u) { return u >= 0x20 && u != 0x7F; });
}

std::string UrlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (IsAsciiAlnum(u) || std::string_view("%-./:?_").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHexPairs[2 * u];
            out += kHexPairs[2 * u + 1];
        }
    }
    return out;
}
