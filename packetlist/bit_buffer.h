#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Packs and unpacks the bit fields of a compressed block: most significant
// bit first, in bytes and in fields alike. One buffer either writes into an
// output span or reads from an input span, whichever was begun last.
class COXBitBuffer {
  public:
    // Writing. Bytes beyond the output's capacity are counted but not stored.
    void BeginWrite(std::span<uint8_t> output);
    // `count` is 1 to 32; the low `count` bits of `value` are written.
    void PutBits(uint32_t value, int count);
    // Writes the partial byte with its remaining low bits 0.
    void FlushBits();
    // Whole bytes produced so far (also those that did not fit).
    size_t BytesWritten() const { return produced_; }

    // Reading. Bits past the end of the input read as 0.
    void BeginRead(std::span<const uint8_t> input);
    uint32_t GetBits(int count);
    // True once reading has reached into the last input byte (or past it).
    bool AllConsumed() const { return (bitPos_ + 7) / 8 >= input_.size(); }

  private:
    void PutByte(uint8_t byte);

    std::span<uint8_t> output_;
    size_t produced_ = 0;
    uint64_t pending_ = 0;  // bits not yet forming a byte, in the low bits
    int pendingBits_ = 0;

    std::span<const uint8_t> input_;
    size_t bitPos_ = 0;
};
