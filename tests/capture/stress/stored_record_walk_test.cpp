/*
 * Stress-tests walking a CRingBufferedSink's stored decode infos while another thread dispatches
 * bookmarked frames into a ring too small to hold them, so records are added and dropped during
 * every walk; a last clearing walk after the thread ends must leave no stored record bookmarked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/device.h"
#include "capture/packet_source.h"
#include "capture/ring_buffered_sink.h"
#include "decode/packet_decode_info.h"
#include "tests/capture/hub_test_support.h"
#include "tests/capture/packet_source_test_support.h"

namespace {

using namespace sourcetest;

// Enough frames to overflow the 16 KiB ring many times over.
constexpr int kFrames = 20000;

// "Remove all bookmarks" and the protocol-colour reset walk the records of a
// ring that a capture thread keeps filling and dropping from meanwhile.
TEST(StoredRecordWalkStress, FlagsAndColoursChangeWhileTheRingTakesAndDropsRecords) {
    CountingLink::Reset();
    QueuedDeviceHandle::Shared shared;
    CDevice device{std::make_unique<QueuedDeviceHandle>(shared)};
    CLanDeviceInfo& info = device.Info();
    info.mediumName = "Ethernet";
    info.largestFrame = 1514;
    info.bufferSize = 1530;
    CFilterBitRegistry registry;
    CPacketSource source(device, registry, 1.0);
    source.SetLinkProtocol(&CountingLink::Descriptor());

    CRingBufferedSink sink;
    sink.SetEngines({&registry, nullptr});
    sink.SetFilterBit(registry.AllocateSinkBit());
    registry.ActivateBits(sink.FilterBit());
    ASSERT_TRUE(sink.CreateBuffer(16 * 1024));  // small: it drops all the time
    ASSERT_TRUE(source.Subscribe(&sink));
    hubtest::FlushHub(source);

    std::atomic<bool> done{false};
    std::thread capture([&] {
        for (int i = 0; i < kFrames; ++i) {
            // Every seventh record passes 1 as MakeRecord's second argument, and lengths cycle
            // from 60 to 459 bytes.
            std::vector<uint8_t> record = MakeRecord(i, i % 7 == 0 ? 1 : 0, 60 + i % 400);
            CPacket* packet =
                info.CreatePacket(record.data(), static_cast<uint32_t>(record.size()), nullptr);
            // A frame with no packet is skipped, so fewer than kFrames may reach the sink.
            if (!packet) continue;
            packet->decodeInfo->SetFlags(CPacketDecodeInfo::kBookmarkFlag);
            source.Dispatch(packet);
        }
        done = true;
    });
    int walks = 0;
    // Walks run only while dispatching goes on, so each overlaps adds and drops; walks proves at
    // least one did.
    while (!done) {
        sink.ForEachStoredDecodeInfo([](CPacketDecodeInfo* stored) {
            stored->ClearFlags(CPacketDecodeInfo::kBookmarkFlag);
        });
        sink.ForEachStoredDecodeInfo([](CPacketDecodeInfo* stored) { stored->ResetBackColor(); });
        ++walks;
    }
    capture.join();
    EXPECT_GT(walks, 0);

    // With the thread joined nothing is added any more, so this pass reaches every record still
    // stored, including those dispatched after the last loop walk.
    sink.ForEachStoredDecodeInfo(
        [](CPacketDecodeInfo* stored) { stored->ClearFlags(CPacketDecodeInfo::kBookmarkFlag); });
    int stored = 0;
    sink.ForEachStoredDecodeInfo([&](CPacketDecodeInfo* record) {
        ++stored;
        EXPECT_EQ(record->Flags() & CPacketDecodeInfo::kBookmarkFlag, 0u);
    });
    EXPECT_GT(stored, 0);
    EXPECT_TRUE(source.Unsubscribe(&sink));
    hubtest::FlushHub(source);
}

}  // namespace
