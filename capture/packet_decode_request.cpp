#include "capture/packet_decode_request.h"

#include <new>

#include "capture/packet_source_base.h"
#include "decode/decode_data_elem.h"
#include "decode/detail_decode.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"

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

int DecodeRequestDetail(PacketDecodeRequest* request, CDumpWriter* writer) {
    if (!request) return -1;
    int result = -1;
    CPacket* packet = request->Packet();
    const CPacketSourceBase* source =
        packet && packet->decodeInfo ? packet->decodeInfo->source : nullptr;
    if (source && writer) {
        const omDecodeDataElem* link = source->LinkProtocol();
        result = RunDetailDecode(*packet, *writer, link ? link->dump : nullptr);
    }
    request->Release();
    return result;
}
