/*
 * Implements the two concrete packet-list documents. The live list's sink callbacks run under the
 * document's lock and keep each frame's ring data source and `packetsHeld` counter in step with
 * the ring: one row per new packet the view filter passes, and one row dropped per record the ring
 * discards. The file list builds its iterator over the sink's file buffer, sharing the document's
 * mapping.
 */
#include "packetlist/gui/vexa_list_docs.h"

#include <mutex>

#include "capture/packet_sink.h"
#include "decode/packet.h"
#include "packetlist/gui/file_buffer_full_iterator.h"
#include "packetlist/ring_buffer_data_src.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketListDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CFilePacketListDoc, wxDocument);

CBufferIterator* CPacketListDoc::CreatePacketIterator() {
    CPacketSink* sink = GetPacketSink();
    return sink ? sink->CreateIterator() : nullptr;
}

// Every frame with a ring source counts the packet, whether it is shown or hidden. A row is added
// only with no view filter or a matching bit. For example, with viewFilterBit 0x4 a filterMask of
// 0x6 adds a row, and 0x1 only counts.
void CPacketListDoc::OnSinkPacket(CPacket* packet) {
    std::lock_guard guard(Lock());
    AddLostToViews(packet);
    for (CPacketViewContainer* container : Containers()) {
        CRingBufferDataSrc* rows = container->RingDataSource();
        if (!rows) continue;
        container->packetsHeld.fetch_add(1, std::memory_order_relaxed);
        if (container->viewFilterBit == 0 || (packet->filterMask & container->viewFilterBit)) {
            rows->AddPacketRow(packet);
        }
    }
}

void CPacketListDoc::OnSinkDrop(void* item) {
    std::lock_guard guard(Lock());
    for (CPacketViewContainer* container : Containers()) {
        if (CRingBufferDataSrc* rows = container->RingDataSource()) {
            rows->DropOldestRow(static_cast<const uint8_t*>(item));
            // The counter is never taken below zero, even if a drop reaches a frame whose count is
            // already 0.
            if (container->packetsHeld.load(std::memory_order_relaxed) > 0) {
                container->packetsHeld.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }
}

CBufferIterator* CFilePacketListDoc::CreatePacketIterator() {
    CPacketSink* sink = GetPacketSink();
    if (!sink) return nullptr;
    std::unique_ptr<CBufferInternalIterator> blocks(sink->CreateInternalIterator());
    if (!blocks) return nullptr;
    auto packets = std::make_unique<CFileBufferFullIterator>(std::move(blocks));
    // When the document holds a mapping, the iterator must share it. If sharing fails, the result
    // is null rather than an iterator without one.
    if (MappedFile().HasMapping() && !packets->ShareMapping(MappedFile())) return nullptr;
    // A buffer of file offsets cannot be read without a mapping, so that case also gives null. On
    // success the caller owns the released iterator.
    if (packets->NeedsMapping() && !MappedFile().HasMapping()) return nullptr;
    return packets.release();
}
