#include "foundation/values/text_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

TEST(TextUtils, HexInAndOut) {
    const uint8_t bytes[] = {0x0A, 0x01, 0xFF, 0x00};
    EXPECT_EQ(BytesToHexString(bytes), "0A01FF00");
    EXPECT_EQ(BytesToHexStringSep(bytes, '-'), "0A-01-FF-00");
    EXPECT_EQ(BytesToHexStringSep({}, '-'), "");
    char raw[4] = {'x', 'x', 'x', 'x'};
    BytesToHexChars(std::span(bytes, 1), raw);
    EXPECT_EQ(std::string(raw, 4), "0Axx");  // no terminator

    struct Case {
        const char* text;
        size_t room;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"0a 1 ff", 8, {0x0A, 0x01, 0xFF}},
        {"abc", 8, {0xAB, 0x0C}},
        {"00:1B-c", 8, {0x00, 0x1B, 0x0C}},
        {"0a0b0c", 2, {0x0A, 0x0B}},  // stops when the output is full
        {"f", 8, {0x0F}},
        {"", 8, {}},
        {nullptr, 8, {}},
        {"zz", 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        std::array<uint8_t, 8> out{};
        const std::string_view text = c.text ? std::string_view(c.text) : std::string_view();
        const size_t n = ParseHexBytes(text, std::span(out.data(), c.room));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), c.bytes);
    }
}

TEST(TextUtils, DecimalAndAddresses) {
    std::array<char, 21> buffer{};
    EXPECT_EQ(FormatDecimal(0, buffer), 1u);
    EXPECT_STREQ(buffer.data(), "0");
    EXPECT_EQ(FormatDecimal(18446744073709551615ull, buffer), 20u);
    EXPECT_STREQ(buffer.data(), "18446744073709551615");
    std::array<char, 4> small{};
    EXPECT_EQ(FormatDecimal(123, small), 3u);
    EXPECT_EQ(FormatDecimal(1234, small), 0u);  // no room for the zero

    const uint8_t address[4] = {192, 168, 0, 255};
    uint32_t value;
    std::memcpy(&value, address, 4);
    EXPECT_EQ(FormatIp4Address(value), "192.168.0.255");
    EXPECT_EQ(FormatIp4Address(0), "0.0.0.0");
}

TEST(TextUtils, Escapes) {
    const std::string mixed = std::string("a\\b{c}\td\x7F") + "\xC3\xA9";
    EXPECT_EQ(RtfEscapeText(mixed), "a\\\\b\\{c\\}.d...");
    EXPECT_EQ(RtfEscapeControlChars(mixed), "a\\\\b\\{c\\}.d.\xC3\xA9");
    EXPECT_EQ(UrlEscape("a b&c"), "a%20b%26c");
    EXPECT_EQ(UrlEscape("http://h/p?q=1_%-.~\xFF"), "http://h/p?q%3D1_%-.%7E%FF");
}

}  // namespace
