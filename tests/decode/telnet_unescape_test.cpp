#include "decode/telnet_unescape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    std::vector<uint8_t> bytes;
    size_t logical;
    size_t consumed;  // 0: fails
    std::vector<uint8_t> data;
};

TEST(TelnetUnescape, Cases) {
    const Case cases[] = {
        {{0x41, 0xFF, 0xFF, 0x42}, 3, 4, {0x41, 0xFF, 0x42}},
        {{0x41, 0x42, 0x43}, 2, 2, {0x41, 0x42}},
        // A 255 takes the next byte along whatever it is.
        {{0xFF, 0xF0, 0x42}, 2, 3, {0xFF, 0x42}},
        // A lone 255 as the very last byte completes the last data byte...
        {{0x41, 0xFF}, 2, 2, {0x41, 0xFF}},
        // ...but the bytes ending earlier fail.
        {{0x41, 0xFF}, 3, 0, {}},
        {{0xFF, 0xFF}, 2, 0, {}},
        {{}, 1, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.logical, 0xEE);
        const BoundedReader from(c.bytes);
        EXPECT_EQ(TelnetUnescape(from, out, c.logical), c.consumed) << c.bytes.size();
        if (c.consumed) {
            EXPECT_EQ(out, c.data);
        }
        EXPECT_EQ(from.Position(), c.bytes.data());  // the reader does not move
    }
}

TEST(TelnetUnescape, RefusesAnOutputBufferTooSmall) {
    const uint8_t bytes[] = {1, 2, 3};
    uint8_t out[2];
    EXPECT_EQ(TelnetUnescape(BoundedReader(bytes), out, 3), 0u);
}

}  // namespace
