#include "capture/virtual_packet_source.h"

#include <gtest/gtest.h>

#include "capture/virtual_packet_source_map.h"
#include "packet_source_test_support.h"

namespace {

using namespace sourcetest;

// An adapter description of that medium at that source index.
void Describe(CLanDeviceInfo& info, const char* medium, uint32_t index) {
    info.SetDefaults();
    info.mediumName = medium;
    info.adapterName = "eth-test";
    info.SetSourceIndex(index);
}

class VirtualSourceTest : public ::testing::Test {
  protected:
    VirtualSourceTest() { CountingLink::Reset(); }
    TestFinder finder;
};

TEST_F(VirtualSourceTest, CopiesItsDescriptionAndBindsItsLinkProtocolAtOnce) {
    CLanDeviceInfo description;
    Describe(description, "Ethernet", 4);
    std::unique_ptr<CPacketSourceBase> source = description.CreateVirtualSource(finder);
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->IsOpen());
    EXPECT_EQ(source->LinkProtocol(), &CountingLink::Descriptor());
    ASSERT_NE(source->GetDeviceInfo(), &description);  // a copy of its own
    EXPECT_EQ(source->GetDeviceInfo()->adapterName, "eth-test");
    EXPECT_EQ(source->GetDeviceInfo()->sourceMask, 0x10u);

    CDeviceInfo base;
    EXPECT_EQ(base.CreateVirtualSource(finder), nullptr);
    CVirtualLanPacketSource empty(nullptr, finder);  // nothing to bind
    EXPECT_EQ(empty.LinkProtocol(), nullptr);
    EXPECT_EQ(finder.asked, std::vector<std::string>{"Ethernet"});
}

TEST_F(VirtualSourceTest, LoadedPacketsAreAlwaysClassifiedWithTheGivenBits) {
    CLanDeviceInfo description;
    Describe(description, "Ethernet", 0);
    CVirtualLanPacketSource source(&description, finder);
    std::vector<uint8_t> record = MakeRecord(123456, 2);

    std::unique_ptr<CPacket> packet =
        source.CreateLoadedPacket(record.data(), static_cast<uint32_t>(record.size()), 0x80000000);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(CountingLink::calls, 1);  // though nothing collects
    EXPECT_EQ(packet->filterMask, 0x80000000u);
    EXPECT_EQ(packet->wantedBits, 0x80000000u);
    EXPECT_EQ(packet->decodeInfo->source, &source);
    EXPECT_EQ(packet->decodeInfo->link, &CountingLink::Descriptor());
    EXPECT_EQ(packet->Timestamp(), 123456u);  // stored records hold microseconds already
    EXPECT_EQ(packet->decodeInfo->GetDeviceInfo(), source.GetDeviceInfo());

    // Bits the link protocol rejects give no packet and no classification.
    CountingLink::Descriptor().SetFilterMask(0x7FFFFFFF);
    EXPECT_EQ(
        source.CreateLoadedPacket(record.data(), static_cast<uint32_t>(record.size()), 0x80000000),
        nullptr);
    EXPECT_EQ(CountingLink::calls, 1);
    // A record shorter than its header gives none either.
    CountingLink::Descriptor().SetFilterMask(0xFFFFFFFF);
    EXPECT_EQ(source.CreateLoadedPacket(record.data(), kPacketRecordHeaderBytes - 1, 0x1), nullptr);
}

TEST_F(VirtualSourceTest, DecodeRecordWithoutSourceHasNoDescription) {
    std::vector<uint8_t> record = MakeRecord(0, 0);
    std::unique_ptr<CPacket> packet(
        CLanPacket::Create(record.data(), static_cast<uint32_t>(record.size()), nullptr));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->decodeInfo->GetDeviceInfo(), nullptr);
}

TEST_F(VirtualSourceTest, MapMakesOneSourcePerDescriptionAndOwnsThem) {
    CLanDeviceInfo first, second;
    Describe(first, "Ethernet", 0);
    Describe(second, "FDDI", 1);
    CVirtualPacketSourceMap map(finder);

    CPacketSourceBase* a = map.GetOrCreateSource(&first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(map.GetOrCreateSource(&first), a);
    CPacketSourceBase* b = map.GetOrCreateSource(&second);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->LinkProtocol(), nullptr);  // no decoder for that medium
    EXPECT_EQ(map.Size(), 2u);

    CDeviceInfo base;  // makes no virtual source
    EXPECT_EQ(map.GetOrCreateSource(&base), nullptr);
    EXPECT_EQ(map.GetOrCreateSource(nullptr), nullptr);
    EXPECT_EQ(map.Size(), 2u);
}

}  // namespace
