#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "packetlist/bit_buffer.h"

// LZSS over a 512-byte window with a binary match tree, as stored in the
// blocks of compressed packet-list files. Tokens: a literal is a 1 bit and the
// byte; a match is a 0 bit, the 9-bit window position of its first byte and
// its length - 2 in 4 bits (2 to 17 bytes); a 0 bit and position 0 at the end
// of the input end a block. Each block starts writing at window position 1.
class COXCompressor {
  public:
    static constexpr int kWindowSize = 512;
    static constexpr int kLookAhead = 17;
    static constexpr int kMinMatch = 2;
    static constexpr int kPositionBits = 9;
    static constexpr int kLengthBits = 4;

    COXCompressor() = default;

    // Returns the compressed size, 0 for empty input, or -1 when the result
    // would not be smaller than the output's capacity.
    int Compress(std::span<const uint8_t> input, std::span<uint8_t> output);
    // Returns the decoded size, or -1 when the output would exceed the
    // output's capacity.
    int Expand(std::span<const uint8_t> input, std::span<uint8_t> output);

    // Zeroes the window, as when the compressor is made: a new stream.
    void ResetWindow() { window_.fill(0); }

  private:
    struct Node {
        uint16_t parent;
        uint16_t smaller;
        uint16_t larger;
    };
    static constexpr uint16_t kNone = 0;  // position 0 never enters the tree
    static constexpr uint16_t kRoot = kWindowSize;
    static constexpr int kMask = kWindowSize - 1;

    void ResetTree();
    // Puts position p into the tree and finds the longest earlier match of the
    // look-ahead starting there.
    void InsertNode(int p, int& matchLength, int& matchPosition);
    void DeleteNode(int p);
    // Puts `replacement` where `old` stands in the tree; `old` leaves it.
    void ReplaceNode(int old, int replacement);
    void SetParent(int child, int parent) {
        if (child != kNone) tree_[child].parent = static_cast<uint16_t>(parent);
    }
    void ReplaceChild(int parent, int old, int replacement);
    void Store(int position, uint8_t byte) {
        window_[position] = byte;
        if (position < kLookAhead - 1) window_[kWindowSize + position] = byte;
    }

    // The window, with its first 16 bytes repeated after its end so that the
    // 17 bytes from any position can be compared without wrapping.
    std::array<uint8_t, kWindowSize + kLookAhead - 1> window_{};
    std::array<Node, kWindowSize + 1> tree_{};
    COXBitBuffer bits_;
};
