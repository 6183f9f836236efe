#include "richtext/rtf_plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length up to three blocks, with the first byte that is not plain at
// every position (the scan reads sixteen bytes, or two overlapping halves of
// eight, at a time).
TEST(RtfPlainText, LengthStopsAtTheFirstByteThatIsNotPlain) {
    const char notPlain[] = {'\\', '{', '}', '\x1F', '\x7F', '\x80', '\xFF', '\n', '\0'};
    for (size_t size = 0; size <= 48; ++size) {
        const std::string plain(size, 'a');
        ASSERT_EQ(RtfPlainLength(plain), size);
        for (size_t at = 0; at < size; ++at) {
            for (const char c : notPlain) {
                std::string text = plain;
                text[at] = c;
                // A second one later must not be found first.
                if (at + 3 < size) text[at + 3] = '{';
                ASSERT_EQ(RtfPlainLength(text), at)
                    << "size " << size << " at " << at << " byte " << int(uint8_t(c));
            }
        }
    }
    EXPECT_TRUE(IsRtfPlain(' '));
    EXPECT_TRUE(IsRtfPlain('~'));
    EXPECT_FALSE(IsRtfPlain('\t'));
}

}  // namespace
