/*
 * Tests the RTF reader on documents written by rtfstream and on hand-made, truncated and scrambled
 * input. A written document is parsed into runs that carry text, colour, font index and size in
 * half-points. Its plain text, line count and default tab are then checked. CountRtfLines and
 * AppendRtfText must agree with ParseRtf on the line count and the text. Further cases cover
 * escapes, skipped destinations, out-of-range style values, groups that restore style, bold
 * toggling, and damaged input that must stay within bounds.
 */
#include "richtext/rtf_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "richtext/rtf_stream.h"

namespace {

// Colours are packed with red in the low byte and blue in the high byte, so red is 0x0000FF and
// navy (blue 128) is 0x800000.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kNavy = 0x800000;

// A dump-like document: two faces, sizes, colours, tab stops, line ends and
// characters outside ASCII.
std::string DumpLikeDocument(bool colors) {
    rtfstream s;
    s.SetColorOutput(colors);
    s << rtfstream::Font("Arial");
    s.SetLineSpacing(240);
    s << "IP:";
    s.Tab(1);
    s.PushColor();
    // Entry 7 of the writer's colour table is (0,0,128), which is why the address run is expected
    // in kNavy.
    s.SetColor(7);
    s << rtfstream::Font("Courier New") << "10.0.0.1";
    s.PopColor();
    s.SelectFont(0);
    s << "\\par\n";
    s.SetFontSize(12);
    s << RtfColorRed << "ERROR - ";
    // Covers a character in the code page, one written with a fallback, a surrogate pair, and the
    // three characters RTF must escape.
    s.WriteWide(u"\u00E4\u011B\U0001F600{}\\");
    s << RtfColorBlack << "\\par ";
    return s.Document();
}

TEST(RtfReader, RunsOfAWrittenDocument) {
    const RtfDocument doc = ParseRtf(DumpLikeDocument(true));
    ASSERT_EQ(doc.fonts, (std::vector<std::string>{"Arial", "Courier New"}));
    // A run ends wherever colour, font or size changes, so the Courier address and each paragraph
    // end form separate runs, while the tab stays with the text before it.
    ASSERT_EQ(doc.runs.size(), 5u);
    const struct {
        std::string text;
        uint32_t color;
        int font;
        // SetFontSize(12) gives 24 half-points, and the default size 10 gives 20.
        int halfPoints;
    } expected[] = {
        {"IP:\t", kBlack, 0, 20}, {"10.0.0.1", kNavy, 1, 20},
        {"\n", kBlack, 0, 20},    {"ERROR - \u00E4\u011B\U0001F600{}\\", kRed, 0, 24},
        {"\n", kBlack, 0, 24},
    };
    for (size_t i = 0; i < doc.runs.size(); ++i) {
        EXPECT_EQ(doc.runs[i].text, expected[i].text) << i;
        EXPECT_EQ(doc.runs[i].color, expected[i].color) << i;
        EXPECT_EQ(doc.runs[i].font, expected[i].font) << i;
        EXPECT_EQ(doc.runs[i].halfPoints, expected[i].halfPoints) << i;
    }
    EXPECT_EQ(doc.PlainText(), "IP:\t10.0.0.1\nERROR - \u00E4\u011B\U0001F600{}\\\n");
    // Two \par ends give three lines, the last of them empty.
    EXPECT_EQ(doc.lineCount, 3);
    EXPECT_EQ(doc.defaultTab, 720);
}

TEST(RtfReader, BlackAndWhiteDocumentHasNoColours) {
    const RtfDocument doc = ParseRtf(DumpLikeDocument(false));
    for (const RtfRun& run : doc.runs) EXPECT_EQ(run.color, kBlack);
    EXPECT_EQ(doc.PlainText(), ParseRtf(DumpLikeDocument(true)).PlainText());
}

TEST(RtfReader, CountsLinesWithoutRuns) {
    EXPECT_EQ(CountRtfLines(DumpLikeDocument(true)), 3);
    // Empty input still counts as one line.
    EXPECT_EQ(CountRtfLines(""), 1);
    EXPECT_EQ(CountRtfLines("a\\line b\\par c\\\nd"), 4);  // backslash-newline is a line end
    // The \par inside the {\* ...} destination is skipped, so only the outer one counts.
    EXPECT_EQ(CountRtfLines("{\\*\\unknown \\par}\\par"), 2);
}

TEST(RtfReader, AppendedDocumentsShareFontsAndKeepTheirColours) {
    RtfDocument doc = ParseRtf(DumpLikeDocument(true));
    rtfstream s;
    s << rtfstream::Font("Courier New") << RtfColorRed << "more";
    AppendRtf(doc, s.Document());
    // The appended Courier New is matched by name to the existing font 1 rather than added as a
    // third font.
    EXPECT_EQ(doc.fonts.size(), 2u);
    EXPECT_EQ(doc.runs.back().text, "more");
    EXPECT_EQ(doc.runs.back().font, 1);
    EXPECT_EQ(doc.runs.back().color, kRed);
    // The appended text has no paragraph end, so the line count stays at 3.
    EXPECT_EQ(doc.lineCount, 3);
}

struct TextCase {
    std::string_view rtf;
    std::string_view text;
};

TEST(RtfReader, PlainTextOfHandMadeInput) {
    const TextCase cases[] = {
        {"{\\rtf1 a\x80 b\xE4}", "a\u20AC b\u00E4"},  // body bytes are Windows-1252
        {"\\'e4\\'4", "\u00E4"},                      // cut hex escape
        {"\\'zz!", "!"},                              // bad hex escape
        {"\\u283\\'e9x", "\u011Bx"},                  // the escape is the fallback
        {"\\uc0\\u283 x", "\u011Bx"},                 // no fallback
        {"\\uc2\\u283 ab c", "\u011B c"},
        {"\\u283{x}", "\u011Bx"},    // a brace ends the fallback
        {"\\u-10179?x", "\uFFFDx"},  // a lone high surrogate
        {"\\u-8704?", "\uFFFD"},     // a lone low surrogate
        {"\\u-10179?", "\uFFFD"},    // cut after a high surrogate
        {"\\u99999999999999999999?x", "\uFFFDx"},
        {"\\u", ""},
        {"\\", ""},
        {"x\\", "x"},
        {"\\par-", "\n-"},  // a minus without digits is text
        {"{\\*\\generator skip me;}shown", "shown"},
        {"{\\info {\\title t}}shown", "shown"},
        {"}}}abc", "abc"},           // unbalanced closing braces
        {"{\\rtf1 in}after", "in"},  // the document ends with its group
        {"\\~\\_\\-\\|", "\u00A0-"},
        {"a\tb\rc\nd\x01", "a\tbcd"},
        {"\\abcdefghijklmnopqrstuvwxyzabcdefghijkl x", "x"},  // too long to be a word of ours
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(ParseRtf(c.rtf).PlainText(), c.text) << c.rtf;
        // AppendRtfText must add exactly the text ParseRtf finds, keeping what the string already
        // holds.
        std::string text = "kept ";
        AppendRtfText(text, c.rtf);
        EXPECT_EQ(text, "kept " + std::string(c.text)) << c.rtf;
    }
}

TEST(RtfReader, OutOfRangeStylesFallBackToDefaults) {
    const RtfDocument doc = ParseRtf(
        "{\\rtf1{\\fonttbl{\\f3 Arial;}}{\\colortbl\\red300\\green-4\\blue7;}"
        "\\f9\\cf5\\fs-2 a\\f3\\cf0\\fs99999999999 b\\plain c}");
    ASSERT_EQ(doc.runs.size(), 3u);
    // \f9 names no font, which gives -1; \cf5 is past the single colour entry, which gives black;
    // and a negative \fs falls back to 24 half-points.
    EXPECT_EQ(doc.runs[0].font, -1);
    EXPECT_EQ(doc.runs[0].color, kBlack);
    EXPECT_EQ(doc.runs[0].halfPoints, 24);
    EXPECT_EQ(doc.runs[1].font, 0);
    EXPECT_EQ(doc.runs[1].color, 0x0700FFu);  // components clamped to 0..255
    // The oversized size saturates at INT_MAX instead of wrapping.
    EXPECT_EQ(doc.runs[1].halfPoints, 2147483647);
    EXPECT_EQ(doc.runs[2].font, -1);  // \plain: the default font 0, which is not defined
    EXPECT_EQ(doc.runs[2].halfPoints, 24);
}

TEST(RtfReader, GroupsRestoreStyleAndDeepNestingIsHarmless) {
    const RtfDocument doc = ParseRtf(
        "{{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"
        "\\cf1 a{\\cf2 b}c}");
    ASSERT_EQ(doc.runs.size(), 3u);
    EXPECT_EQ(doc.runs[0].color, 0x0000FFu);
    EXPECT_EQ(doc.runs[1].color, 0x00FF00u);
    // Closing the {\cf2 b} group restores colour 1 for c.
    EXPECT_EQ(doc.runs[2].color, 0x0000FFu);
    EXPECT_EQ(doc.PlainText(), "abc");
    // After the 100000 nested groups close, y is still inside the outer {\rtf1 group. Its brace
    // then ends the document, so z is dropped.
    std::string deep = "{\\rtf1" + std::string(100000, '{');
    deep += "x";
    deep += std::string(100000, '}');
    deep += "y}z";
    EXPECT_EQ(ParseRtf(deep).PlainText(), "xy");
}

// Cut-short and scrambled documents: the reader must stay inside its input
// (the sanitizers watch) and never produce more than it was given.
TEST(RtfReader, DamagedInputIsReadSafely) {
    const std::string doc = DumpLikeDocument(true);
    for (size_t n = 0; n <= doc.size(); ++n) {
        const RtfDocument parsed = ParseRtf(std::string_view(doc).substr(0, n));
        // No prefix may produce more than four output bytes per input byte, four being the widest
        // UTF-8 character.
        EXPECT_LE(parsed.PlainText().size(), 4 * n);
        // Every prefix, including those cut inside control words or escapes, must give the same
        // line count from both functions.
        EXPECT_EQ(parsed.lineCount, CountRtfLines(std::string_view(doc).substr(0, n)));
    }
    // The fixed seed gives the same scrambled inputs on every run.
    std::mt19937 random(1234);
    const std::string alphabet = "{}\\'u-0123456789 abcfsparlinetab;*\xE4\x80\n";
    for (int round = 0; round < 2000; ++round) {
        std::string input = doc;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < edits; ++i) {
            input[random() % input.size()] = alphabet[random() % alphabet.size()];
        }
        std::string noise(random() % 64, ' ');
        for (char& c : noise) c = alphabet[random() % alphabet.size()];
        input.insert(random() % input.size(), noise);
        const RtfDocument parsed = ParseRtf(input);
        EXPECT_LE(parsed.PlainText().size(), 4 * input.size());
        std::string text;
        // AppendRtfText returns the number of line ends it saw, which is one fewer than the line
        // count.
        EXPECT_EQ(AppendRtfText(text, input) + 1, parsed.lineCount);
        EXPECT_EQ(text, parsed.PlainText());
    }
}

}  // namespace

TEST(RtfReader, BoldRunsEndWithB0PlainOrTheirGroup) {
    // \b starts bold, while \b0 and \plain end it, and \b1 acts like \b. Closing the {\b d} group
    // restores non-bold for e.
    const RtfDocument doc = ParseRtf("{\\rtf1 a\\b b\\b0 c{\\b d}e\\b1 f\\plain g}");
    std::vector<std::pair<std::string, bool>> runs;
    for (const RtfRun& run : doc.runs) runs.emplace_back(run.text, run.bold);
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, bool>>{{"a", false},
                                                               {"b", true},
                                                               {"c", false},
                                                               {"d", true},
                                                               {"e", false},
                                                               {"f", true},
                                                               {"g", false}}));
}
