#include "packetlist/compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string_view>
#include <vector>

#include "packetlist/bit_buffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a token stream independently of the compressor.
class Tokens {
  public:
    Tokens& Literal(uint8_t byte) { return Put(1, 1).Put(byte, 8); }
    Tokens& Match(int position, int length) {
        return Put(0, 1).Put(position, 9).Put(length - 2, 4);
    }
    Bytes End() {
        Put(0, 1).Put(0, 9);
        while (bits_.size() % 8 != 0) bits_.push_back(0);
        Bytes out(bits_.size() / 8);
        for (size_t i = 0; i < bits_.size(); ++i) out[i / 8] |= bits_[i] << (7 - i % 8);
        return out;
    }

  private:
    Tokens& Put(int value, int count) {
        for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
        return *this;
    }
    std::vector<uint8_t> bits_;
};

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Random(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

Bytes RepeatedText(size_t n) {
    constexpr std::string_view kLine = "GET /index.html HTTP/1.1\r\nHost: example.test\r\n";
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(kLine[i % kLine.size()]);
    return out;
}

Bytes Compress(COXCompressor& c, const Bytes& in, size_t capacity = 1024) {
    Bytes out(capacity);
    const int n = c.Compress(in, out);
    if (n < 0) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes Expand(COXCompressor& c, const Bytes& in, size_t capacity = 1024) {
    Bytes out(capacity);
    const int n = c.Expand(in, out);
    EXPECT_GE(n, 0);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

TEST(BitBuffer, PacksMostSignificantBitFirst) {
    COXBitBuffer bits;
    uint8_t out[2] = {};
    bits.BeginWrite(out);
    bits.PutBits(0b101, 3);
    bits.PutBits(0x1F, 5);
    bits.PutBits(0b11, 2);
    bits.FlushBits();
    EXPECT_EQ(bits.BytesWritten(), 2u);
    EXPECT_EQ(out[0], 0xBF);
    EXPECT_EQ(out[1], 0xC0);

    bits.BeginRead(out);
    EXPECT_EQ(bits.GetBits(4), 0xBu);
    EXPECT_FALSE(bits.AllConsumed());
    EXPECT_EQ(bits.GetBits(5), 0x1Fu);
    EXPECT_TRUE(bits.AllConsumed());
    EXPECT_EQ(bits.GetBits(16), 0x8000u);  // past the end: zeros
}

// Fields of every width from 1 to 32, so that the pending bits cross the
// stored words at every offset; a short output keeps what fits, untouched
// beyond its end, and still counts every byte.
TEST(BitBuffer, FieldsOfEveryWidthMatchABitByBitPacking) {
    std::mt19937 random(5);
    std::vector<std::pair<uint32_t, int>> fields;
    std::vector<uint8_t> bitList;
    for (int round = 0; round < 3; ++round) {
        for (int count = 1; count <= 32; ++count) {
            const auto value = static_cast<uint32_t>(random());
            fields.emplace_back(value, count);
            for (int i = count - 1; i >= 0; --i) bitList.push_back((value >> i) & 1);
        }
    }
    Bytes expected((bitList.size() + 7) / 8);
    for (size_t i = 0; i < bitList.size(); ++i) expected[i / 8] |= bitList[i] << (7 - i % 8);

    for (const size_t capacity : {expected.size(), size_t{10}, size_t{0}}) {
        SCOPED_TRACE(capacity);
        Bytes out(capacity + 8, 0xEE);
        COXBitBuffer bits;
        bits.BeginWrite({out.data(), capacity});
        for (const auto& [value, count] : fields) bits.PutBits(value, count);
        bits.FlushBits();
        EXPECT_EQ(bits.BytesWritten(), expected.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<ptrdiff_t>(capacity),
                               expected.begin()));
        EXPECT_EQ(Bytes(out.begin() + static_cast<ptrdiff_t>(capacity), out.end()), Bytes(8, 0xEE));
    }
}

// 1024 zero bytes: a literal at position 1, 17-byte matches from the position
// before the current one, a literal where the current position wraps to 0
// (never in the tree), a match from 511 (0 is not there), more matches and a
// last match of 2 cut short by the end of the input.
TEST(Compressor, ZeroBlockCompressesTo111Bytes) {
    Tokens expected;
    expected.Literal(0);
    for (int k = 0; k < 30; ++k) expected.Match(1 + 17 * k, 17);
    expected.Literal(0);
    expected.Match(511, 17);
    for (int k = 1; k < 30; ++k) expected.Match(17 * k, 17);
    expected.Match(510, 2);
    const Bytes bits = expected.End();
    ASSERT_EQ(bits.size(), 111u);

    COXCompressor c;
    EXPECT_EQ(Compress(c, Bytes(1024, 0)), bits);
    COXCompressor d;
    EXPECT_EQ(Expand(d, bits), Bytes(1024, 0));
}

TEST(Compressor, ShortInputs) {
    COXCompressor c;
    Bytes out(8);
    EXPECT_EQ(c.Compress({}, out), 0);
    // "AAA": a literal, then a match of 2 from position 1.
    EXPECT_EQ(Compress(c, Text("AAA")), Tokens().Literal('A').Match(1, 2).End());
    EXPECT_EQ(Compress(c, Text("A")), Tokens().Literal('A').End());
}

TEST(Compressor, OutputThatDoesNotFitIsRefused) {
    COXCompressor c;
    Bytes out(1024);
    EXPECT_EQ(c.Compress(Random(1024, 1), out), -1);
    // The result must be below the capacity, not merely fit it.
    const int size = static_cast<int>(Compress(c, Bytes(1024, 0)).size());
    Bytes exact(static_cast<size_t>(size));
    EXPECT_EQ(c.Compress(Bytes(1024, 0), exact), -1);
    Bytes roomy(static_cast<size_t>(size) + 1);
    EXPECT_EQ(c.Compress(Bytes(1024, 0), roomy), size);
}

TEST(Compressor, ExpandStopsBeforeOverflowingItsOutput) {
    COXCompressor c;
    const Bytes bits = Compress(c, Bytes(1024, 0));
    Bytes out(1023);
    EXPECT_EQ(c.Expand(bits, out), -1);
}

TEST(Compressor, PositionZeroBeforeTheEndIsAMatch) {
    // Window position 0 of a fresh window holds 0.
    const Bytes bits = Tokens().Match(0, 2).Literal('Z').End();
    COXCompressor c;
    EXPECT_EQ(Expand(c, bits), (Bytes{0, 0, 'Z'}));
}

TEST(Compressor, InputCutShortEndsAsIfItHadEnded) {
    // Literals without their end marker: the bits past the end read as 0.
    Bytes bits = Tokens().Literal('a').Literal('b').Literal('c').End();
    bits.pop_back();
    COXCompressor c;
    EXPECT_EQ(Expand(c, bits), Text("abc"));
    EXPECT_EQ(Expand(c, {}), Bytes{});
}

// Every block is one LZSS stream of its own: whatever the compressor saw
// before, a block decodes with a fresh window. This fails when tree links of
// an earlier block survive into the next.
TEST(Compressor, BlocksDependOnlyOnThemselves) {
    const std::vector<Bytes> blocks = {
        Random(1024, 2), RepeatedText(1024), Bytes(1024, 0),
        Random(1024, 3), RepeatedText(700),  Text("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB"),
        Random(1024, 4), Bytes(1024, 'x'),   RepeatedText(1024),
    };
    std::mt19937 random(5);
    COXCompressor writer;
    for (int round = 0; round < 200; ++round) {
        Bytes block = blocks[random() % blocks.size()];
        // Mutations in place keep the tree busy with near matches.
        for (int i = 0; i < 20; ++i)
            block[random() % block.size()] = static_cast<uint8_t>(random() % 4);
        const Bytes bits = Compress(writer, block, 2048);
        ASSERT_FALSE(bits.empty());
        COXCompressor fresh;
        ASSERT_EQ(Expand(fresh, bits, 1024), block) << "round " << round;
    }
}

// The decoding window is not cleared between blocks: a block that names a
// position it did not write reads what the previous block left there, as
// files from earlier writers expect.
TEST(Compressor, ExpandKeepsTheWindowBetweenBlocks) {
    COXCompressor c;
    Expand(c, Compress(c, RepeatedText(1024)));
    // The last 512 bytes of the previous block sit at positions 1.. (mod 512):
    // byte 1023 of the block was written at position (1 + 1023) % 512 = 0.
    const Bytes bits = Tokens().Match(300, 5).End();
    const Bytes previous = RepeatedText(1024);
    const Bytes expected(previous.begin() + 512 + 299, previous.begin() + 512 + 304);
    EXPECT_EQ(Expand(c, bits), expected);
}

// Random token streams, matches from anywhere in the window and of any length
// (overlapping ones, ones reaching back before the block, ones running past
// the output's end), decoded one byte at a time through the window and by the
// expander, block after block on one window.
TEST(Compressor, ExpandMatchesAByteByByteDecoder) {
    std::mt19937 random(11);
    std::array<uint8_t, 512> window{};
    COXCompressor c;
    for (int block = 0; block < 300; ++block) {
        Tokens tokens;
        Bytes expected;
        bool overflow = false;
        int current = 1;
        const size_t capacity = 1024;
        auto put = [&](uint8_t byte) {
            if (expected.size() >= capacity) {
                overflow = true;
                return;
            }
            expected.push_back(byte);
            window[current] = byte;
            current = (current + 1) % 512;
        };
        const int count = static_cast<int>(random() % 200);
        const bool nearOwnBytes = block % 2 == 0;
        for (int t = 0; t < count && !overflow; ++t) {
            if (random() % 3 == 0) {
                const uint8_t byte = static_cast<uint8_t>(random());
                tokens.Literal(byte);
                put(byte);
            } else {
                const int length = 2 + static_cast<int>(random() % 16);
                const int back = 1 + static_cast<int>(random() % (nearOwnBytes ? 20 : 511));
                const int position = (current - back + 512) % 512;
                tokens.Match(position, length);
                for (int i = 0; i < length && !overflow; ++i) put(window[(position + i) % 512]);
            }
        }
        const Bytes bits = tokens.End();
        Bytes out(capacity);
        const int n = c.Expand(bits, out);
        if (overflow) {
            ASSERT_EQ(n, -1) << "block " << block;
            // The window still moves on as far as the bytes that were written.
            continue;
        }
        ASSERT_EQ(n, static_cast<int>(expected.size())) << "block " << block;
        out.resize(static_cast<size_t>(n));
        ASSERT_EQ(out, expected) << "block " << block;
    }
}

// Blocks of many shapes: short alphabets, near and far repeats, runs with
// single changes, partial blocks. Each draw is a statement of its own, so the
// sequence does not hang on the order of evaluation.
Bytes MixedBlock(std::mt19937& random) {
    const bool partial = random() % 4 == 0;
    const size_t n = partial ? 1 + random() % 1024 : 1024;
    const bool small = random() % 2 != 0;
    const unsigned alphabet = 1 + random() % (small ? 4 : 256);
    const unsigned mode = random() % 4;
    Bytes in(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t byte = static_cast<uint8_t>(random() % alphabet);
        if (mode == 1 && i > 8 && random() % 3 != 0) {
            byte = in[i - 1 - random() % 8];
        } else if (mode == 2 && i >= 64 && random() % 8 != 0) {
            byte = in[i - 64];
        } else if (mode == 3 && i > 40 && random() % 2 != 0) {
            const size_t back = 1 + random() % 40;
            const bool flip = random() % 5 == 0;
            byte = static_cast<uint8_t>(in[i - back] ^ (flip ? 1 : 0));
        }
        in[i] = byte;
    }
    return in;
}

// The encoder's choices are part of the format's bytes: among matches of equal
// length it picks the one the match tree of the block format's encoder would
// have found. The digest of 3000 mixed blocks (sizes and bytes) was taken from
// that tree search, walked node by node.
TEST(Compressor, EncodesAsTheTreeSearchDid) {
    std::mt19937 random(2024);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    auto mix = [&](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    COXCompressor c;
    long total = 0;
    for (int i = 0; i < 3000; ++i) {
        const Bytes in = MixedBlock(random);
        Bytes out(1024);
        const int n = c.Compress(in, out);
        mix(static_cast<uint8_t>(n));
        mix(static_cast<uint8_t>(n >> 8));
        for (int k = 0; k < n; ++k) mix(out[static_cast<size_t>(k)]);
        total += n;
    }
    EXPECT_EQ(total, 933989);
    EXPECT_EQ(hash, 0x9b611515bcfa0710ull);
}

}  // namespace
