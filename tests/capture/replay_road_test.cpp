/*
 * Drives ReplayRoad end to end: pcap files load as replay files, open as replay capture adapters
 * and run through the road into a ring-buffered sink whose filter bit CollectInRing activates in
 * the registry. The counting link protocol tallies how many packets reached link decoding, and the
 * ring iterators then read back what the sink kept. The tests check three things: kept records
 * still lead to their source and device description after the runs return, short frames are
 * counted as lost instead of kept, and a missing adapter is refused with an error text.
 */
#include "capture/replay_road.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/device_info.h"
#include "capture/ring_buffer_iterator.h"
#include "capture/ring_buffered_sink.h"
#include "decode/packet_decode_info.h"
#include "packet_source_test_support.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "platform/packet_record_header.h"
#include "replayed_device_road.h"
#include "tests/shared_captures.h"

using namespace sourcetest;

namespace {

// A ring keeps records of two passes; once both runs have returned, every kept
// record still reaches its source and adapter description through the road.
TEST(ReplayRoad, RecordsKeptAfterTheRunsStillReachTheirSource) {
    ASSERT_TRUE(SharedCapturesPresent());
    // Reset clears the static call count and mask, which would otherwise carry over from earlier
    // tests in the same process.
    CountingLink::Reset();
    CFilterBitRegistry registry;
    TestFinder finder;
    CRingBufferedSink sink;
    // The equality of kept records and link calls below needs this ring to hold both captures
    // without evicting any record.
    ASSERT_TRUE(CollectInRing(sink, registry, 4u << 20));
    ReplayRoad road(registry, finder, 1.0);
    // Both passes share one road and one sink, so the ring ends up holding records from two runs
    // that have both returned.
    for (const char* name : {"pim-packet-assortment.pcap", "spb.pcap"}) {
        std::string error;
        std::shared_ptr<const platform::ReplayFile> file =
            platform::ReplayFile::Load(SharedCapture(name), &error);
        ASSERT_TRUE(file) << error;
        auto adapter = platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
        ASSERT_TRUE(adapter) << error;
        double seconds = -1;
        ASSERT_TRUE(road.Run(std::move(adapter), sink, &seconds, &error)) << error;
        EXPECT_GE(seconds, 0);
    }

    ASSERT_GT(CountingLink::calls, 2);
    CRingBufferCookieIterator records(sink.Ring());
    std::vector<const CPacketSourceBase*> sources;
    size_t kept = 0;
    while (CPacketDecodeInfo* info = records.Next()) {
        ++kept;
        const CDeviceInfo* device = info->GetDeviceInfo();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->mediumName, "Ethernet");
        EXPECT_EQ(device->sourceIndex, 0u);
        // Consecutive records of one pass share a source, so this counts runs of equal sources;
        // two runs means each pass had its own source.
        if (sources.empty() || sources.back() != info->source) sources.push_back(info->source);
    }
    EXPECT_EQ(kept, static_cast<size_t>(CountingLink::calls));
    EXPECT_EQ(sources.size(), 2u) << "one source per pass, both kept";
}

// Frames too short to deliver are lost: those in the middle with the next
// record, those at the end with the end of the replay. Every frame is kept or
// counted.
TEST(ReplayRoad, RuntsAreCountedAsLostAlsoAtTheEnd) {
    CountingLink::Reset();
    CFilterBitRegistry registry;
    TestFinder finder;
    CRingBufferedSink sink;
    ASSERT_TRUE(CollectInRing(sink, registry, 1u << 20));
    std::string pcap;
    const auto put = [&pcap](uint32_t v) { pcap.append(reinterpret_cast<const char*>(&v), 4); };
    // A pcap global header: magic, version 2.4, zone and accuracy 0, snapshot length 65535, link
    // type 1 (Ethernet).
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) put(v);
    // The two 60-byte frames are kept. The 10-byte frame between them is lost with the second kept
    // record. The 5-, 13- and 0-byte frames have no later record to carry their loss.
    const std::vector<uint32_t> lengths = {60, 10, 60, 5, 13, 0};
    for (uint32_t length : lengths) {
        // Each record header holds a fixed seconds value, zero microseconds, and captured and
        // original lengths both equal to the frame length.
        for (uint32_t v : {1700000000u, 0u, length, length}) put(v);
        pcap += std::string(length, '\x42');
    }
    const std::string path = testing::TempDir() + "road_runts.pcap";
    std::ofstream(path, std::ios::binary) << pcap;
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    ASSERT_TRUE(file) << error;
    ReplayRoad road(registry, finder, 1.0);
    double seconds = 0;
    ASSERT_TRUE(
        road.Run(platform::ReplayCaptureAdapter::Open(file, 0, 0, &error), sink, &seconds, &error))
        << error;

    CRingBufferIterator records(sink.Ring());
    std::vector<uint32_t> lost;
    void* cookie = nullptr;
    while (const uint8_t* record = records.Next(&cookie)) {
        lost.push_back(ReadRecordHeader(record).lostCount);
    }
    // The first kept record carries no loss; the second carries the one runt before it.
    EXPECT_EQ(lost, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(sink.LostCount(0), 3u) << "the runts after the last record";
}

// A device that cannot describe itself builds no road and keeps nothing.
TEST(ReplayRoad, AClosedDeviceIsRefusedWithAReason) {
    CFilterBitRegistry registry;
    TestFinder finder;
    CRingBufferedSink sink;
    ReplayRoad road(registry, finder, 1.0);
    std::string error;
    double seconds = 0;
    EXPECT_FALSE(road.Run(nullptr, sink, &seconds, &error));
    EXPECT_EQ(error, "the replayed adapter does not describe itself");
}

}  // namespace
