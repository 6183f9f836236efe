#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Packs and unpacks the bit fields of a compressed block: most significant
// bit first, in bytes and in fields alike. One buffer either writes into an
// output span or reads from an input span, whichever was begun last.
class COXBitBuffer {
  public:
    // Writing. Bytes beyond the output's capacity are counted but not stored.
    void BeginWrite(std::span<uint8_t> output);
    // `count` is 1 to 32; the low `count` bits of `value` are written. Bits
    // are gathered in a register and stored four bytes at a time.
    void PutBits(uint32_t value, int count) {
        pending_ = (pending_ << count) | (value & ((uint64_t{1} << count) - 1));
        pendingBits_ += count;
        if (pendingBits_ >= 32) PutWord();
    }
    // Writes the bits still pending, the partial byte with its remaining low
    // bits 0.
    void FlushBits();
    // Whole bytes produced so far (also those that did not fit).
    size_t BytesWritten() const { return produced_ + static_cast<size_t>(pendingBits_ / 8); }

    // Reading. Bits past the end of the input read as 0.
    void BeginRead(std::span<const uint8_t> input);
    uint32_t GetBits(int count);
    // True once reading has reached into the last input byte (or past it).
    bool AllConsumed() const { return (bitPos_ + 7) / 8 >= input_.size(); }

  private:
    // Stores the oldest 32 pending bits.
    void PutWord() {
        pendingBits_ -= 32;
        const auto word = static_cast<uint32_t>(pending_ >> pendingBits_);
        if (produced_ + 4 <= output_.size()) {
            const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24),
                                      static_cast<uint8_t>(word >> 16),
                                      static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
            std::memcpy(output_.data() + produced_, bytes, sizeof bytes);
            produced_ += 4;
        } else {
            for (int shift = 24; shift >= 0; shift -= 8)
                PutByte(static_cast<uint8_t>(word >> shift));
        }
    }
    void PutByte(uint8_t byte);

    std::span<uint8_t> output_;
    size_t produced_ = 0;  // bytes stored (or counted past the capacity)
    // The pending bits are the low `pendingBits_` (fewer than 32 between
    // calls); the bits above them are left over and ignored.
    uint64_t pending_ = 0;
    int pendingBits_ = 0;

    std::span<const uint8_t> input_;
    size_t bitPos_ = 0;
};
