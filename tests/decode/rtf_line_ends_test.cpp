#include "decode/rtf_line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "richtext/rtf_reader.h"

namespace {

TEST(RtfLineEnds, CountsWhatTheReaderCounts) {
    struct Case {
        const char* body;
        int lineEnds;
    };
    const Case cases[] = {
        {"", 0},
        {"\\par ", 1},
        {"\\par", 1},
        {"\\par5 x", 1},
        {"\\pard \\parx \\pa", 0},
        {"\\line\\par\\line ", 3},
        {"\\\\par \\{par\\}", 0},        // an escaped backslash is text
        {"\\\\\\par ", 1},               // an escaped backslash, then a line end
        {"\\u-196\\\\par \\'5cpar", 0},  // fallback and hex escapes are text
        {"\\\n\\\r", 2},
        {"abc\\", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountRtfLineEnds(c.body), c.lineEnds) << c.body;
        EXPECT_EQ(CountRtfLines(c.body), c.lineEnds + 1) << c.body;
    }
}

// Bodies made of the pieces panes are written from, at every alignment.
TEST(RtfLineEnds, AgreesWithTheReaderOnRandomBodies) {
    const char* const pieces[] = {
        "\\par ", "\\par", "\\line ", "\\tab ", "\\\\",   "\\{",   "\\}",   "par",
        "l",      "p",     " ",       "0014: ", "\\cf2 ", "\\f1 ", "\\'5c", "\\u283e",
        "\\pard", "AB CD", "\\\n",    "\\\r",   "\n",     "\xE9",  "\\\x01"};
    std::mt19937 random(99);
    for (int round = 0; round < 2000; ++round) {
        std::string body;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) body += pieces[random() % std::size(pieces)];
        ASSERT_EQ(CountRtfLineEnds(body), CountRtfLines(body) - 1) << body;
    }
}

}  // namespace
