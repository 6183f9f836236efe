#include "packetlist/gui/packet_list_view.h"

#include <memory>

#include "addressdb/addr_filter_mask.h"
#include "capture/buffer_iterator.h"
#include "capture/device_info.h"
#include "capture/notification_hub.h"
#include "capture/packet_sink.h"
#include "capture/packet_source_base.h"
#include "decode/packet.h"
#include "decode/packet_decode_info.h"
#include "platform/packet_record_header.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPacketListView, CBasePacketListView);

void CPacketListView::OnInitialUpdate() {
    CVexaDoc* document = Document();
    if (document) source_.SetTimeReference(document->TimeReference());
    if (Container() && document) Refilter();
    CBasePacketListView::OnInitialUpdate();
}

void CPacketListView::Refilter() {
    CVexaDoc* document = Document();
    CPacketSink* sink = document ? document->GetPacketSink() : nullptr;
    if (!sink) return;
    const uint32_t bits = Container() && Container()->viewFilterBit != 0
                              ? Container()->viewFilterBit
                              : kFilterBitAlwaysPass;
    CPacketDecodeInfo* shown = ShownPacket();
    long held = 0;
    {
        // Capture threads store records in the ring under the hub lock and
        // add rows under the document's: with both held the walk sees every
        // stored record once, and each packet stored after it gets its row
        // from the packet callback.
        std::lock_guard hub(CNotificationHub::Lock());
        std::lock_guard guard(document->Lock());
        source_.Clear();
        std::unique_ptr<CBufferIterator> records(sink->CreateIterator());
        if (records) {
            void* cookie = nullptr;
            while (uint8_t* record = records->Next(&cookie)) {
                auto* info = static_cast<CPacketDecodeInfo*>(cookie);
                if (!info || !info->source || info->recordLength < kPacketRecordHeaderBytes)
                    continue;
                ++held;
                std::unique_ptr<CPacket> packet =
                    info->source->CreateLoadedPacket(record, info->recordLength, bits);
                if (!packet) continue;
                if (const CDeviceInfo* device = info->GetDeviceInfo()) {
                    source_.AddPendingLost(device->sourceIndex, ReadRecordHeader(record).lostCount);
                }
                if (packet->filterMask != bits) continue;
                // The stored decode record keeps its flags and bookmarks.
                packet->SetDecodeInfo(info);
                source_.AddPacketRow(packet.get());
            }
        }
        // Losses before hidden packets at the end are not carried to the
        // next row, and the count goes on from here with the packet callback.
        source_.ClearPendingLost();
        if (Container()) {
            Container()->packetsHeld.store(held, std::memory_order_relaxed);
            Container()->rowsFilterBit = Container()->viewFilterBit;
        }
    }
    RefreshRows();
    FollowShownPacket(shown);
}
