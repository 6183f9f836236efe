#include "decode/info_step.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PacketDeleter {
    void operator()(CLanPacket* p) const { delete p; }
};

class InfoStep : public ::testing::Test {
  protected:
    InfoStep() : record_(16 + 40, 0), packet_(CLanPacket::Create(record_.data(), 56, nullptr)) {
        packet_->wantedBits = 0b0110;
    }
    std::vector<uint8_t> record_;
    std::unique_ptr<CLanPacket, PacketDeleter> packet_;
};

int g_calls = 0;
int CountingInfo(CPacket*) { return ++g_calls, 1; }

TEST_F(InfoStep, StoreLayerNarrowsTheMaskAndStores) {
    omDecodeDataElem ipv4("IPv4", "IPv4");
    ipv4.SetFilterBit(1, false);  // filter 1 rejects IPv4; filter 2 still wants it
    EXPECT_TRUE(StoreLayer(*packet_, kLayerNetwork, &ipv4));
    EXPECT_EQ(packet_->filterMask, ~0b0010u);
    EXPECT_EQ(packet_->decodeInfo->network, &ipv4);
}

TEST_F(InfoStep, NoWantedBitLeftStopsWithoutStoring) {
    omDecodeDataElem ipv4("IPv4", "IPv4");
    ipv4.SetFilterBit(1, false);
    ipv4.SetFilterBit(2, false);
    EXPECT_FALSE(StoreLayer(*packet_, kLayerNetwork, &ipv4));
    EXPECT_EQ(packet_->decodeInfo->network, NoneDescriptor());
    ipv4.info = CountingInfo;
    g_calls = 0;
    EXPECT_EQ(HandOverInfo(*packet_, kLayerNetwork, &ipv4), 0);
    EXPECT_EQ(g_calls, 0);
}

TEST_F(InfoStep, HandOverRunsTheNextInfoOrEndsWithOne) {
    omDecodeDataElem withInfo("A", "A");
    withInfo.info = CountingInfo;
    omDecodeDataElem withoutInfo("B", "B");
    g_calls = 0;
    EXPECT_EQ(HandOverInfo(*packet_, kLayerTransport, &withInfo), 1);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(HandOverInfo(*packet_, kLayerHigher, &withoutInfo), 1);
    EXPECT_EQ(packet_->decodeInfo->higher, &withoutInfo);
    EXPECT_EQ(HandOverInfo(*packet_, 7, &withoutInfo), 1);  // no slot above highest
    EXPECT_EQ(packet_->decodeInfo->highest, NoneDescriptor());
}

TEST_F(InfoStep, DamagedLinkHeaderMarksEverythingAbove) {
    omDecodeDataElem eth("Ethernet II", "Ethernet II");
    packet_->decodeInfo->link = &eth;
    EXPECT_EQ(StoreDamagedLayer(*packet_, kLayerLink), 0);
    const CPacketDecodeInfo& d = *packet_->decodeInfo;
    EXPECT_EQ(d.link, CorruptedDescriptor());
    EXPECT_EQ(d.network, UnrecognisedDescriptor());
    EXPECT_EQ(d.highest, UnrecognisedDescriptor());
}

}  // namespace
