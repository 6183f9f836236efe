#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "packetlist/bit_buffer.h"

// LZSS over a 512-byte window, as stored in the blocks of compressed
// packet-list files. Tokens: a literal is a 1 bit and the byte; a match is a 0
// bit, the 9-bit window position of its first byte and its length - 2 in 4
// bits (2 to 17 bytes); a 0 bit and position 0 at the end of the input end a
// block. Each block starts writing at window position 1. The match search
// index (about 160 KB) is taken by the first Compress, from a compressor of the
// same thread that went away or newly made, and kept for the object's life;
// expanding needs only the window. A compressor must not outlive its thread.
class COXCompressor {
  public:
    static constexpr int kWindowSize = 512;
    static constexpr int kLookAhead = 17;
    static constexpr int kMinMatch = 2;
    static constexpr int kPositionBits = 9;
    static constexpr int kLengthBits = 4;

    COXCompressor();
    ~COXCompressor();
    COXCompressor(const COXCompressor&) = delete;
    COXCompressor& operator=(const COXCompressor&) = delete;

    // Returns the compressed size, 0 for empty input, or -1 when the result
    // would not be smaller than the output's capacity.
    int Compress(std::span<const uint8_t> input, std::span<uint8_t> output);
    // Returns the decoded size, or -1 when the output would exceed the
    // output's capacity.
    int Expand(std::span<const uint8_t> input, std::span<uint8_t> output);

    // Zeroes the window, as when the compressor is made: a new stream.
    void ResetWindow() { window_.fill(0); }

  private:
    static constexpr int kMask = kWindowSize - 1;
    static constexpr uint16_t kNone = 0;            // position 0 never enters the index
    static constexpr uint16_t kHead = kWindowSize;  // the list's own node

    // The 17 bytes from a window position, as numbers that compare as the
    // bytes do.
    struct Key {
        uint64_t high;
        uint64_t middle;
        uint8_t low;
    };
    struct MatchIndex;

    void ResetIndex();
    // An index left by a compressor of this thread that went away, or null.
    static std::unique_ptr<MatchIndex>& SpareIndex();
    void Store(int position, uint8_t byte) {
        window_[position] = byte;
        if (position < kLookAhead - 1) window_[kWindowSize + position] = byte;
    }

    // The window, with its first 16 bytes repeated after its end so that the
    // 17 bytes from any position can be read without wrapping.
    std::array<uint8_t, kWindowSize + kLookAhead - 1> window_{};
    std::unique_ptr<MatchIndex> index_;  // made by the first Compress
    COXBitBuffer bits_;
};
