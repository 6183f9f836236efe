/*
 * Checks the time-statistics reports from stored form to drawn chart. It covers the octet forms of
 * the chart settings and the image-save options, how those types register and are found in
 * settings directories, and the per-period history ring that ranks entities into chart series. It
 * also covers the sampler that turns clock ticks into finished periods, and the graph and page
 * built from a history. The history tests share a fixture that feeds hand-made frames through
 * fresh collectors under a manual clock, so period times and entity numbers are exact. Every read
 * of a history happens while its lock is held, and scoped guards release that lock before the next
 * AddPeriod.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "capture/replay_road.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/type_registry.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "platform/clock.h"
#include "shell/capture_engines.h"
#include "stats/reports/time_stat_chart.h"
#include "stats/reports/time_stat_data_source.h"
#include "stats/reports/time_stat_history.h"
#include "stats/reports/time_stat_info.h"
#include "stats/reports/time_stat_sampler.h"
#include "stats/reports/time_stat_sink.h"
#include "tests/shared_captures.h"
#include "tests/stats/stat_test_support.h"
#include "tests/stored_value_bytes.h"

namespace {

using namespace stored_value_test;
using namespace stat_test;

// ------------------------------------------------------------ stored forms

Bytes InfoBytes(const Bytes& fixed, const std::string& title, const std::string& module) {
    // Builds the stored form of a settings value: the fixed octets, then the title and the module,
    // each as a 0x04 octet, a one-octet length and its characters, all behind a 0x51 octet and a
    // one-octet content length. With "t" and "m" the content is 26 + 3 + 3 = 32 octets, and the
    // whole form is 34 octets. Because the lengths are single octets, the helper only fits strings
    // and content under 256 octets.
    Bytes content = fixed;
    for (const std::string* s : {&title, &module}) {
        content.push_back(0x04);
        content.push_back(static_cast<uint8_t>(s->size()));
        content.insert(content.end(), s->begin(), s->end());
    }
    Bytes bytes{0x51, static_cast<uint8_t>(content.size())};
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

// The 26 numbers of a new value: groups 10, legend 20, margins 10 and 13,
// flags 0x0C, type 3, column 54, 60 values, 5 s, maximum 12500 (0x30D4) low
// octet first.
const Bytes kNewInfoFixed{10, 20, 10, 13, 0, 0,    0,    0x0C, 0, 3, 0, 54, 0,
                          60, 0,  0,  0,  5, 0xD4, 0x30, 0,    0, 0, 0, 0,  0};

TEST(TimeStatInfo, NewValueStoresItsDefaults) {
    EXPECT_EQ(Encode(omTimeStatInfo()),
              InfoBytes(kNewInfoFixed, "Network Chart", "HighBaseProtStat"));
    // The page defaults use bottom margin 14, while a new value stores 13.
    EXPECT_EQ(omTimeStatInfo::PageDefaults().bottomMargin, 14);
}

TEST(TimeStatInfo, RoundTripKeepsEveryField) {
    omTimeStatInfo::Fields f;
    f.flags = 0x0B;
    f.chartType = kTimeStatDeepBars;
    f.valueColumn = 35;
    f.historyLength = 600;
    f.interval = 86400;
    f.maximumValue = 0x0102030405060708ull;
    f.title = "";
    f.module = "L2AddrStat";
    f.groups = 2;
    f.legendSize = 50;
    f.leftMargin = 1;
    f.bottomMargin = 45;
    // Every field is set away from its default, so a field that is lost or swapped shows up in the
    // reads below; the empty title checks a zero-length string.
    const Bytes stored = Encode(omTimeStatInfo(f));
    // The maximum value is the one number stored least significant octet first.
    const Bytes maximum(stored.begin() + 20, stored.begin() + 28);
    EXPECT_EQ(maximum, (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));

    omTimeStatInfo read;
    ASSERT_EQ(Decode(read, stored), kBerOk);
    const omTimeStatInfo::Fields& r = read.Get();
    EXPECT_EQ(r.flags, 0x0Bu);
    EXPECT_EQ(r.chartType, kTimeStatDeepBars);
    EXPECT_EQ(r.valueColumn, 35);
    EXPECT_EQ(r.historyLength, 600);
    EXPECT_EQ(r.interval, 86400u);
    EXPECT_EQ(r.maximumValue, 0x0102030405060708ull);
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.module, "L2AddrStat");
    EXPECT_EQ(r.groups, 2);
    EXPECT_EQ(r.legendSize, 50);
    EXPECT_EQ(r.leftMargin, 1);
    EXPECT_EQ(r.bottomMargin, 45);
    EXPECT_EQ(r.LegendPosition(), kTimeStatLegendRight);
    EXPECT_FALSE(r.AutoScale());
    EXPECT_TRUE(r.YGridLines());
}

TEST(TimeStatInfo, DamagedContentIsRefusedOrRepaired) {
    // Stored offset 2 is the first content octet, the group count.
    Bytes groups11 = InfoBytes(kNewInfoFixed, "t", "m");
    groups11[2] = 11;
    omTimeStatInfo read;
    ASSERT_EQ(Decode(read, groups11), kBerOk);
    EXPECT_EQ(read.Get().groups, 10) << "more than ten groups are read as ten";

    struct Case {
        const char* what;
        Bytes bytes;
        int error;
    };
    Bytes cut{0x51, 25};
    // The length octet says 25, and only 25 fixed octets follow.
    cut.insert(cut.end(), kNewInfoFixed.begin(), kNewInfoFixed.end() - 1);
    Bytes noStrings{0x51, 26};
    noStrings.insert(noStrings.end(), kNewInfoFixed.begin(), kNewInfoFixed.end());
    Bytes trailing = InfoBytes(kNewInfoFixed, "t", "m");
    trailing.push_back(0);
    // Raising the length octet makes the extra zero part of the content, so the case tests octets
    // left over after the module rather than data past the end.
    ++trailing[1];
    Bytes overlong = InfoBytes(kNewInfoFixed, "t", "m");
    // Offset 29 is the title's length octet: two leading octets, 26 fixed ones, then the title's
    // 0x04 at offset 28; 64 octets cannot fit in the 32-octet content.
    overlong[1 + 26 + 2] = 0x40;  // the title's length runs past the value
    const Case cases[] = {
        {"25 octets", cut, kBerBadStructure},
        {"no strings", noStrings, kBerBadStructure},
        {"octets after the module", trailing, kBerBadStructure},
        {"a title longer than the value", overlong, kBerShortContents},
    };
    for (const Case& c : cases) {
        // Each case decodes into a fresh value, so the default title after a failure shows that a
        // refused decode leaves the value unchanged.
        omTimeStatInfo value;
        EXPECT_NE(Decode(value, c.bytes), kBerOk) << c.what;
        EXPECT_EQ(value.Get().title, "Network Chart") << c.what << ": a refused value is kept";
    }
    omTimeStatInfo shortValue;
    // Only the cut case is checked for its exact error; the loop only requires some error.
    EXPECT_EQ(Decode(shortValue, cut), kBerBadStructure) << "fewer than 26 octets: error 9";
}

TEST(TimeStatInfo, WorkingValuesStayInTheirRanges) {
    // The raw fields keep whatever they are given, and the accessor functions clamp them: history
    // length to 1..600, interval to 1..86400, and zero groups up to 2.
    omTimeStatInfo::Fields f;
    f.historyLength = 0;
    f.interval = 0;
    f.groups = 0;
    EXPECT_EQ(f.HistoryLength(), 1);
    EXPECT_EQ(f.Interval(), 1);
    EXPECT_EQ(f.Groups(), 2);
    f.historyLength = 60000;
    f.interval = 0xFFFFFFFF;
    EXPECT_EQ(f.HistoryLength(), 600);
    EXPECT_EQ(f.Interval(), 86400);
}

TEST(TimeStatSaveOptions, TwelveOctetsExactly) {
    // The content is twelve octets; the last three pairs, high octet first, are width 0x0320 =
    // 800, height 0x0258 = 600 and resolution 96.
    const Bytes defaults{0x57, 12, 0, 0, 0, 0, 0, 0, 0x03, 0x20, 0x02, 0x58, 0, 96};
    EXPECT_EQ(Encode(omTimeStatDocSaveOptions()), defaults);

    omTimeStatDocSaveOptions read;
    // Image type 3 is in the first pair, then width 0x0FA0 = 4000, height 100 and resolution
    // 0x04B0 = 1200.
    ASSERT_EQ(Decode(read, {0x57, 12, 0, 3, 0, 0, 0, 0, 0x0F, 0xA0, 0, 100, 0x04, 0xB0}), kBerOk);
    EXPECT_EQ(read.Get().imageType, kTimeStatBmp24);
    EXPECT_EQ(read.Get().width, 4000);
    EXPECT_EQ(read.Get().height, 100);
    EXPECT_EQ(read.Get().resolution, 1200);

    // Content one octet short and one octet over are both refused, and the default width of 800
    // stays.
    for (const Bytes& bad : {Bytes{0x57, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                             Bytes{0x57, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        omTimeStatDocSaveOptions value;
        EXPECT_EQ(Decode(value, bad), kBerBadStructure);
        EXPECT_EQ(value.Get().width, 800);
    }
    // Each raw field lies outside its range, and the accessors pull it back to a limit: type 9 to
    // kTimeStatPng8, width 5 up to 100, height 9000 down to 4000, resolution 0 up to 50.
    omTimeStatDocSaveOptions::Fields odd{9, 0, 5, 9000, 0};
    EXPECT_EQ(odd.ImageType(), kTimeStatPng8);
    EXPECT_EQ(odd.Width(), 100);
    EXPECT_EQ(odd.Height(), 4000);
    EXPECT_EQ(odd.Resolution(), 50);
}

TEST(TimeStatInfo, TypesRegisterUnderTheirIdentifiers) {
    // Instances are created after Build, so each one reports the identifier the registry assigned
    // to its type.
    omTypeRegistry registry;
    RegisterTimeStatValueTypes(registry);
    ASSERT_TRUE(registry.Build());
    struct Case {
        // Release is the deleter, so every instance is released when the test ends, after the
        // registry has been cleared.
        std::unique_ptr<omValBaseData, void (*)(omValBaseData*)> value;
        const char* id;
    };
    auto release = [](omValBaseData* v) { v->Release(); };
    const Case cases[] = {
        {{omHistoryDataHead::CreateInstance(), release}, "1.3.6.1.4.1.32473.2.2.35"},
        {{omHistoryDataArray::CreateInstance(), release}, "1.3.6.1.4.1.32473.2.2.36"},
        {{omTimeStatInfo::CreateInstance(), release}, "1.3.6.1.4.1.32473.2.2.37"},
        {{omTimeStatDocSaveOptions::CreateInstance(), release}, "1.3.6.1.4.1.32473.2.2.42"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.value->GetTypeId(), nullptr) << c.id;
        EXPECT_EQ(c.value->GetTypeId()->ToDotted(), c.id);
    }
    registry.Clear();
}

TEST(TimeStatInfo, SettingsSectionsHoldTheValues) {
    // An empty directory holds no settings section, so Find returns false.
    omDir settings;
    omTimeStatInfo::Fields found;
    EXPECT_FALSE(FindTimeStatInfo(settings, &found));
    omTimeStatInfo::Fields f;
    f.module = "L2AddrStat";
    ASSERT_TRUE(StoreTimeStatInfo(settings, f));
    ASSERT_TRUE(FindTimeStatInfo(settings, &found));
    EXPECT_EQ(found.module, "L2AddrStat");

    omDir app;
    // With no stored section, the save options come back as their defaults, width 800.
    EXPECT_EQ(FindTimeStatSaveOptions(app).width, 800);
    ASSERT_TRUE(StoreTimeStatSaveOptions(app, {kTimeStatVector, 0, 1024, 768, 150}));
    EXPECT_EQ(FindTimeStatSaveOptions(app).imageType, kTimeStatVector);
    EXPECT_EQ(FindTimeStatSaveOptions(app).height, 768);
}

// ------------------------------------------------------------ history

// Periods of "L2toL2Stat" (one entry per source and destination) counted in
// packets: entity i is the source addresses()[i] sending to one destination.
class HistoryTest : public testing::Test {
  protected:
    // The packet-count column of the L2toL2Stat rows, matching the frame counts that Period feeds
    // in.
    static constexpr uint16_t kPacketsColumn = 11;

    omTimeStatInfo::Fields Settings(int length = 6, int groups = 4) {
        omTimeStatInfo::Fields f;
        f.module = "L2toL2Stat";
        f.valueColumn = kPacketsColumn;
        f.historyLength = static_cast<uint16_t>(length);
        f.groups = static_cast<uint8_t>(groups);
        return f;
    }

    // Sources are created on first use and then kept, so entity i names the same address in every
    // period and in KeyOf.
    IF_AddressInfo* Source(size_t i) {
        while (sources_.size() <= i) sources_.push_back(addresses_.New());
        return sources_[i];
    }
    // The key of one source-destination row, in the form HistoryDataHead::key is compared against;
    // the third place stays null.
    std::array<const void*, 3> KeyOf(size_t i) { return {Source(i), destination_, nullptr}; }

    // A finished period: entity i sent packets[i] frames.
    CStatCollectorBase* Period(const std::vector<int>& packets, size_t firstEntity = 0) {
        // Each period gets a new collector; an entity with zero packets gets no frame, so it has
        // no row in that period.
        CStatCollectorBase* collector = CreateStatCollector("L2toL2Stat");
        for (size_t i = 0; i < packets.size(); ++i) {
            if (packets[i] == 0) continue;
            Frame frame;
            frame.L2(Source(firstEntity + i), destination_);
            Feed(*collector, frame, packets[i]);
        }
        return collector;
    }

    // The shown series' entities by slot, as entity numbers (-1: unknown).
    std::vector<int> ShownEntities(const TimeStatHistory& h) {
        std::vector<int> shown;
        // Slots run from 0 to SelectedCount − 1; an empty slot or a key matching no source gives
        // −1.
        for (int s = 0; s < h.SelectedCount(); ++s) {
            const HistoryDataHead* head = h.SlotEntity(s);
            int found = -1;
            for (size_t i = 0; head && i < sources_.size(); ++i) {
                if (head->key == KeyOf(i)) found = static_cast<int>(i);
            }
            shown.push_back(found);
        }
        return shown;
    }

    // The clock starts at 1'700'000'000 seconds, given in nanoseconds, so LastPeriodTime reads
    // whole seconds from that base.
    platform::ManualClock clock_{0, 1'700'000'000'000'000'000};
    // Declared after clock_, so it is constructed after the clock and destroyed before it.
    platform::ScopedClockSource useClock_{clock_};
    Addresses addresses_;
    std::vector<IF_AddressInfo*> sources_;
    // Declaration order initialises this after addresses_, which the call to New needs.
    IF_AddressInfo* destination_ = addresses_.New();
};

TEST_F(HistoryTest, APeriodKeepsTheTopEighteenRowsAndTheTotal) {
    TimeStatHistory h(Settings(6, 10));
    ASSERT_TRUE(h.IsReady());
    // A new history's last period time is the clock's current second.
    EXPECT_EQ(h.LastPeriodTime(), 1'700'000'000);
    std::vector<int> packets;
    int total = 0;
    // Thirty entities count 100 down to 71, for a total of 30 × 171 / 2 = 2565.
    for (int i = 0; i < 30; ++i) {
        packets.push_back(100 - i);
        total += 100 - i;
    }
    // The period ends five seconds on, so its time is 1'700'000'005.
    clock_.Advance(5'000'000'000);
    h.AddPeriod(Period(packets));

    std::lock_guard guard(h.Lock());
    // Only the 18 largest rows are tracked: entities 0 to 17, with 100 down to 83.
    EXPECT_EQ(h.TrackedCount(), 18u);
    EXPECT_DOUBLE_EQ(h.Totals()[0], total);
    // The top nine are 100 to 92, summing 864, so Other holds 2565 − 864 = 1701, the largest
    // single value.
    EXPECT_DOUBLE_EQ(h.LargestTotal(), total);
    // "Other" (the rows beyond the nine shown) is the largest single value.
    EXPECT_DOUBLE_EQ(h.LargestSingle(), total - (100 + 92) * 9 / 2);
    ASSERT_NE(h.Find(KeyOf(17)), nullptr);
    EXPECT_DOUBLE_EQ(h.Find(KeyOf(17))->values[0], 83);
    EXPECT_EQ(h.Find(KeyOf(17))->lastPeriod, 1u);
    // Entity 18, with 82 packets, is the first row left out.
    EXPECT_EQ(h.Find(KeyOf(18)), nullptr);
    // Groups 10: nine entities, then "Other" with the rest of the total.
    EXPECT_EQ(h.SelectedCount(), 9);
    EXPECT_EQ(h.SeriesCount(), 10);
    EXPECT_EQ(ShownEntities(h), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(h.SeriesLabel(9), "Other");
    double shown = 0;
    // Other is the period total minus the shown series, so it also counts the rows that are not
    // tracked.
    for (int s = 0; s < 9; ++s) shown += h.SeriesValues(s)[0];
    EXPECT_DOUBLE_EQ(h.SeriesValues(9)[0], total - shown);
    // After one period the ring position is 1, and the period number, which starts at 1, is 2.
    EXPECT_EQ(h.Position(), 1);
    EXPECT_EQ(h.Period(), 2u);
    EXPECT_EQ(h.LastPeriodTime(), 1'700'000'005);
}

TEST_F(HistoryTest, AnEmptyPeriodZeroesItsPositionAndSumsDropOut) {
    // Length 2, so the third period lands back on position 0.
    TimeStatHistory h(Settings(2, 4));
    h.AddPeriod(Period({5, 3}));
    // An empty period still takes a position and writes zeros into it.
    h.AddPeriod(Period({}));
    {
        std::lock_guard guard(h.Lock());
        EXPECT_DOUBLE_EQ(h.Totals()[1], 0);
        EXPECT_EQ(h.SelectedCount(), 2) << "sums are still above 0";
        EXPECT_DOUBLE_EQ(h.SeriesValues(0)[1], 0);
        EXPECT_DOUBLE_EQ(h.SeriesValues(2)[1], 0);
    }
    // Saved so the check below can show that the series change after the wrap raises the counter.
    const uint32_t changes = h.ChangeCounter();
    // The ring wraps onto the first period: the sums fall to 0.
    h.AddPeriod(Period({}));
    std::lock_guard guard(h.Lock());
    // Three periods in a ring of two leave the position at 3 mod 2 = 1.
    EXPECT_EQ(h.Position(), 1);
    // Both entities' sums fall to 0 once their only nonzero period is overwritten, so no entity is
    // selected and only Other remains.
    EXPECT_EQ(h.SelectedCount(), 0);
    EXPECT_EQ(h.SeriesCount(), 1);
    EXPECT_DOUBLE_EQ(h.Find(KeyOf(0))->sum, 0);
    EXPECT_DOUBLE_EQ(h.SeriesValues(0)[0], 0) << "only \"Other\" is left, and it is empty";
    EXPECT_GT(h.ChangeCounter(), changes);
}

TEST_F(HistoryTest, SlotsStayWhileTheTopListHoldsAndStylesComeBackFromThePool) {
    TimeStatHistory h(Settings(3, 3));  // two entity series
    // Sums 10, 8 and 1: entities 0 and 1 take slots 0 and 1 with styles 0 and 1, and entity 2's 1
    // goes to Other.
    h.AddPeriod(Period({10, 8, 1}));
    int32_t firstStyle;
    {
        std::lock_guard guard(h.Lock());
        EXPECT_EQ(ShownEntities(h), (std::vector<int>{0, 1}));
        EXPECT_EQ(h.SeriesStyle(0), 0);
        EXPECT_EQ(h.SeriesStyle(1), 1);
        firstStyle = h.SeriesStyle(0);
        EXPECT_DOUBLE_EQ(h.SeriesValues(2)[0], 1);
    }
    // Entity 1 overtakes entity 0: both keep their slots and the legend stays.
    const uint32_t changes = h.ChangeCounter();
    // The sums become 10 and 13: the order inside the top two changes but the members do not, so
    // the change counter stays the same.
    h.AddPeriod(Period({0, 5, 0}));
    {
        std::lock_guard guard(h.Lock());
        EXPECT_EQ(ShownEntities(h), (std::vector<int>{0, 1}));
        EXPECT_EQ(h.ChangeCounter(), changes);
    }
    // Entity 2 pushes entity 0 out; entity 0 gives its style back.
    h.AddPeriod(Period({0, 0, 40}));
    {
        // The sums are 10, 13 and 41: entity 2 takes the slot entity 0 left and gets style 2, not
        // the style 0 just given back.
        std::lock_guard guard(h.Lock());
        EXPECT_EQ(ShownEntities(h), (std::vector<int>{2, 1}));
        EXPECT_EQ(h.SeriesStyle(0), 2) << "the pool's first free style";
        EXPECT_GT(h.ChangeCounter(), changes);
    }
    // The ring wraps over entity 0's and 1's periods; entity 0 comes back
    // with another colour than it had.
    h.AddPeriod(Period({60, 0, 0}));
    // Position 0 is overwritten and the sums become 60, 5 and 40, so entities 0 and 2 are the ones
    // shown.
    std::lock_guard guard(h.Lock());
    EXPECT_EQ(h.SelectedCount(), 2);
    const HistoryDataHead* back = h.Find(KeyOf(0));
    ASSERT_NE(back, nullptr);
    EXPECT_GE(back->slot, 0);
    // Entity 0 comes back with a new style, not the style 0 it first held.
    EXPECT_NE(back->style, firstStyle);
}

TEST_F(HistoryTest, HistoryOfOneIsOverwrittenEveryPeriod) {
    // With a history of one, every period lands on position 0.
    TimeStatHistory h(Settings(1, 2));
    h.AddPeriod(Period({7}));
    h.AddPeriod(Period({0, 4}));
    std::lock_guard guard(h.Lock());
    EXPECT_EQ(h.Length(), 1);
    EXPECT_EQ(h.Position(), 0);
    EXPECT_DOUBLE_EQ(h.Totals()[0], 4);
    // Entity 0's 7 was overwritten, so its sum is 0 and entity 1 alone is shown.
    EXPECT_DOUBLE_EQ(h.Find(KeyOf(0))->sum, 0);
    EXPECT_EQ(ShownEntities(h), (std::vector<int>{1}));
    EXPECT_DOUBLE_EQ(h.LargestTotal(), 7) << "the largest total never decreases";
}

TEST_F(HistoryTest, MoreThanFiveHundredEntitiesCompactToTheFiftyLargest) {
    // Four groups give three entity series.
    TimeStatHistory h(Settings(60, 4));
    // 28 periods of 18 new entities each, entity i counting i + 1 packets:
    // 486 tracked after 27 periods, 504 after the 28th.
    for (size_t period = 0; period < 28; ++period) {
        std::vector<int> packets;
        // Entity numbers continue from period to period, so entity k counts k + 1 packets and its
        // sum is k + 1.
        for (size_t i = 0; i < 18; ++i) packets.push_back(static_cast<int>(period * 18 + i + 1));
        h.AddPeriod(Period(packets, period * 18));
        std::lock_guard guard(h.Lock());
        // After 27 periods, 27 × 18 = 486 rows are tracked, still under the limit.
        if (period == 26) {
            EXPECT_EQ(h.TrackedCount(), 486u);
        }
    }
    {
        std::lock_guard guard(h.Lock());
        // The 28th period brings the count to 504, over five hundred, and only the fifty largest
        // sums remain: entities 454 to 503.
        EXPECT_EQ(h.TrackedCount(), 50u);
        // The largest sums stay, with their values and their series.
        ASSERT_NE(h.Find(KeyOf(454)), nullptr);
        // Entity 454 = 25 × 18 + 4 was fed in period index 25 with 455 packets.
        EXPECT_DOUBLE_EQ(h.Find(KeyOf(454))->values[25], 455);  // period 26
        EXPECT_DOUBLE_EQ(h.Find(KeyOf(503))->sum, 504);
        EXPECT_EQ(h.Find(KeyOf(453)), nullptr);
        EXPECT_EQ(h.Find(KeyOf(0)), nullptr);
        // The three series are the three largest sums.
        EXPECT_EQ(ShownEntities(h), (std::vector<int>{503, 502, 501}));
    }
    // The compacted array goes on taking periods.
    h.AddPeriod(Period({1000}, 700));
    std::lock_guard guard(h.Lock());
    EXPECT_EQ(h.TrackedCount(), 51u);
    EXPECT_EQ(ShownEntities(h), (std::vector<int>{503, 502, 700})) << "kept slots stay";
}

// ------------------------------------------------------------ sampling

// Counts the replay into the sink as the dispatch does: the sink hands each
// packet to the collector it has at that moment.
class SinkForwarder : public CPacketNotificationSink {
  public:
    explicit SinkForwarder(CStatSink& sink) : sink_(sink) {}
    void OnPacket(CPacket* packet) override { sink_.OnPacket(packet); }

  private:
    // Held by reference, so the sink must outlive the forwarder.
    CStatSink& sink_;
};

TEST(TimeStatSampler, PeriodsEndEveryTwoTicksPerSecondAndStopAddsThePartOne) {
    CTimeStatSink sink;
    omDir settings;
    omTimeStatInfo::Fields f;
    f.module = "L2toL2Stat";
    // An interval of 5 seconds at two ticks per second gives 10 ticks per period.
    f.interval = 5;
    ASSERT_TRUE(StoreTimeStatInfo(settings, f));
    TimeStatSampler sampler;
    sampler.SetSink(&sink);
    ASSERT_TRUE(sampler.LoadSettings(settings));
    sampler.Start();
    EXPECT_EQ(sampler.TicksPerPeriod(), 10);
    ASSERT_NE(sink.Collector(), nullptr);
    EXPECT_EQ(sink.Owner(), sink.Collector());

    int ended = 0;
    // Ticks 10 and 20 end periods, which leaves 5 ticks of a third period.
    for (int tick = 1; tick <= 25; ++tick) {
        if (sampler.Tick()) {
            ++ended;
            EXPECT_EQ(tick % 10, 0) << tick;
        }
    }
    EXPECT_EQ(ended, 2);
    // Stop(false) also ends the partial period and takes the collector back out of the sink.
    sampler.Stop(false);
    EXPECT_EQ(sink.Collector(), nullptr);
    EXPECT_EQ(sink.Owner(), nullptr);
    std::lock_guard guard(sampler.History()->Lock());
    // Period numbers start at 1, so three ended periods make it 4.
    EXPECT_EQ(sampler.History()->Period(), 4u) << "two full periods and the part one";
}

TEST(TimeStatSampler, WithoutSettingsNothingCollectsAndClosingDropsThePeriod) {
    CTimeStatSink sink;
    TimeStatSampler bare;
    bare.SetSink(&sink);
    // An empty directory holds no settings, so Start installs no collector and no tick ends a
    // period.
    EXPECT_FALSE(bare.LoadSettings(omDir()));
    bare.Start();
    EXPECT_EQ(sink.Collector(), nullptr);
    EXPECT_FALSE(bare.Tick());

    omDir settings;
    // Default fields are enough for LoadSettings to succeed.
    ASSERT_TRUE(StoreTimeStatInfo(settings, {}));
    TimeStatSampler closing;
    closing.SetSink(&sink);
    ASSERT_TRUE(closing.LoadSettings(settings));
    closing.Start();
    // Stop(true) drops the running period, so the period number stays at its starting 1.
    closing.Stop(true);
    EXPECT_EQ(sink.Collector(), nullptr);
    std::lock_guard guard(closing.History()->Lock());
    EXPECT_EQ(closing.History()->Period(), 1u);
}

TEST(TimeStatSampler, ReplayedCapturesAddTheirTotalsPeriodByPeriod) {
    // The test fails, rather than being skipped, when the shared captures are absent.
    ASSERT_TRUE(SharedCapturesPresent());
    platform::ManualClock clock(0, 1'700'000'000'000'000'000);
    platform::ScopedClockSource useClock(clock);
    CaptureEngines engines;
    CTimeStatSink sink;
    omDir settings;
    omTimeStatInfo::Fields f;
    f.valueColumn = 53;  // "Bytes" of "HighBaseProtStat"
    // A one-second interval means two ticks per period.
    f.interval = 1;
    ASSERT_TRUE(StoreTimeStatInfo(settings, f));
    TimeStatSampler sampler;
    sampler.SetSink(&sink);
    ASSERT_TRUE(sampler.LoadSettings(settings));
    sampler.Start();

    SinkForwarder forwarder(sink);
    // The engines hand each replayed packet to the forwarder, which passes it on to whatever
    // collector the sink holds at that moment.
    ASSERT_TRUE(engines.Collect(forwarder));
    ReplayRoad road = engines.Road();
    std::vector<double> bytesPerPeriod;
    for (const char* name : {"bgp-4byte-asn.pcap", "pim-packet-assortment.pcap"}) {
        std::string error;
        auto file = platform::ReplayFile::Load(SharedCapture(name), &error);
        ASSERT_TRUE(file) << error;
        double bytes = 0;
        // A period's expected total is the sum of the frame lengths of the one capture replayed
        // during it.
        for (size_t i = 0; i < file->FrameCount(); ++i) bytes += file->FrameAt(i).length;
        bytesPerPeriod.push_back(bytes);
        auto adapter = platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
        ASSERT_TRUE(adapter) << error;
        double seconds = 0;
        ASSERT_TRUE(road.Run(std::move(adapter), forwarder, &seconds, &error)) << error;
        // Advancing one second before the ticks gives each period its own whole-second time; only
        // the second tick ends the period.
        clock.Advance(1'000'000'000);
        EXPECT_FALSE(sampler.Tick());
        EXPECT_TRUE(sampler.Tick()) << name;
    }
    // A period without packets.
    clock.Advance(1'000'000'000);
    // A third period passes with no packets; Stop then adds a fourth empty one, so the period
    // number reaches 5.
    sampler.Tick();
    sampler.Tick();
    sampler.Stop(false);

    TimeStatHistory& h = *sampler.History();
    std::lock_guard guard(h.Lock());
    EXPECT_EQ(h.Period(), 5u);
    EXPECT_DOUBLE_EQ(h.Totals()[0], bytesPerPeriod[0]);
    EXPECT_DOUBLE_EQ(h.Totals()[1], bytesPerPeriod[1]);
    EXPECT_DOUBLE_EQ(h.Totals()[2], 0);
    EXPECT_DOUBLE_EQ(h.Totals()[3], 0) << "the stop added an empty last period";
    // Three one-second advances past the start time of 1'700'000'000.
    EXPECT_EQ(h.LastPeriodTime(), 1'700'000'003);
    // Each period's rows are the protocols of that capture; their values add up
    // to no more than the period's total.
    ASSERT_GT(h.SelectedCount(), 0);
    // For the two capture periods, the series together, Other included, account for the whole
    // total.
    for (int p = 0; p < 2; ++p) {
        double rows = 0;
        for (int s = 0; s < h.SeriesCount(); ++s) rows += h.SeriesValues(s)[p];
        EXPECT_DOUBLE_EQ(rows, bytesPerPeriod[static_cast<size_t>(p)]) << p;
    }
    EXPECT_FALSE(h.SeriesLabel(0).empty());
}

}  // namespace

// ------------------------------------------------------------ chart

namespace chart_test {

TEST(TimeStatChart, XLabelsEveryFifthOfTheHistoryReadSecondsAgo) {
    struct Case {
        int n;
        int interval;
        std::vector<double> at;
        std::vector<std::string> texts;
    };
    // Labels fall at about every fifth of the n positions, each reading −(n − at) × interval. With
    // n = 60 and interval 5, position 12 reads −(60 − 12) × 5 = −240, and the last position reads
    // −0.
    const Case cases[] = {
        {60, 5, {0, 12, 24, 36, 48, 60}, {"-300", "-240", "-180", "-120", "-60", "-0"}},
        {7, 1, {0, 2, 4, 6}, {"-7", "-5", "-3", "-1"}},
        {11, 2, {0, 2, 4, 6, 8, 10}, {"-22", "-18", "-14", "-10", "-6", "-2"}},
        {4, 3, {0, 1, 2, 3, 4}, {"-12", "-9", "-6", "-3", "-0"}},
        {1, 60, {0, 1}, {"-60", "-0"}},
    };
    for (const Case& c : cases) {
        const std::vector<chart::AxisLabel> labels = TimeStatXLabels(c.n, c.interval);
        std::vector<double> at;
        std::vector<std::string> texts;
        for (const chart::AxisLabel& l : labels) {
            at.push_back(l.at);
            texts.push_back(l.text);
        }
        EXPECT_EQ(at, c.at) << c.n;
        EXPECT_EQ(texts, c.texts) << c.n;
    }
    // Even a history of 600 still gets six labels.
    EXPECT_EQ(TimeStatXLabels(600, 1).size(), 6u);
}

TEST(TimeStatChart, TitlesAndPlotAreaFollowTheSettings) {
    // Starts from the page defaults, which the legend and margin percentages below rely on.
    omTimeStatInfo::Fields f = omTimeStatInfo::PageDefaults();
    for (const auto& [interval, unit] : std::vector<std::pair<uint32_t, std::string>>{
             {1, "KB  /  s"}, {60, "KB  /  min"}, {3600, "KB  /  h"}, {5, "KB  /  5"}}) {
        // Intervals of 1, 60 and 3600 seconds get unit names, while 5 is shown as its number.
        f.interval = interval;
        EXPECT_EQ(TimeStatYTitle(f), unit);
    }
    // Legend 20 %, left 10 %, bottom 14 %.
    struct Case {
        uint32_t position;
        chart::PageRect area;
    };
    // The plot runs from left 0.10 to right 0.97 and from top 0.03 to bottom 1 − 0.14 = 0.86. The
    // 0.20 legend moves the edge on its own side: bottom to 0.66, left to 0.30, right to 0.77, top
    // to 0.20.
    const Case cases[] = {
        {kTimeStatLegendTop, {0.10, 0.20, 0.97, 0.86}},
        {kTimeStatLegendBottom, {0.10, 0.03, 0.97, 0.66}},
        {kTimeStatLegendLeft, {0.30, 0.03, 0.97, 0.86}},
        {kTimeStatLegendRight, {0.10, 0.03, 0.77, 0.86}},
    };
    for (const Case& c : cases) {
        // The whole flags word is set to the position, so no other flag bit stays on.
        f.flags = c.position;
        const chart::PageRect r = TimeStatPlotArea(f);
        EXPECT_NEAR(r.left, c.area.left, 1e-9) << c.position;
        EXPECT_NEAR(r.top, c.area.top, 1e-9) << c.position;
        EXPECT_NEAR(r.right, c.area.right, 1e-9) << c.position;
        EXPECT_NEAR(r.bottom, c.area.bottom, 1e-9) << c.position;
    }
    // An empty title gets no leading blank, while a title is followed by three blanks.
    EXPECT_EQ(TimeStatChartTitle("", 0).substr(0, 1) == " ", false) << "no blanks without a title";
    EXPECT_EQ(TimeStatChartTitle("Net", 0).substr(0, 6), "Net   ");
}

}  // namespace chart_test

TEST_F(HistoryTest, TheGraphShowsTheSeriesOldestFirstScaledByTheChartType) {
    omTimeStatInfo::Fields f = Settings(3, 3);
    f.chartType = kTimeStatLines;
    TimeStatHistory lines(f);
    // Two periods in a ring of three fill positions 0 and 1 and leave position 2 at zero.
    lines.AddPeriod(Period({10, 4}));
    lines.AddPeriod(Period({20, 1, 3}));
    std::lock_guard guard(lines.Lock());
    // Built while the lock is held, like every read of the history.
    const chart::Graph g = BuildTimeStatGraph(lines);
    EXPECT_EQ(g.plot, chart::PlotType::kLines);
    // The x axis spans 0 to the history length of 3.
    EXPECT_EQ(g.xAxis.minimum, 0);
    EXPECT_EQ(g.xAxis.maximum, 3);
    ASSERT_EQ(g.series.size(), 3u);
    // The ring's next position (2) is the oldest.
    EXPECT_EQ(g.series[0].values, (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(g.series[1].values, (std::vector<double>{0, 4, 1}));
    EXPECT_EQ(g.series[2].label, "Other");
    EXPECT_EQ(g.series[2].values, (std::vector<double>{0, 0, 3}));
    // Styles 0 and 1 map to red and green.
    EXPECT_EQ(g.series[0].colour, 0xFF0000u);
    EXPECT_EQ(g.series[2].colour, 0x808080u) << "\"Other\" has the default style";
    // The data source reads the same history; after MakeDataSet its change count matches the
    // history's counter and its update count is 2.
    omHistoryDataSource source(lines);
    EXPECT_EQ(source.GetSeriesStyle(1).GetRgb(), 0x00FF00u);
    chart::Graph again;
    source.MakeDataSet(again);
    EXPECT_EQ(source.ChangeCount(), lines.ChangeCounter());
    EXPECT_EQ(source.UpdateCount(), 2u);
    // Lines scale to the largest single value, stacked bars to the largest total.
    EXPECT_DOUBLE_EQ(TimeStatYMaximum(lines), 20);
    // The drawn axis reaches at least the data maximum.
    EXPECT_GE(g.yAxis.maximum, 20);

    f.chartType = kTimeStatStackedBars3D;
    TimeStatHistory bars(f);
    bars.AddPeriod(Period({10, 4}));
    bars.AddPeriod(Period({20, 1, 3}));
    std::lock_guard barsGuard(bars.Lock());
    // Stacked bars take the largest period total: 10 + 4 = 14, then 20 + 1 + 3 = 24.
    EXPECT_DOUBLE_EQ(TimeStatYMaximum(bars), 24);
    // A page 400 by 300 at resolution 96, holding one graph.
    const chart::Page page = BuildTimeStatPage(bars, 400, 300, 96);
    ASSERT_EQ(page.graphs.size(), 1u);
    EXPECT_TRUE(page.graphs[0].threeD);
    // The 3D chart's x axis starts at −0.2 rather than at 0.
    EXPECT_EQ(page.graphs[0].xAxis.minimum, -0.2);
    platform::RgbImage image;
    ASSERT_TRUE(page.Render(image));
    size_t red = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) red += image.At(x, y) == 0xFF0000 ? 1 : 0;
    }
    EXPECT_GT(red, 50u) << "the first series' bars are drawn in its colour";

    // Clearing auto scale makes the stored maximum the top of the axis, even when the history
    // holds no periods.
    f.flags &= ~kTimeStatAutoScale;
    f.maximumValue = 777;
    TimeStatHistory fixed(f);
    std::lock_guard fixedGuard(fixed.Lock());
    EXPECT_DOUBLE_EQ(TimeStatYMaximum(fixed), 777);
}
