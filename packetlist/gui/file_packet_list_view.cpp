/*
 * Fills the file view's data source from the document's packet sink. At the first update every
 * stored record becomes a row. Refilter loads all records again when the frame has no view-filter
 * bits. Otherwise it keeps only the records whose packet, made anew with those bits, carries
 * exactly them. Around the refill, the packet the panes show is taken and followed to its new row.
 * The container learns how many packets are held and which bits the rows were built with.
 */
#include "packetlist/gui/file_packet_list_view.h"

#include <algorithm>
#include <memory>

#include "capture/buffer_iterator.h"
#include "capture/device_info.h"
#include "capture/packet_sink.h"
#include "capture/packet_source_base.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "platform/packet_record_header.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFilePacketListView, CBasePacketListView);

void CFilePacketListView::OnInitialUpdate() {
    CVexaDoc* document = Document();
    if (document) {
        source_.SetTimeReference(document->TimeReference());
        // Records whose blocks keep their own bytes need no mapping, so the source shares one only
        // when the document has it.
        if (document->MappedFile().HasMapping()) source_.ShareMapping(document->MappedFile());
        CPacketSink* sink = document->GetPacketSink();
        std::unique_ptr<CBufferInternalIterator> blocks(sink ? sink->CreateInternalIterator()
                                                             : nullptr);
        if (blocks) source_.LoadFromIterator(*blocks);
        RefreshRows();
        source_.ClearPendingLost();
        if (Container()) Container()->packetsHeld.store(source_.RowCountNow());
    }
    CBasePacketListView::OnInitialUpdate();
}

void CFilePacketListView::Refilter() {
    CVexaDoc* document = Document();
    CPacketSink* sink = document ? document->GetPacketSink() : nullptr;
    if (!sink) return;
    // Taken before Clear drops the rows that name it; the early return below releases the
    // reference itself.
    CPacketDecodeInfo* shown = ShownPacket();
    source_.Clear();
    std::unique_ptr<CBufferInternalIterator> blocks(sink->CreateInternalIterator());
    if (!blocks) {
        if (shown) shown->Release();
        return;
    }
    // Without a container the bits are 0 and every record becomes a row.
    const uint32_t bits = Container() ? Container()->viewFilterBit : 0;
    long held = 0;
    if (bits == 0) {
        source_.LoadFromIterator(*blocks);
        held = source_.RowCountNow();
    } else {
        // A second walker over the same blocks names the block of each
        // record the first one reads.
        std::unique_ptr<CBufferInternalIterator> rows(sink->CreateInternalIterator());
        CPacketDecodeInfo* info = nullptr;
        while (const uint8_t* bytes = source_.NextPacketBytes(*blocks, &info)) {
            FBMemBlock* block = rows ? rows->Next() : nullptr;
            // Records with no decode record, no source or shorter than a record header give no row
            // and are not counted; the second walker has still moved on, so the two stay paired.
            if (!block || !info || !info->source || info->recordLength < kPacketRecordHeaderBytes) {
                continue;
            }
            // held counts every usable record, kept or filtered out, so packetsHeld is the number
            // of packets the file holds, not the number of rows.
            ++held;
            // The packet is made over a copy: the mapped window may move.
            std::unique_ptr<uint8_t[]> copy(new uint8_t[info->recordLength]);
            std::copy(bytes, bytes + info->recordLength, copy.get());
            std::unique_ptr<CPacket> packet =
                info->source->CreateLoadedPacket(copy.get(), info->recordLength, bits);
            if (!packet) continue;
            const CDeviceInfo* device = info->GetDeviceInfo();
            const uint32_t sourceIndex = device ? device->sourceIndex : 0;
            // The lost count is added for every packet made, whether or not its row is kept.
            source_.AddPendingLost(sourceIndex, ReadRecordHeader(copy.get()).lostCount);
            // Only an exact match is kept: with bits 0b0100, a packet whose mask is 0b0110 gives
            // no row.
            if (packet->filterMask == bits) source_.AddPacketRow(block, sourceIndex);
        }
    }
    // The walk is done, so the mapped window is let go before the rows are told to the grid.
    source_.UnmapView();
    RefreshRows();
    source_.ClearPendingLost();
    if (Container()) {
        Container()->packetsHeld.store(held, std::memory_order_relaxed);
        Container()->rowsFilterBit = bits;
    }
    FollowShownPacket(shown);
    // The walk ends at the first record the file no longer holds.
    if (source_.RecordBytesLost()) document->ReportRecordBytesLost();
}
