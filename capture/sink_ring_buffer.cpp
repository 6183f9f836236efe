#include "capture/sink_ring_buffer.h"

#include "capture/packet_sink.h"
#include "decode/packet_decode_info.h"

bool CSinkRingBuffer::GetFillPercent(int* percent) {
    if (!percent) return true;
    *percent = FillPercent();
    if (*percent == lastFillPercent_) return false;
    lastFillPercent_ = *percent;
    return true;
}

void CSinkRingBuffer::OnDrop(uint8_t* data, void* cookie) {
    auto* info = static_cast<CPacketDecodeInfo*>(cookie);
    if (sink_) sink_->NotifyDrop(data, info);
    if (info) info->Release();
}
