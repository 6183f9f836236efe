#include "richtext/rtf_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The table has twelve entries: index 2 is (255,0,0), which RtfColorRed selects, and index 7 is
// (0,0,128).
constexpr std::string_view kColorTable =
    "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;"
    "\\red0\\green255\\blue0;\\red0\\green0\\blue255;\\red128\\green0\\blue0;"
    "\\red0\\green128\\blue0;\\red0\\green0\\blue128;\\red255\\green0\\blue255;"
    "\\red128\\green0\\blue128;\\red192\\green192\\blue192;\\red128\\green128\\blue128;}\n";

// Without colour output, every entry except white at index 1 is black, so colour indexes stay
// valid but print black.
constexpr std::string_view kBlackAndWhiteTable =
    "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue0;"
    "\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;"
    "\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;"
    "\\red0\\green0\\blue0;}\n";

// The body after the reset: the default size.
constexpr std::string_view kResetBody = "\\fs20 ";

std::string Body(std::string_view written) {
    return std::string(kResetBody) + std::string(written);
}

TEST(RtfStream, HeaderOfAnEmptyFontTable) {
    rtfstream s;
    EXPECT_EQ(s.Text(), kResetBody);
    // Even with no font used, the table lists Arial as font 0.
    EXPECT_EQ(s.Header(), "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fnil Arial;}}\n" +
                              std::string(kColorTable));
    // A document is the header, then the body, then a brace that closes the group the header
    // opens.
    EXPECT_EQ(s.Document(), s.Header() + "\\fs20 }");
}

TEST(RtfStream, HeaderListsFontsInOrderOfFirstUse) {
    rtfstream s;
    s.SetFontName("Courier New");
    s.SetFontName("Arial");
    s.SetDefaultTab(360);
    s.SetColorOutput(false);
    // SetDefaultTab changes \deftab, and fonts are numbered in the order their names were first
    // set.
    EXPECT_EQ(s.Header(),
              "{\\rtf1\\ansi\\deff0\\deftab360{\\fonttbl{\\f0\\fnil Courier New;}"
              "{\\f1\\fnil Arial;}}\n" +
                  std::string(kBlackAndWhiteTable));
}

TEST(RtfStream, ResetKeepsTheFontTableAndClearEmptiesIt) {
    rtfstream s;
    s << rtfstream::Font("Courier New");
    s.SetFontSize(12);
    s.SetColor(4);
    s.PushColor();
    s.PushFont();
    s.SetDefaultTab(100);
    s.SetColorOutput(false);
    s.SetHexNumbers(true);
    s << "text";

    s.Reset();
    EXPECT_EQ(s.Text(), kResetBody);
    EXPECT_EQ(s.Color(), 0);
    EXPECT_EQ(s.FontIndex(), 0);
    EXPECT_EQ(s.FontSize(), 10);
    EXPECT_EQ(s.DefaultTab(), 720);
    EXPECT_TRUE(s.ColorOutput());
    EXPECT_FALSE(s.HexNumbers());
    // Reset kept Courier New, so the table still has its one entry.
    ASSERT_EQ(s.FontTable().size(), 1u);
    // Both stacks are empty, and after the reset no font is current, so the
    // kept entry is selected again by name.
    s.PopColor();
    s.PopFont();
    s << rtfstream::Font("Courier New");
    // No font is current after the reset, so even the same name writes \f0 again.
    EXPECT_EQ(s.Text(), Body("\\f0 "));

    s.Clear();
    EXPECT_TRUE(s.FontTable().empty());
    EXPECT_EQ(s.Text(), kResetBody);
}

TEST(RtfStream, FontUsedTwiceKeepsOneEntry) {
    rtfstream s;
    s.SetFontName("Arial");
    s.SetFontName("Arial");  // the current one: nothing
    s << rtfstream::Font("Courier New");
    s.SetFontName("Arial");
    // Going back to Arial reuses index 0 instead of adding a third entry.
    EXPECT_EQ(s.Text(), Body("\\f0 \\f1 \\f0 "));
    ASSERT_EQ(s.FontTable().size(), 2u);
    EXPECT_EQ(s.FontTable()[0], "Arial");
    EXPECT_EQ(s.FontTable()[1], "Courier New");
}

TEST(RtfStream, SelectFontByIndex) {
    rtfstream s;
    s.SetFontName("Arial");
    s.SetFontName("Courier New");
    s.SelectFont(1);  // current
    s.SelectFont(0);
    s.SelectFont(2);  // not in the table
    s.SelectFont(-1);
    // Indexes 2 and -1 fall outside the table, so they write nothing and leave font 0 current.
    EXPECT_EQ(s.Text(), Body("\\f0 \\f1 \\f0 "));
    s.SetFontName("Arial");  // selected by index: still the current name
    EXPECT_EQ(s.Text(), Body("\\f0 \\f1 \\f0 "));
}

TEST(RtfStream, FontSizeWritesOnlyChanges) {
    rtfstream s;
    // Size 10 equals the default, and sizes of 0 or below are ignored, so only 12 is written, as
    // 24 half-points, and the repeated 12 adds nothing.
    s.SetFontSize(10);
    s.SetFontSize(0);
    s.SetFontSize(-3);
    s.SetFontSize(12);
    s.SetFontSize(12);
    EXPECT_EQ(s.Text(), Body("\\fs24 "));
    EXPECT_EQ(s.FontSize(), 12);
}

TEST(RtfStream, ControlWordsAndManipulators) {
    rtfstream s;
    s.SetLineSpacing(240);
    s << RtfColorRed << "x" << RtfColorBlack;
    s.SetColor(9);
    s.Tab(0);
    // Tab counts of 0 or less write nothing. A count of 3 writes three \tab words with a single
    // space after the last.
    s.Tab(-2);
    s.Tab(3);
    s.Tab(1);
    EXPECT_EQ(s.Text(), Body("\\sl240 \\cf2 x\\cf0 \\cf9 \\tab\\tab\\tab \\tab "));
    EXPECT_EQ(s.Color(), 9);
}

// The body grows from nothing to megabytes through every way of writing, and
// keeps every byte; emptied, it starts again from the default size.
TEST(RtfStream, LargeBodiesKeepEveryByte) {
    rtfstream s;
    for (int round = 0; round < 2; ++round) {
        // The second round checks that a Reset of the large body starts it over from the default
        // text.
        s.Reset();
        std::string expected(s.Text());
        for (int i = 0; i < 40000; ++i) {
            const std::string piece(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26));
            s << piece << 'x';
            s.SetColor(i % 12);
            // The callback fills the 8 reserved bytes, and the stream keeps only as many as it
            // returns, here i % 9, so 0 to 8.
            s.WriteInPlace(8, [&](char* out) {
                std::memcpy(out, "01234567", 8);
                return static_cast<size_t>(i % 9);
            });
            expected += piece + "x\\cf" + std::to_string(i % 12) + " " +
                        std::string("01234567", static_cast<size_t>(i % 9));
        }
        ASSERT_EQ(s.Text(), expected);
    }
}

TEST(RtfStream, EleventhPushedColourIsIgnored) {
    rtfstream s;
    for (int color = 1; color <= 11; ++color) {
        s.SetColor(color);
        s.PushColor();
    }
    s.SetColor(0);
    // The stack holds ten colours, so the push of colour 11 was dropped. The pops restore 10 down
    // to 1, and the eleventh pop writes nothing.
    const size_t before = s.Size();
    for (int i = 0; i < 11; ++i) s.PopColor();  // the last pop finds nothing
    EXPECT_EQ(s.Text().substr(before),
              "\\cf10 \\cf9 \\cf8 \\cf7 \\cf6 \\cf5 \\cf4 \\cf3 \\cf2 \\cf1 ");
    EXPECT_EQ(s.Color(), 1);
}

TEST(RtfStream, PopFontRestoresIndexAndSize) {
    rtfstream s;
    s.SetFontName("Arial");
    s.SetFontSize(8);
    s.PushFont();
    s.SetFontName("Courier New");
    s.SetFontSize(14);
    s.PushFont();  // same font and size on pop: nothing written
    const size_t before = s.Size();
    s.PopFont();
    EXPECT_EQ(s.Text().substr(before), "");
    s.PopFont();
    // The second pop restores Arial at 8 points, written as \f0 and \fs16.
    EXPECT_EQ(s.Text().substr(before), "\\f0 \\fs16 ");
    s.PopFont();
    // The stack is now empty, so a third pop writes nothing.
    EXPECT_EQ(s.Text().substr(before), "\\f0 \\fs16 ");
}

struct WideCase {
    std::u16string text;
    std::string_view rtf;
};

// Characters the code page holds are written as their byte; others as "\u"
// with a signed 16-bit number and the closest byte (or '?') as fallback.
const WideCase kWideCases[] = {
    {u"", ""},
    {u"plain", "plain"},
    {u"\u00E4", "\xE4"},     // in the code page
    {u"\u011B", "\\u283e"},  // closest letter
    {u"\u0141", "\\u321L"},
    {u"\u20AC", "\\u8364\x80"},              // euro: the code page's own byte
    {u"\u4E2D", "\\u20013?"},                // no byte at all
    {u"\uFFFD", "\\u-3?"},                   // above 32767: negative
    {u"\U0001F600", "\\u-10179?\\u-8704?"},  // a surrogate pair
    {u"\u0080", "\\u128?"},                  // a C1 control
    {u"\u0081", "\x81"},                     // kept: 0x81 is unassigned
    {u"?", "?"},
    {u"\\", "\\\\"},
    {u"{x}", "\\{x\\}"},
    {u"\uFF3C", "\\u-196\\\\"},  // full-width backslash
    {u"\uFF11", "\\u-239 1"},    // a digit must not extend the number
    {u"\u3000", "\\u12288  "},   // nor may a blank end it
    {u"a\u011Bb", "a\\u283eb"},
};

TEST(RtfStream, WideText) {
    for (const WideCase& c : kWideCases) {
        rtfstream s;
        s.WriteWide(c.text);
        EXPECT_EQ(s.Text(), Body(c.rtf)) << c.rtf;
    }
}

TEST(RtfStream, Utf8TextIsWrittenLikeWideText) {
    for (const WideCase& c : kWideCases) {
        std::string utf8;
        for (size_t i = 0; i < c.text.size(); ++i) {
            // A high surrogate is joined with the next unit into one code point, as in the
            // surrogate-pair case.
            char32_t cp = c.text[i];
            if (cp >= 0xD800 && cp <= 0xDBFF)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (c.text[++i] - 0xDC00);
            // Standard UTF-8 by range: one byte below 0x80, two below 0x800, three below 0x10000,
            // and four above.
            if (cp < 0x80) {
                utf8 += static_cast<char>(cp);
            } else if (cp < 0x800) {
                utf8 += static_cast<char>(0xC0 | (cp >> 6));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (cp >> 12));
                utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (cp >> 18));
                utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        rtfstream s;
        // WriteUtf8 must give exactly what WriteWide gives for the same characters.
        s.WriteUtf8(utf8);
        EXPECT_EQ(s.Text(), Body(c.rtf)) << c.rtf;
    }
}

TEST(RtfStream, MalformedUtf8BecomesReplacementCharacters) {
    rtfstream s;
    s.WriteUtf8(
        "a\xFF"
        "b\xE4"
        "c\xC3");  // a stray byte, a Latin-1 byte, a cut sequence
    EXPECT_EQ(s.Text(), Body("a\\u-3?b\\u-3?c\\u-3?"));
}

TEST(RtfStream, Numbers) {
    rtfstream s;
    const uint8_t byte = 200;
    s << -5 << ' ' << byte << ' ' << true << ' ' << 'x' << ' ' << ULLONG_MAX << ' ' << LLONG_MIN
      << ' ' << std::string("str") << ' ' << static_cast<const char*>(nullptr);
    // A null const char* writes nothing. uint8_t prints as a number, char as a character, and true
    // as 1.
    EXPECT_EQ(s.Text(), Body("-5 200 1 x 18446744073709551615 -9223372036854775808 str "));

    s.Reset();
    s.SetHexNumbers(true);
    s << 255 << ' ' << -1 << ' ' << static_cast<long long>(-1) << ' ' << 0xABCu;
    s.SetColor(10);  // control words stay decimal
    // In hex, -1 gives eight F's as an int but sixteen as a long long, so the width follows the
    // type.
    EXPECT_EQ(s.Text(), Body("FF FFFFFFFF FFFFFFFFFFFFFFFF ABC\\cf10 "));
}

}  // namespace
