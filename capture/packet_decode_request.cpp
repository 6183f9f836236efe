#include "capture/packet_decode_request.h"

#include <new>

#include "decode/packet.h"

PacketDecodeRequest::~PacketDecodeRequest() { delete packet_; }

bool PacketDecodeRequest::EnsureBuffer(uint32_t capacity) {
    if (buffer_) return true;
    buffer_.reset(new (std::nothrow) uint8_t[capacity]);
    capacity_ = buffer_ ? capacity : 0;
    return buffer_ != nullptr;
}

void PacketDecodeRequest::Set(CPacket* packet, std::string rowText) {
    delete packet_;
    packet_ = packet;
    rowText_ = std::move(rowText);
}

void PacketDecodeRequest::Release() {
    delete packet_;
    packet_ = nullptr;
    rowText_.clear();
    busy_.store(false, std::memory_order_release);
}
