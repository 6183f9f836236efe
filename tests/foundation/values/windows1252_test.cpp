#include "foundation/values/windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Windows1252ToUtf8(all);
    EXPECT_EQ(Utf8ToWindows1252(utf8), all);
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = Windows1252ToCodePoint(static_cast<uint8_t>(b));
        EXPECT_EQ(CodePointToWindows1252(cp), static_cast<uint8_t>(b)) << b;
    }
}

TEST(Windows1252, ConvertsTheSpecialRange) {
    struct Case {
        uint8_t byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},        {0x80, "\u20AC"},  // euro sign
        {0x8A, "\u0160"},                      // S with caron
        {0x99, "\u2122"},                      // trade mark
        {0x9F, "\u0178"},                      // Y with diaeresis
        {0x81, "\xC2\x81"},                    // unassigned: the C1 control
        {0xA0, "\xC2\xA0"}, {0xFC, "\u00FC"},
    };
    for (const Case& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Windows1252ToUtf8(byte), c.utf8) << int(c.byte);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), byte) << int(c.byte);
    }
    EXPECT_EQ(Windows1252ToUtf8("B\xFC"
                                "cher \x80"),
              "B\u00FCcher \u20AC");
}

TEST(Windows1252, ReplacesWhatItCannotCarry) {
    struct Case {
        const char* utf8;
        const char* expected;
    } cases[] = {
        {"a\u4E2Db", "a?b"},  // not in the code page
        {"\U0001F600", "?"},  // four-byte sequence, not in the code page
        {"\x80x", "?x"},      // lone continuation byte
        {"\xC3", "?"},        // truncated at the end
        {"\xC3"
         "A",
         "?A"},                        // truncated in the middle: the next byte is kept
        {"\xC0\xAF", "??"},            // overlong
        {"\xED\xA0\x80", "???"},       // surrogate
        {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
        {"\xFF", "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(Utf8ToWindows1252("\u4E2D", '_'), "_");
    EXPECT_EQ(CodePointToWindows1252(0x0100), std::nullopt);
    EXPECT_EQ(CodePointToWindows1252(0x0080), std::nullopt);  // a C1 control the page reassigns
}

}  // namespace
