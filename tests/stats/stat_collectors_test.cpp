#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "capture/device_info.h"
#include "capture/virtual_packet_source.h"
#include "stat_test_support.h"

namespace {

using namespace stat_test;

// Protocol descriptors: a chain with a grandparent, and representatives that
// differ from the descriptors, so the tests see which one is counted.
struct Protocols {
    Protocols() {
        ipv4.parent = &ip;
        ipv4Fragment.parent = &ipv4;
        ip.representative = &ipShown;
        tcpPort.parent = &tcp;
        httpPart.parent = &http;
        http.parent = &tcpPort;
        httpPart.representative = &httpPartShown;
        unnamed.representative = nullptr;
    }
    omDecodeDataElem ethernet{"Ethernet II", "Ethernet II"};
    omDecodeDataElem ip{"IP", "IP"};
    omDecodeDataElem ipShown{"IP*", "IP shown"};
    omDecodeDataElem ipv4{"IPv4", "IPv4"};
    omDecodeDataElem ipv4Fragment{"IPv4 Fragment", "IPv4 Fragment"};
    omDecodeDataElem tcp{"TCP", "TCP"};
    omDecodeDataElem tcpPort{"TCP 80", "TCP 80"};
    omDecodeDataElem http{"HTTP", "HTTP"};
    omDecodeDataElem httpPart{"HTTP Part", "HTTP Part"};
    omDecodeDataElem httpPartShown{"HTTP Part*", "HTTP Part shown"};
    omDecodeDataElem unnamed{"Unnamed", "Unnamed"};
};

enum class Layers {
    kNetworkFragment,
    kNetworkIpv4,
    kNoNetwork,
    kUnknownNetwork,
    kHigherPart,
    kUpToTransport,
    kNothing,
    kLinkOnly,
    kTransportWithoutRep
};

void Decode(CPacketDecodeInfo& info, const Protocols& p, Layers layers) {
    switch (layers) {
        case Layers::kNetworkFragment:
            info.network = &p.ipv4Fragment;
            break;
        case Layers::kNetworkIpv4:
            info.network = &p.ipv4;
            break;
        case Layers::kNoNetwork:
            info.link = &p.ethernet;
            break;
        case Layers::kUnknownNetwork:
            info.network = UnrecognisedDescriptor();
            break;
        case Layers::kHigherPart:
            info.network = &p.ipv4;
            info.transport = &p.tcpPort;
            info.higher = &p.httpPart;
            break;
        case Layers::kUpToTransport:
            info.network = &p.ipv4;
            info.transport = &p.tcpPort;
            break;
        case Layers::kNothing:
            break;
        case Layers::kLinkOnly:
            info.link = &p.ethernet;
            break;
        case Layers::kTransportWithoutRep:
            info.transport = &p.unnamed;
            break;
    }
}

struct SelectCase {
    const char* key;
    Layers layers;
    const omDecodeDataElem* expected;  // null: not counted
};

TEST(ProtocolSelection, PicksTheLayerAndRuleOfTheType) {
    Protocols p;
    const SelectCase cases[] = {
        {"L3BaseProtStat", Layers::kNetworkFragment, &p.ipShown},  // the grandparent's
        {"L3DetlProtStat", Layers::kNetworkFragment, &p.ipv4Fragment},
        {"L3BaseProtStat", Layers::kNetworkIpv4, &p.ipShown},
        {"L3BaseProtStat", Layers::kNoNetwork, nullptr},
        {"L3BaseProtStat", Layers::kUnknownNetwork, UnrecognisedDescriptor()},
        {"HighBaseProtStat", Layers::kHigherPart, &p.httpPartShown},  // no climbing
        {"HighBaseProtStat", Layers::kUpToTransport, &p.tcp},
        {"HighBaseProtStat", Layers::kNothing, nullptr},
        {"HighDetlProtStat", Layers::kHigherPart, &p.httpPartShown},
        {"HighDetlProtStat", Layers::kNothing, nullptr},
        {"L2BaseProtStat", Layers::kLinkOnly, &p.ethernet},
        {"L4DetlProtStat", Layers::kTransportWithoutRep, nullptr},
        {"L4BaseProtStat", Layers::kUpToTransport, &p.tcp},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SelectCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.key << " case " << i);
        CollectorPtr collector = Make(c.key);
        Frame frame(80);
        Decode(frame.info(), p, c.layers);
        Feed(*collector, frame, 2);
        const auto entries = Duplex(*collector);
        if (!c.expected) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->key1, c.expected);
        EXPECT_EQ(entries[0]->Current(kPacketsSent), 2u);
        EXPECT_EQ(entries[0]->Current(kBytesSent), 160u);
        EXPECT_EQ(entries[0]->Current(kPacketsReceived), 0u);
        EXPECT_EQ(entries[0]->Current(kBytesReceived), 0u);
    }
}

TEST(AddressStatistics, CountsEachEndOnceAndSkipsMissingAddresses) {
    Addresses addresses;
    CAddrInfo* x = addresses.New();
    CAddrInfo* y = addresses.New();
    CAddrInfo* macX = addresses.New();
    CAddrInfo* macY = addresses.New();
    CollectorPtr collector = Make("L3AddrStat");
    Frame arp(42), ip(100), noMac(70);
    arp.L2(macX, macY);
    ip.L2(macX, macY).L3(x, y);
    noMac.L2(nullptr, macY).L3(y, nullptr);  // an interface without address, half an L3 pair
    Feed(*collector, arp);
    EXPECT_TRUE(Duplex(*collector).empty());
    Feed(*collector, ip);
    Feed(*collector, noMac);
    const auto entries = Duplex(*collector);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->key1, x);
    EXPECT_EQ(entries[0]->Current(kPacketsSent), 1u);
    EXPECT_EQ(entries[0]->Current(kPacketsReceived), 0u);
    EXPECT_EQ(entries[1]->key1, y);
    EXPECT_EQ(entries[1]->Current(kPacketsReceived), 1u);
    EXPECT_EQ(entries[1]->Current(kBytesReceived), 100u);
    EXPECT_EQ(entries[1]->Current(kPacketsSent), 1u);
    EXPECT_EQ(entries[1]->Current(kBytesSent), 70u);

    CollectorPtr l2 = Make("L2AddrStat");
    Feed(*l2, noMac);
    ASSERT_EQ(Duplex(*l2).size(), 1u);
    EXPECT_EQ(Duplex(*l2)[0]->key1, macY);
}

TEST(AddressStatistics, AHostSendingToItselfCountsBothWaysInOneEntry) {
    Addresses addresses;
    CAddrInfo* self = addresses.New();
    Frame frame(64);
    frame.L3(self, self);

    CollectorPtr perAddress = Make("L3AddrStat");
    Feed(*perAddress, frame);
    ASSERT_EQ(Duplex(*perAddress).size(), 1u);
    EXPECT_EQ(Duplex(*perAddress)[0]->Current(kPacketsSent), 1u);
    EXPECT_EQ(Duplex(*perAddress)[0]->Current(kPacketsReceived), 1u);

    CollectorPtr connections = Make("L3betwL3Stat");
    Feed(*connections, frame);
    ASSERT_EQ(Duplex(*connections).size(), 1u);
    const StatDuplexEntry* e = Duplex(*connections)[0];
    EXPECT_EQ(e->key1, self);
    EXPECT_EQ(e->key2, self);
    EXPECT_EQ(e->Current(kPacketsSent), 1u);
    EXPECT_EQ(e->Current(kPacketsReceived), 0u);
}

TEST(ConnectionStatistics, BothDirectionsShareOneEntryButPairsKeepTwo) {
    Addresses addresses;
    CAddrInfo* x = addresses.New();
    CAddrInfo* y = addresses.New();
    Frame xy(60), yx(90);
    xy.L2(x, y);
    yx.L2(y, x);

    CollectorPtr connections = Make("L2betwL2Stat");
    Feed(*connections, xy, 2);
    Feed(*connections, yx, 3);
    ASSERT_EQ(Duplex(*connections).size(), 1u);
    const StatDuplexEntry* c = Duplex(*connections)[0];
    EXPECT_EQ(c->key1, x);
    EXPECT_EQ(c->key2, y);
    EXPECT_EQ(c->Current(kPacketsSent), 2u);
    EXPECT_EQ(c->Current(kBytesReceived), 270u);

    CollectorPtr pairs = Make("L2toL2Stat");
    Feed(*pairs, xy, 2);
    Feed(*pairs, yx, 3);
    const auto p = NonDuplex(*pairs);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0]->key1, x);
    EXPECT_EQ(p[0]->key2, y);
    EXPECT_EQ(p[0]->Current(kPackets), 2u);
    EXPECT_EQ(p[1]->key1, y);
    EXPECT_EQ(p[1]->key2, x);
    EXPECT_EQ(p[1]->Current(kBytes), 270u);
}

TEST(ConnectionStatistics, AddressAIsTheEndMetFirstWhereverItLies) {
    Addresses addresses;
    CAddrInfo* first = addresses.New();
    CAddrInfo* second = addresses.New();
    // Whichever lies lower in memory, the source of the first packet is A.
    for (bool reversed : {false, true}) {
        CAddrInfo* low = reinterpret_cast<uintptr_t>(first) < reinterpret_cast<uintptr_t>(second)
                             ? first
                             : second;
        CAddrInfo* high = low == first ? second : first;
        CAddrInfo* src = reversed ? high : low;
        CAddrInfo* dst = reversed ? low : high;
        CollectorPtr collector = Make("L3betwL3_HiDProtStat");
        Protocols p;
        Frame back(50), forth(50);
        Decode(back.info(), p, Layers::kUpToTransport);
        Decode(forth.info(), p, Layers::kUpToTransport);
        forth.L3(src, dst);
        back.L3(dst, src);
        Feed(*collector, forth);
        Feed(*collector, back, 4);
        ASSERT_EQ(Duplex(*collector).size(), 1u);
        const StatDuplexEntry* e = Duplex(*collector)[0];
        EXPECT_EQ(e->key1, src);
        EXPECT_EQ(e->key2, dst);
        EXPECT_EQ(e->key3, &p.tcpPort);
        EXPECT_EQ(e->Current(kPacketsSent), 1u);
        EXPECT_EQ(e->Current(kPacketsReceived), 4u);
    }
}

TEST(ConnectionStatistics, AnAddressMetEarlierStaysAheadInLaterConnections) {
    Addresses addresses;
    CAddrInfo* a = addresses.New();
    CAddrInfo* b = addresses.New();
    CAddrInfo* c = addresses.New();
    CollectorPtr collector = Make("L3betwL3Stat");
    Frame ab(40), cb(40), ca(40);
    ab.L3(a, b);
    cb.L3(c, b);
    ca.L3(c, a);
    Feed(*collector, ab);
    Feed(*collector, cb);
    Feed(*collector, ca);
    const auto e = Duplex(*collector);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1]->key1, b);  // b was met before c
    EXPECT_EQ(e[1]->Current(kPacketsReceived), 1u);
    EXPECT_EQ(e[2]->key1, a);
    EXPECT_EQ(e[2]->key2, c);
}

TEST(GroupStatistics, MembersShareTheirGroupsRowAndLoneAddressesKeepTheirOwn) {
    Addresses addresses;
    CAddrGroupInfo* group = addresses.NewGroup();
    CAddrInfo* m1 = addresses.New();
    CAddrInfo* m2 = addresses.New();
    CAddrInfo* lone = addresses.New();
    m1->SetGroup(group);
    m2->SetGroup(group);
    Frame f1(10), f2(20), f3(30);
    f1.L2(m1, lone);
    f2.L2(m2, lone);
    f3.L2(lone, m1);

    CollectorPtr perGroup = Make("L2AddrGrpStat");
    for (Frame* f : {&f1, &f2, &f3}) Feed(*perGroup, *f);
    auto e = Duplex(*perGroup);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->key1, static_cast<IF_AddressInfo*>(group));
    EXPECT_EQ(e[0]->Current(kPacketsSent), 2u);
    EXPECT_EQ(e[0]->Current(kBytesReceived), 30u);
    EXPECT_EQ(e[1]->key1, lone);

    CollectorPtr groupPairs = Make("L2GrptoL2GrpStat");
    for (Frame* f : {&f1, &f2, &f3}) Feed(*groupPairs, *f);
    const auto pairs = NonDuplex(*groupPairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0]->Current(kPackets), 2u);
    EXPECT_EQ(pairs[0]->Current(kBytes), 30u);

    CollectorPtr groupConnections = Make("L2GrpbetwL2GrpStat");
    for (Frame* f : {&f1, &f2, &f3}) Feed(*groupConnections, *f);
    e = Duplex(*groupConnections);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->Current(kPacketsSent), 2u);
    EXPECT_EQ(e[0]->Current(kPacketsReceived), 1u);

    // The plain statistics see the members themselves.
    CollectorPtr plain = Make("L2AddrStat");
    for (Frame* f : {&f1, &f2, &f3}) Feed(*plain, *f);
    EXPECT_EQ(Duplex(*plain).size(), 3u);
}

TEST(AddressProtocolStatistics, KeysByAddressAndProtocolAndNeedAProtocol) {
    Addresses addresses;
    CAddrInfo* x = addresses.New();
    CAddrInfo* y = addresses.New();
    Protocols p;
    Frame tcp(60), bare(60);
    Decode(tcp.info(), p, Layers::kUpToTransport);
    tcp.L3(x, y);
    bare.L3(x, y);
    CollectorPtr basic = Make("L3AL4BProtStat");
    CollectorPtr detailed = Make("L3AL4DProtStat");
    for (CStatCollectorBase* c : {basic.get(), detailed.get()}) {
        Feed(*c, bare);
        Feed(*c, tcp);
    }
    const auto b = Duplex(*basic);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0]->key1, x);
    EXPECT_EQ(b[0]->key2, &p.tcp);
    EXPECT_EQ(b[0]->Current(kPacketsSent), 1u);
    EXPECT_EQ(b[1]->key1, y);
    EXPECT_EQ(b[1]->Current(kPacketsReceived), 1u);
    EXPECT_EQ(Duplex(*detailed)[0]->key2, &p.tcpPort);

    CollectorPtr pairs = Make("L3toL3_L4DProtStat");
    Feed(*pairs, tcp);
    ASSERT_EQ(NonDuplex(*pairs).size(), 1u);
    EXPECT_EQ(NonDuplex(*pairs)[0]->key3, &p.tcpPort);
}

struct NoLinkProtocols : IF_LinkProtocolFinder {
    const omDecodeDataElem* FindLinkProtocol(const char*) override { return nullptr; }
};

TEST(InterfaceStatistics, OneEntryPerPacketSourceNamingItsAdapter) {
    Addresses addresses;
    CAddrInfo* mac = addresses.New();
    CLanDeviceInfo withMac, withoutMac;
    withMac.macAddressInfo = mac;
    NoLinkProtocols finder;
    CVirtualLanPacketSource a(&withMac, finder), b(&withoutMac, finder);
    CollectorPtr collector = Make("NICStat");
    Frame fa(100), fb(200), none(300);
    fa.info().source = &a;
    fb.info().source = &b;
    Feed(*collector, fa, 2);
    Feed(*collector, fb);
    Feed(*collector, none);
    const auto e = NonDuplex(*collector);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->key1, &a);
    EXPECT_EQ(e[0]->key2, mac);
    EXPECT_EQ(e[0]->Current(kBytes), 200u);
    EXPECT_EQ(e[1]->key1, &b);
    EXPECT_EQ(e[1]->key2, nullptr);
}

TEST(VlanStatistics, CountTaggedFramesPerVlanOrGroup) {
    Addresses addresses;
    CAddrGroupInfo* group = addresses.NewGroup();
    CAddrInfo* v10 = addresses.New();
    CAddrInfo* v20 = addresses.New();
    v10->SetGroup(group);
    v20->SetGroup(group);
    Protocols p;
    Frame f10(10), f20(20), untagged(30);
    f10.info().vlan = v10;
    f20.info().vlan = v20;
    Decode(f20.info(), p, Layers::kNetworkIpv4);

    CollectorPtr perVlan = Make("VLANStat");
    CollectorPtr perGroup = Make("VLANGrpStat");
    CollectorPtr withProtocol = Make("VLanL3BProtStat");
    for (CStatCollectorBase* c : {perVlan.get(), perGroup.get(), withProtocol.get()}) {
        for (Frame* f : {&f10, &f20, &untagged}) Feed(*c, *f);
    }
    EXPECT_EQ(NonDuplex(*perVlan).size(), 2u);
    ASSERT_EQ(NonDuplex(*perGroup).size(), 1u);
    EXPECT_EQ(NonDuplex(*perGroup)[0]->Current(kBytes), 30u);
    const auto e = NonDuplex(*withProtocol);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->key1, v20);
    EXPECT_EQ(e[0]->key2, &p.ipShown);
}

TEST(Collectors, TellTheirOwnerAboutEveryNewEntryOnce) {
    Addresses addresses;
    CAddrInfo* x = addresses.New();
    CAddrInfo* y = addresses.New();
    CollectorPtr collector = Make("L2AddrStat");
    Frame xy(60), yx(60);
    xy.L2(x, y);
    yx.L2(y, x);
    Feed(*collector, xy);  // no owner yet: counted, nobody told
    RowRecorder owner;
    collector->SetOwner(&owner);
    Feed(*collector, yx, 3);
    EXPECT_TRUE(owner.offsets.empty());
    CAddrInfo* z = addresses.New();
    Frame xz(60);
    xz.L2(x, z);
    Feed(*collector, xz, 2);
    ASSERT_EQ(owner.offsets.size(), 1u);
    const auto& array = collector->EntryArray();
    EXPECT_EQ(owner.offsets[0], 2 * array.Stride());
    EXPECT_EQ(static_cast<const StatDuplexEntry*>(array.PayloadAt(owner.offsets[0]))->key1, z);
    collector->SetOwner(nullptr);
}

TEST(Collectors, SkipAPacketWithoutDecodeRecord) {
    CollectorPtr collector = Make("HighBaseProtStat");
    Frame frame(60);
    CPacketDecodeInfo* info = frame.packet()->decodeInfo;
    frame.packet()->decodeInfo = nullptr;
    Feed(*collector, frame);
    frame.packet()->decodeInfo = info;
    EXPECT_EQ(collector->EntryArray().GetCount(), 0u);
}

TEST(Collectors, ViewsReadEntriesWhileCaptureAddsThem) {
    Addresses addresses;
    std::vector<CAddrInfo*> infos;
    for (int i = 0; i < 3001; ++i) infos.push_back(addresses.New());
    CollectorPtr collector = Make("L3toL3Stat");
    const omValArrayBase& array = collector->EntryArray();
    std::atomic<bool> done{false};
    std::atomic<int> incomplete{0};
    std::thread view([&] {
        while (!done.load(std::memory_order_acquire)) {
            const uint32_t n = array.GetCount();
            for (uint32_t i = 0; i < n; ++i) {
                const auto* e =
                    static_cast<const StatNonDuplexEntry*>(array.PayloadAt(i * array.Stride()));
                if (!e || !e->key1 || !e->key2) incomplete.fetch_add(1);
                if (e) (void)e->Window(kPackets);
            }
        }
    });
    Frame frame(60);
    for (int i = 0; i < 3000; ++i) {
        frame.L3(infos[i], infos[i + 1]);
        Feed(*collector, frame);
        if (i % 100 == 0) collector->Tick();
    }
    done.store(true, std::memory_order_release);
    view.join();
    EXPECT_EQ(incomplete.load(), 0);
    EXPECT_EQ(array.GetCount(), 3000u);
}

}  // namespace
