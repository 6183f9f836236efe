/*
 * Makes packets with LoadedPacketMaker and a test finder. Records for the same device-info object
 * share one virtual source, and each packet made goes through the counting link once.
 */
#include "capture/loaded_packet_maker.h"

#include <gtest/gtest.h>

#include "capture/device_info.h"
#include "decode/packet.h"
#include "packet_source_test_support.h"

namespace {

using namespace sourcetest;

TEST(LoadedPacketMaker, MakesClassifiedPacketsThroughOneVirtualSourcePerDescription) {
    CountingLink::Reset();
    TestFinder finder;
    LoadedPacketMaker maker(finder);
    CLanDeviceInfo first;
    first.SetDefaults();
    CLanDeviceInfo second;
    second.SetDefaults();
    CLanDeviceInfo undecoded;
    undecoded.SetDefaults();
    undecoded.mediumName = "Carrier Pigeon";
    std::vector<uint8_t> record = MakeRecord(42, 0);

    std::unique_ptr<CPacket> a = maker.Make(&first, record);
    // second holds the same defaults as first, yet it gets its own source; the source follows the
    // object, not its contents.
    std::unique_ptr<CPacket> b = maker.Make(&second, record);
    std::unique_ptr<CPacket> c = maker.Make(&first, record);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(CountingLink::calls, 3);
    EXPECT_EQ(a->filterMask, 0x80000000u);
    EXPECT_EQ(a->wantedBits, 0x80000000u);
    EXPECT_EQ(a->decodeInfo->source, maker.Source(&first));
    EXPECT_EQ(c->decodeInfo->source, a->decodeInfo->source);
    EXPECT_NE(b->decodeInfo->source, a->decodeInfo->source);

    // No link protocol, no description, no whole record header: no packet.
    EXPECT_EQ(maker.Make(&undecoded, record), nullptr);
    EXPECT_EQ(maker.Make(nullptr, record), nullptr);
    EXPECT_EQ(maker.Make(&first, std::span(record).first(kPacketRecordHeaderBytes - 1)), nullptr);
    // The call count stays at 3: none of the refused inputs reached the link.
    EXPECT_EQ(CountingLink::calls, 3);
}

}  // namespace
