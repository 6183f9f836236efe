#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stat_test_support.h"
#include "stats/dir_stat_data.h"

namespace {

using namespace stat_test;

TEST(StatCounters, OneBusyIntervalStaysInTheWindowForFourTicks) {
    Addresses addresses;
    CAddrInfo* a = addresses.New();
    CAddrInfo* b = addresses.New();
    CollectorPtr collector = Make("L2AddrStat");
    auto& family = static_cast<CAddrStatCollector&>(*collector);
    Frame frame(100);
    frame.L2(a, b);
    Feed(*collector, frame, 1000);

    const StatDuplexEntry* e = Duplex(*collector)[0];
    EXPECT_EQ(e->Current(kPacketsSent), 1000u);
    EXPECT_EQ(e->Total(kPacketsSent), 0u);
    std::vector<int> slots;
    for (int tick = 1; tick <= 6; ++tick) {
        slots.push_back(family.RingSlot());
        collector->Tick();
        SCOPED_TRACE(tick);
        EXPECT_EQ(e->Window(kPacketsSent), tick <= 4 ? 1000u : 0u);
        EXPECT_EQ(e->Window(kBytesSent), tick <= 4 ? 100000u : 0u);
        EXPECT_EQ(e->Peak(kPacketsSent), 1000u);
        EXPECT_EQ(e->Total(kPacketsSent), 1000u);
        EXPECT_EQ(e->Total(kBytesSent), 100000u);
        EXPECT_EQ(e->Current(kPacketsSent), 0u);
        EXPECT_EQ(e->Total(kPacketsReceived), 0u);
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

TEST(StatCounters, WindowIsTheSumOfTheLastFourIntervals) {
    StatNonDuplexEntry e;
    const uint32_t perInterval[] = {5, 1, 0, 7, 2, 0, 0, 0, 0};
    const uint64_t windows[] = {5, 6, 6, 13, 10, 9, 9, 2, 0};
    const uint64_t peaks[] = {5, 6, 6, 13, 13, 13, 13, 13, 13};
    uint64_t total = 0;
    for (int i = 0; i < 9; ++i) {
        for (uint32_t n = 0; n < perInterval[i]; ++n) e.Count(10);
        total += perInterval[i];
        e.RotateInterval(i % 4);
        SCOPED_TRACE(i);
        EXPECT_EQ(e.Window(kPackets), windows[i]);
        EXPECT_EQ(e.Window(kBytes), windows[i] * 10);
        EXPECT_EQ(e.Peak(kPackets), peaks[i]);
        EXPECT_EQ(e.Total(kPackets), total);
    }
}

TEST(StatCounters, WindowsDoNotWrapAtFourGigabytes) {
    StatDuplexEntry e;
    for (int i = 0; i < 3; ++i) e.CountReceived(0xFFFFFFFFu);
    e.RotateInterval(0);
    EXPECT_EQ(e.Window(kBytesReceived), 3ull * 0xFFFFFFFFu);
    EXPECT_EQ(e.Peak(kBytesReceived), 3ull * 0xFFFFFFFFu);
    EXPECT_EQ(e.Total(kBytesReceived), 3ull * 0xFFFFFFFFu);
    EXPECT_EQ(e.Window(kBytesSent), 0u);
}

TEST(StatCounters, TotalsSumEveryEntryWithoutPeaks) {
    Addresses addresses;
    CAddrInfo* a = addresses.New();
    CAddrInfo* b = addresses.New();
    CollectorPtr collector = Make("L3toL3Stat");
    const auto& total = static_cast<const omDirNonDuplexStatData&>(collector->TotalRecord());
    collector->UpdateTotals();
    EXPECT_EQ(total.Total(kPackets), 0u);
    EXPECT_EQ(total.Window(kBytes), 0u);

    Frame ab(60), ba(100);
    ab.L3(a, b);
    ba.L3(b, a);
    Feed(*collector, ab, 3);
    Feed(*collector, ba, 2);
    collector->Tick();
    Feed(*collector, ab, 1);
    collector->Tick();
    collector->UpdateTotals();
    EXPECT_EQ(total.Total(kPackets), 6u);
    EXPECT_EQ(total.Total(kBytes), 4u * 60 + 2 * 100);
    EXPECT_EQ(total.Window(kPackets), 6u);
    EXPECT_EQ(total.Window(kBytes), 440u);
    EXPECT_EQ(total.Peak(kPackets), 0u);
    EXPECT_EQ(total.key1, nullptr);
    // Recomputing does not add up twice.
    collector->UpdateTotals();
    EXPECT_EQ(total.Total(kPackets), 6u);
}

// The collect function counts in batches; packets still waiting in one (here
// 23: one full batch and a part) belong to the interval they came in.
TEST(StatCounters, ClosingAtStopBringsTheLastIntervalIntoTheTotals) {
    Addresses addresses;
    CAddrInfo* a = addresses.New();
    CollectorPtr collector = Make("L2AddrStat");
    RowRecorder owner;
    collector->SetOwner(&owner);
    Frame frame(64);
    frame.L2(a, nullptr);
    for (int i = 0; i < 23; ++i) collector->GetCollectFunction()(collector.get(), frame.packet());
    collector->CloseFinalInterval();
    collector->UpdateTotals();
    const auto& total = static_cast<const omDirDuplexStatData&>(collector->TotalRecord());
    EXPECT_EQ(total.Total(kPacketsSent), 23u);
    EXPECT_EQ(total.Total(kBytesSent), 23u * 64);
    EXPECT_EQ(Duplex(*collector)[0]->Window(kPacketsSent), 23u);
    EXPECT_EQ(owner.offsets, (std::vector<uint32_t>{0}));
    collector->SetOwner(nullptr);
}

TEST(StatEntries, AreValuesThatAreNeverStored) {
    omValRef duplex(omDirDuplexStatData::CreateInstance());
    omValRef other(omDirDuplexStatData::CreateInstance());
    omValRef nonDuplex(omDirNonDuplexStatData::CreateInstance());
    ASSERT_TRUE(duplex && other && nonDuplex);
    EXPECT_STREQ(duplex->GetTypeName(), "DUPLEX_STAT");
    EXPECT_STREQ(nonDuplex->GetTypeName(), "NON_DUPLEX_STAT");
    static_cast<omDirDuplexStatData*>(duplex.Get())->CountSent(5);
    EXPECT_TRUE(duplex->Equals(*other));
    EXPECT_FALSE(duplex->Equals(*nonDuplex));
    EXPECT_EQ(duplex->Hash(), 0u);
    omValRef clone(duplex->Clone());
    EXPECT_TRUE(clone->IsOfType(&omDirDuplexStatData::CreateInstance));
    EXPECT_EQ(static_cast<omDirDuplexStatData*>(clone.Get())->Current(kPacketsSent), 0u);
}

}  // namespace
