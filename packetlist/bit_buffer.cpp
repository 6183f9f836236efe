#include "packetlist/bit_buffer.h"

void COXBitBuffer::BeginWrite(std::span<uint8_t> output) {
    output_ = output;
    produced_ = 0;
    pending_ = 0;
    pendingBits_ = 0;
}

void COXBitBuffer::FlushBits() {
    while (pendingBits_ >= 8) {
        pendingBits_ -= 8;
        PutByte(static_cast<uint8_t>(pending_ >> pendingBits_));
    }
    if (pendingBits_ > 0) PutByte(static_cast<uint8_t>(pending_ << (8 - pendingBits_)));
    pending_ = 0;
    pendingBits_ = 0;
}

void COXBitBuffer::PutByte(uint8_t byte) {
    if (produced_ < output_.size()) output_[produced_] = byte;
    ++produced_;
}

void COXBitBuffer::BeginRead(std::span<const uint8_t> input) {
    input_ = input;
    bitPos_ = 0;
}

uint32_t COXBitBuffer::GetBits(int count) {
    uint32_t value = 0;
    while (count > 0) {
        const size_t byte = bitPos_ / 8;
        const int offset = static_cast<int>(bitPos_ % 8);
        const int n = count < 8 - offset ? count : 8 - offset;
        const uint32_t bits = byte < input_.size() ? input_[byte] : 0;
        value = (value << n) | ((bits >> (8 - offset - n)) & ((1u << n) - 1));
        bitPos_ += static_cast<size_t>(n);
        count -= n;
    }
    return value;
}
