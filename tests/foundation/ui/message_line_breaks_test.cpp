#include "foundation/ui/message_line_breaks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

size_t Chars(const std::string& line) {
    size_t count = 0;
    for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A long path in a message is broken after a "/" into lines that fit the
// box; a run without a "/" at the limit; words, short paths and characters
// of several bytes stay whole, and nothing is lost.
TEST(MessageLineBreaks, LongRunsAreBrokenIntoLinesThatFit) {
    const std::string folder = "/home/user/" + std::string(40, 'a') + "/" + std::string(40, 'b');
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // empty: only checked for fit and content
    };
    std::string manyUmlauts;
    for (int i = 0; i < 100; ++i) manyUmlauts += "\xC3\xBC";  // ü
    const Case cases[] = {
        {"short", "\"/tmp/k033.kpz\" cannot be opened.", "\"/tmp/k033.kpz\" cannot be opened."},
        {"path", "Cannot open \"" + folder + "/k033.kpz\": gone.",
         "Cannot open \"/home/user/" + std::string(40, 'a') + "/\n" + std::string(40, 'b') +
             "/k033.kpz\": gone."},
        {"no slash", std::string(100, 'z'), std::string(72, 'z') + "\n" + std::string(28, 'z')},
        {"two-byte characters", manyUmlauts, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string broken = BreakLongRuns(c.text);
        if (!c.expected.empty()) {
            EXPECT_EQ(broken, c.expected);
        }
        std::string joined;
        std::istringstream lines(broken);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(Chars(line), kMessageLineChars) << line;
            if (!line.empty()) {
                EXPECT_NE(static_cast<unsigned char>(line.front()) & 0xC0, 0x80)
                    << "no line begins inside a character";
            }
            joined += line;
        }
        std::string original = c.text;
        std::erase(original, '\n');
        EXPECT_EQ(joined, original);
    }
}

}  // namespace
