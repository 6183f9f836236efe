#include "capture/ring_buffered_sink.h"

#include <new>

#include "capture/device_info.h"
#include "capture/ring_buffer_iterator.h"
#include "decode/packet.h"

CBufferedSink<CSinkRingBuffer>::~CBufferedSink() {
    // Dropped while the sink is still whole, so the drop callback (if an owner
    // is left) and the decode-record releases see a complete sink.
    ring_.Destroy();
}

bool CBufferedSink<CSinkRingBuffer>::CreateBuffer(uint32_t bytes) {
    return ring_.Create(bytes, CRingBuffer::kDefaultBlockSize, CRingBuffer::kDefaultAlignment);
}

void CBufferedSink<CSinkRingBuffer>::OnPacket(CPacket* packet) {
    CPacketDecodeInfo* info = packet->decodeInfo;
    CDeviceInfo* device = info ? info->GetDeviceInfo() : nullptr;
    const uint32_t sourceIndex = device ? device->sourceIndex : 0;
    if (info) info->AddRef();
    uint8_t* record = ring_.Put(packet->Record(), packet->RecordLength(), info);
    if (!record) {
        // Larger than the whole ring: never stored, reported as a loss in
        // this sink's next record of the source.
        if (info) info->Release();
        ++refused_;
        AddLost(sourceIndex, 1);
        return;
    }
    // Made on the stack: a stored record always reaches the document with
    // this sink's pending losses, even when the packet pool is exhausted.
    CLanPacket copy(record, packet->RecordLength(), info);
    copy.filterMask = packet->filterMask;
    ApplyPendingLosses(&copy, sourceIndex);
    NotifyPacket(&copy);
}

CBufferIterator* CBufferedSink<CSinkRingBuffer>::CreateIterator() {
    return new (std::nothrow) CRingBufferIterator(ring_);
}

CCookieIterator* CBufferedSink<CSinkRingBuffer>::CreateCookieIterator() {
    return new (std::nothrow) CRingBufferCookieIterator(ring_);
}
