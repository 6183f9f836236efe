#include "packetlist/bit_buffer.h"

void COXBitBuffer::BeginWrite(std::span<uint8_t> output) {
    output_ = output;
    produced_ = 0;
    pending_ = 0;
    pendingBits_ = 0;
}

void COXBitBuffer::PutBits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        pending_ = (pending_ << 1) | ((value >> i) & 1);
        if (++pendingBits_ == 8) {
            PutByte(static_cast<uint8_t>(pending_));
            pending_ = 0;
            pendingBits_ = 0;
        }
    }
}

void COXBitBuffer::FlushBits() {
    if (pendingBits_ == 0) return;
    PutByte(static_cast<uint8_t>(pending_ << (8 - pendingBits_)));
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
    for (int i = 0; i < count; ++i, ++bitPos_) {
        const size_t byte = bitPos_ / 8;
        const uint32_t bit = byte < input_.size() ? (input_[byte] >> (7 - bitPos_ % 8)) & 1 : 0;
        value = (value << 1) | bit;
    }
    return value;
}
