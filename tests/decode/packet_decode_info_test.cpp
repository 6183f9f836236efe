#include "decode/packet_decode_info.h"

#include <gtest/gtest.h>

namespace {

struct InfoDeleter {
    void operator()(CPacketDecodeInfo* p) const { p->Release(); }
};
using InfoPtr = std::unique_ptr<CPacketDecodeInfo, InfoDeleter>;

const omDecodeDataElem kLink("Ethernet II", "Ethernet II");
const omDecodeDataElem kNet("IPv4", "IPv4");
const omDecodeDataElem kTrans("TCP", "TCP");
const omDecodeDataElem kHigher("HTTP", "HTTP");
const omDecodeDataElem kHighest("X", "X");

IF_AddressInfo* FakeAddr(uintptr_t n) { return reinterpret_cast<IF_AddressInfo*>(n); }

void FillEverything(CPacketDecodeInfo& d) {
    d.vlan = FakeAddr(8);
    d.l2Destination = FakeAddr(16);
    d.l2Source = FakeAddr(24);
    d.l3Destination = FakeAddr(32);
    d.l3Source = FakeAddr(40);
    d.link = &kLink;
    d.network = &kNet;
    d.transport = &kTrans;
    d.higher = &kHigher;
    d.highest = &kHighest;
}

TEST(DecodeInfo, FreshRecord) {
    InfoPtr d(CPacketDecodeInfo::Create());
    EXPECT_EQ(d->RefCount(), 1);
    EXPECT_EQ(d->recordLength, 0u);
    EXPECT_EQ(d->Flags(), 0u);
    EXPECT_EQ(d->source, nullptr);
    EXPECT_EQ(d->vlan, nullptr);
    EXPECT_EQ(d->l3Source, nullptr);
    for (int level = kLayerLink; level <= kLayerHighest; ++level) {
        EXPECT_EQ(d->Layer(level), NoneDescriptor());
    }
    EXPECT_EQ(d->TopLayer(), UnrecognisedDescriptor());
    EXPECT_EQ(d->BackColor(), 0xFFFFFF);
}

// Which slots a reset from each level touches: address infos (vlan, l2 dst, l2
// src, l3 dst, l3 src) and layers (link .. highest); true = reset.
struct ResetCase {
    int level;
    bool addr[5];
    bool layer[5];
};

class LayerReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(LayerReset, ResetsExactlyItsSlots) {
    const ResetCase& c = GetParam();
    for (bool unknown : {false, true}) {
        InfoPtr d(CPacketDecodeInfo::Create());
        FillEverything(*d);
        if (unknown) {
            d->MarkLayersUnknownFrom(c.level);
        } else {
            d->ClearLayersFrom(c.level);
        }
        const omDecodeDataElem* placeholder = unknown ? UnrecognisedDescriptor() : NoneDescriptor();
        IF_AddressInfo* addrs[5] = {d->vlan, d->l2Destination, d->l2Source, d->l3Destination,
                                    d->l3Source};
        const omDecodeDataElem* original[5] = {&kLink, &kNet, &kTrans, &kHigher, &kHighest};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(addrs[i], c.addr[i] ? nullptr : FakeAddr(8 * (i + 1))) << c.level << " " << i;
            EXPECT_EQ(d->Layer(kLayerLink + i), c.layer[i] ? placeholder : original[i])
                << c.level << " " << i;
        }
    }
}

constexpr bool T = true, F = false;
INSTANTIATE_TEST_SUITE_P(Levels, LayerReset,
                         ::testing::Values(ResetCase{0, {T, T, T, T, T}, {T, T, T, T, T}},
                                           ResetCase{2, {T, T, T, T, T}, {T, T, T, T, T}},
                                           ResetCase{3, {F, F, F, T, T}, {F, T, T, T, T}},
                                           ResetCase{4, {F, F, F, F, F}, {F, F, T, T, T}},
                                           ResetCase{5, {F, F, F, F, F}, {F, F, F, T, T}},
                                           ResetCase{6, {F, F, F, F, F}, {F, F, F, F, T}},
                                           ResetCase{7, {F, F, F, F, F}, {F, F, F, F, F}},
                                           ResetCase{8, {T, T, T, T, T}, {T, T, T, T, T}}),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                             return "FromLevel" + std::to_string(info.param.level);
                         });

TEST(DecodeInfo, TopLayerIsTheHighestPresentLayer) {
    InfoPtr d(CPacketDecodeInfo::Create());
    d->link = &kLink;
    d->network = &kNet;
    EXPECT_EQ(d->GetTopLayer(), &kNet);
    d->transport = UnrecognisedDescriptor();  // unrecognised counts as present
    EXPECT_EQ(d->GetTopLayer(), UnrecognisedDescriptor());
}

TEST(DecodeInfo, BackgroundColourComesFromTheHighestColouredLayer) {
    omDecodeDataElem grandparent("GP", "GP", 0, 0x0000AA);
    omDecodeDataElem parent("P", "P", 0, 0x00FF00);
    omDecodeDataElem child("C", "C");  // no colour of its own
    child.parent = &parent;
    omDecodeDataElem network("N", "N", 0, 0x123456);

    InfoPtr d(CPacketDecodeInfo::Create());
    d->network = &network;
    d->highest = &child;
    EXPECT_EQ(d->GetBackColor(), 0x00FF00);  // the parent's wins over the network layer's

    parent.SetBackColor(kNoBackColor);
    parent.parent = &grandparent;
    EXPECT_EQ(d->GetBackColor(), 0x0000AA);  // then the grandparent's

    grandparent.SetBackColor(kNoBackColor);
    EXPECT_EQ(d->GetBackColor(), 0x123456);  // no colour up the chain: next layer down

    d->network = NoneDescriptor();
    EXPECT_EQ(d->GetBackColor(), 0xFFFFFF);
}

TEST(DecodeInfo, BackColourIsCachedUntilReset) {
    omDecodeDataElem proto("P", "P", 0, 0x010203);
    InfoPtr d(CPacketDecodeInfo::Create());
    d->link = &proto;
    EXPECT_EQ(d->BackColor(), 0x010203);
    proto.SetBackColor(0x040506);
    EXPECT_EQ(d->BackColor(), 0x010203);
    d->ResetBackColor();
    EXPECT_EQ(d->BackColor(), 0x040506);
}

TEST(DecodeInfo, FlagsToggle) {
    InfoPtr d(CPacketDecodeInfo::Create());
    d->ToggleFlags(1);
    d->ToggleFlags(4);
    d->ToggleFlags(1);
    EXPECT_EQ(d->Flags(), 4u);
    d->ClearFlags(4);
    EXPECT_EQ(d->Flags(), 0u);
}

}  // namespace
