#include "stats/stat_data_src.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "addressdb/address_info.h"
#include "decode/decode_data_elem.h"
#include "stat_data_src_support.h"
#include "stat_test_support.h"
#include "stats/stat_column_def.h"

namespace {

using namespace stat_test;

// Frames of given lengths from one address to another, then the interval closes.
void Send(CStatCollectorBase& c, IF_AddressInfo* from, IF_AddressInfo* to,
          std::initializer_list<uint32_t> lengths) {
    for (uint32_t length : lengths) {
        Frame f(length);
        f.L3(from, to);
        Feed(c, f);
    }
}

TEST(StatColumnTables, HaveTheirSizesUniqueIdsAndTheNamesOfTheirBlocks) {
    for (StatColumnTable table : {StatColumnTable::kDuplex, StatColumnTable::kNonDuplex}) {
        const auto columns = StatColumnsOf(table);
        std::set<uint32_t> ids;
        for (const StatColumnDef& def : columns) {
            EXPECT_TRUE(ids.insert(def.id).second) << def.name;
            EXPECT_EQ(def.nameLength, std::string(def.name).size());
            EXPECT_EQ(def.width, def.IsText() ? def.width : 100u);
        }
        // The ids are exactly 0 .. count - 1.
        EXPECT_EQ(*ids.rbegin() + 1, columns.size());
    }
    EXPECT_EQ(DuplexStatColumns().size(), 87u);
    EXPECT_EQ(NonDuplexStatColumns().size(), 33u);

    struct Case {
        StatColumnTable table;
        size_t position;
        uint32_t id;
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = {
        {StatColumnTable::kDuplex, 0, 0, "Address (User)", 0x464},
        {StatColumnTable::kDuplex, 8, 76, "Address B (Raw)", 0x4064},
        {StatColumnTable::kDuplex, 14, 78, "Protocol (short)", 0x40064},
        {StatColumnTable::kDuplex, 15, 38, "Total Packets", 0x1025b},
        {StatColumnTable::kDuplex, 22, 40, "Max. Total Packets/s", 0x219},
        {StatColumnTable::kDuplex, 32, 50, "Max. Total MBit/s", 0x219},
        {StatColumnTable::kDuplex, 38, 82, "MBit", 0x1104b},
        {StatColumnTable::kDuplex, 41, 59, "Bytes/s", 0x11009},
        {StatColumnTable::kDuplex, 52, 3, "Sent Bytes", 0x1024b},
        {StatColumnTable::kDuplex, 86, 34, "Max. Rec. MBit/s", 0x211},
        {StatColumnTable::kNonDuplex, 7, 30, "VLAN ID (Raw)", 0x80064},
        {StatColumnTable::kNonDuplex, 15, 11, "Packets", 0x1104b},
        {StatColumnTable::kNonDuplex, 32, 23, "Max. MBit/s", 0x1009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatColumnDef& def = StatColumnsOf(c.table)[c.position];
        EXPECT_EQ(def.id, c.id);
        EXPECT_STREQ(def.name, c.name);
        EXPECT_EQ(def.flags, c.flags);
    }
    EXPECT_EQ(NonDuplexStatColumns()[7].width, 80u);
}

TEST(StatDataSrc, UnknownColumnIdsShowTheTablesFirstColumn) {
    CDuplexStatDataSrc duplex;
    CNonDuplexStatDataSrc nonDuplex;
    EXPECT_STREQ(duplex.GetName(), "dsStatD");
    EXPECT_STREQ(nonDuplex.GetName(), "dsStatND");
    for (int32_t id : {-1, 87, 1000}) EXPECT_STREQ(duplex.GetColumnDef(id).name, "Address (User)");
    for (int32_t id : {-5, 33}) EXPECT_STREQ(nonDuplex.GetColumnDef(id).name, "Src Address (User)");
    EXPECT_STREQ(duplex.GetColumnDef(86).name, "Rec. MBit");
    EXPECT_STREQ(nonDuplex.GetColumnDef(32).name, "Protocol (short)");
}

// One connection A <-> B with known traffic, read through the data source
// after intervals close: totals, the two-second windows and the peaks.
class ConnectionColumns : public testing::Test {
  protected:
    NamedAddress a{"alpha", "ALPHA-SYS", "10.0.0.1", 0x0000FF};
    NamedAddress b{"beta", "BETA-SYS", "10.0.0.2", 0x00FF00};
    CollectorPtr collector = Make("L3betwL3Stat");
    SourcePtr source{CreateStatDataSource(*collector)};

    struct Expect {
        int32_t id;
        uint64_t value;
    };
    void Check(std::initializer_list<Expect> cases) {
        std::vector<int32_t> ids;
        for (const Expect& e : cases) ids.push_back(e.id);
        ASSERT_LE(ids.size(), 25u);
        ShowColumns(*source, ids);
        source->FillRows();
        ASSERT_EQ(source->GetNumRows(), 1);
        int col = 0;
        for (const Expect& e : cases) {
            const StatColumnDef& def = source->GetColumnDef(e.id);
            SCOPED_TRACE(def.name);
            CUGCell cell;
            ASSERT_EQ(source->GetCell(col++, 0, &cell), kUgSuccess);
            EXPECT_EQ(cell.GetDataType(),
                      def.Is64Bit() ? CUGCell::kTypeUInt64 : CUGCell::kTypeUInt32);
            EXPECT_EQ(def.Is64Bit() ? cell.GetUInt64() : cell.GetUInt32(), e.value);
        }
    }
};

TEST_F(ConnectionColumns, CountsWindowsAndPeaksAcrossIntervalCloses) {
    Send(*collector, &a, &b, {1000, 2000});
    Send(*collector, &b, &a, {2000});
    collector->Tick();
    // 3000 bytes sent and 2000 received.
    Check({{36, 4},     // Total KB
           {44, 19},    // Total KBit/s: 5000 bytes in the window, x 8 / 1024 / 2
           {39, 1},     // Total Packets/s: 3 in two seconds
           {13, 1500},  // Sent Bytes/s
           {25, 1000}});

    Send(*collector, &a, &b, {1024});
    collector->Tick();
    for (int i = 0; i < 3; ++i) collector->Tick();
    // The first interval has left the window; the peaks keep it.
    Check({
        {38, 4},     // Total Packets
        {35, 6024},  // Total Bytes
        {36, 5},     // Total KB
        {37, 0},     // Total MB
        {79, 47},    // Total KBit
        {39, 0},     // Total Packets/s: one packet in the window
        {40, 2},     // Max. Total Packets/s: peaks 3 + 1
        {41, 512},   // Total Bytes/s
        {46, 3012},  // Max. Total Bytes/s: peaks 4024 + 2000
        {42, 0},     // Total KB/s
        {47, 2},     // Max. Total KB/s
        {44, 4},     // Total KBit/s
        {49, 23},    // Max. Total KBit/s
        {56, 3},     // Packets (the sent counters)
        {53, 4024},  // Bytes
        {6, 3},      // Sent Packets
        {4, 3},      // Sent KB
        {12, 1},     // Max. Sent Packets/s
        {18, 2012},  // Max. Sent Bytes/s
        {10, 1},     // Rec. Packets
        {7, 2000},   // Rec. Bytes
        {85, 15},    // Rec. KBit
        {25, 0},     // Rec. Bytes/s
        {30, 1000},  // Max. Rec. Bytes/s
        {33, 7},     // Max. Rec. KBit/s
    });
}

TEST_F(ConnectionColumns, WindowsOfTwoKilobytesAreEightKbitPerSecond) {
    Send(*collector, &a, &b, {1024});
    Send(*collector, &b, &a, {1024});
    collector->Tick();
    Check({{44, 8}, {45, 0}, {16, 4}, {28, 4}, {14, 0}});
}

TEST_F(ConnectionColumns, TextColumnsShowTheirKeysNamesAndColours) {
    Send(*collector, &a, &b, {60});
    ShowColumns(*source, {71, 72, 73, 74, 75, 76, 0, 51});
    source->FillRows();
    const char* expected[] = {
        "alpha",    "ALPHA-SYS", "10.0.0.1", "beta", "BETA-SYS",
        "10.0.0.2", "",          ""};  // no key 1 address column or protocol in a connection
    const COLORREF colours[] = {0x0000FF, 0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00};
    for (int col = 0; col < 8; ++col) {
        SCOPED_TRACE(col);
        CUGCell cell;
        ASSERT_EQ(source->GetCell(col, 0, &cell), kUgSuccess);
        EXPECT_STREQ(cell.GetText(), expected[col]);
        if (col < 6) {
            EXPECT_EQ(cell.GetTextColor(), colours[col]);
        }
    }
    EXPECT_EQ(CellText(*source, 0, -1), "Address A (User)");
    EXPECT_EQ(source->GetRowLabel(0), "alpha <-> beta");
}

TEST_F(ConnectionColumns, TheTotalRowShowsTotalsButNoMaximaOrTexts) {
    NamedAddress c{"gamma", "", "10.0.0.3", 0};
    Send(*collector, &a, &b, {100, 200});
    Send(*collector, &a, &c, {400});
    collector->Tick();
    collector->UpdateTotals();
    ShowColumns(*source, {35, 38, 41, 46, 71});
    source->FillRows();
    ASSERT_EQ(source->GetNumRows(), 2);
    EXPECT_EQ(CellText(*source, 0, 2), "700");
    EXPECT_EQ(CellText(*source, 1, 2), "3");
    EXPECT_EQ(CellText(*source, 2, 2), "350");
    EXPECT_EQ(CellText(*source, 3, 2), "");
    EXPECT_EQ(CellText(*source, 4, 2), "");
    EXPECT_EQ(CellText(*source, 0, 3), "<na>");
    EXPECT_EQ(source->GetRowEntry(2), nullptr);
    EXPECT_EQ(source->GetRowLabel(2), "");
}

TEST(StatDataSrc, NonDuplexColumnsCountOneDirection) {
    NamedAddress a{"a", "", "1", 0}, b{"b", "", "2", 0};
    CollectorPtr collector = Make("L3toL3Stat");
    Send(*collector, &a, &b, {1500, 1500, 1000});
    collector->Tick();
    collector->Tick();
    Send(*collector, &a, &b, {6000});
    collector->Tick();
    SourcePtr source(CreateStatDataSource(*collector));
    ASSERT_STREQ(source->GetName(), "dsStatND");
    struct Case {
        int32_t id;
        const char* text;
    };
    const Case cases[] = {
        {0, "a"},  {3, "b"},   {11, "4"}, {6, "10000"}, {7, "9"},
        {9, "78"}, {12, "2"},  {13, "2"}, {14, "5000"}, {19, "5000"},
        {15, "4"}, {17, "39"}, {29, ""},  {24, ""},     {31, ""},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) ids.push_back(c.id);
    ShowColumns(*source, ids);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(source->GetColumnDef(cases[i].id).name);
        EXPECT_EQ(CellText(*source, static_cast<int>(i), 0), cases[i].text);
    }
    EXPECT_EQ(source->GetRowLabel(0), "a -> b");
}

TEST(StatDataSrc, RowLabelsJoinTheKeysAsTheTypeSays) {
    NamedAddress a{"a", "", "1", 0}, b{"b", "", "2", 0};
    omDecodeDataElem fragment{"IPv4 Fragment", "IPv4 Fragment"};
    struct Case {
        const char* key;
        const char* label;
    };
    const Case cases[] = {
        {"L3AddrStat", "a"},
        {"L3toL3Stat", "a -> b"},
        {"L3betwL3Stat", "a <-> b"},
        {"L3toL3_L3DProtStat", "a -> b - IPv4 Fragment"},
        {"L3betwL3_L3DProtStat", "a <-> b - IPv4 Fragment"},
        {"L3AL3DProtStat", "a - IPv4 Fragment"},
        {"L3DetlProtStat", "IPv4 Fragment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CollectorPtr collector = Make(c.key);
        ASSERT_TRUE(collector);
        Frame f(60);
        f.L3(&a, &b);
        f.info().network = &fragment;
        Feed(*collector, f);
        SourcePtr source(CreateStatDataSource(*collector));
        ASSERT_GE(source->GetNumRows(), 1);
        EXPECT_EQ(source->GetRowLabel(0), c.label);
    }
}

TEST(StatDataSrc, AddressCellsShowTheirAddressesMenu) {
    NamedAddress a{"a", "", "1", 0}, b{"b", "", "2", 0};
    CollectorPtr collector = Make("L3betwL3Stat");
    Send(*collector, &a, &b, {60});
    SourcePtr source(CreateStatDataSource(*collector));
    ShowColumns(*source, {56, 75, 71});
    EXPECT_FALSE(source->OnCellMenu(0, 0, {5, 6}));  // "Packets"
    EXPECT_TRUE(source->OnCellMenu(1, 0, {5, 6}));   // "Address B (Sys)"
    EXPECT_EQ(b.menus, 1);
    EXPECT_EQ(b.menuAt.x, 5);
    EXPECT_EQ(a.menus, 0);
    EXPECT_TRUE(source->OnCellMenu(2, 0, {0, 0}));
    EXPECT_EQ(a.menus, 1);
    EXPECT_FALSE(source->OnCellMenu(2, 1, {0, 0}));  // past the rows
    EXPECT_FALSE(source->OnCellMenu(3, 0, {0, 0}));  // past the columns
}

TEST(StatDataSrc, AddressColumnsOfAnotherTypeShowNothing) {
    // The protocol statistics' key 1 is a protocol descriptor, not an
    // address: a settings file that asks for an address column gets an empty
    // column and no menu.
    omDecodeDataElem ip{"IP", "Internet Protocol"};
    CollectorPtr collector = Make("L3DetlProtStat");
    Frame f(60);
    f.info().network = &ip;
    Feed(*collector, f);
    SourcePtr source(CreateStatDataSource(*collector));
    ShowColumns(*source, {0, 51, 52, 74});
    EXPECT_EQ(CellText(*source, 0, 0), "");
    EXPECT_EQ(CellText(*source, 1, 0), "Internet Protocol");
    EXPECT_EQ(CellText(*source, 2, 0), "IP");
    EXPECT_EQ(CellText(*source, 3, 0), "");
    EXPECT_FALSE(source->OnCellMenu(0, 0, {0, 0}));
    EXPECT_FALSE(source->OnCellMenu(3, 0, {0, 0}));
}

// Rows of addresses with known traffic, for the sort cases.
class Sorting : public testing::Test {
  protected:
    void SetUp() override {
        collector->SetOwner(&owner);
        ShowColumns(*source, {0, 3, 59});  // "Address (User)", "Sent Bytes", "Bytes/s"
    }
    void TearDown() override { collector->SetOwner(nullptr); }

    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (long r = 0; r < source->GetNumRows(); ++r) rows.push_back(CellText(*source, 0, r));
        return rows;
    }
    using Rows_ = std::vector<std::string>;

    NamedAddress beta{"beta", "", "1", 0}, alpha{"Alpha", "", "2", 0}, gamma{"gamma", "", "3", 0};
    NamedAddress sink{"sink", "", "4", 0};
    CollectorPtr collector = Make("L3AddrStat");
    SourcePtr source{NewStatDataSource(StatColumnTable::kDuplex)};
    RowsToSource owner{*source};
};

TEST_F(Sorting, WithoutSortRowsKeepTheOrderOfTheirEntries) {
    source->AttachCollector(collector.get());
    Send(*collector, &beta, &sink, {60});
    Send(*collector, &alpha, &sink, {60});
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"beta", "sink", "Alpha"}));
}

TEST_F(Sorting, FirstClicksFollowTheColumnAndASecondClickReverses) {
    Send(*collector, &beta, &sink, {100});
    Send(*collector, &alpha, &sink, {300});
    Send(*collector, &gamma, &sink, {200});
    collector->Tick();
    source->AttachCollector(collector.get());

    source->ToggleSort(0);  // text: ascending, case ignored
    EXPECT_EQ(source->SortDirection(), CStatDataSrc::kSortAscending);
    EXPECT_EQ(source->SortMode(), CStatDataSrc::kSortPending);
    source->Refresh();
    EXPECT_EQ(source->SortMode(), 0u);
    EXPECT_EQ(Rows(), (Rows_{"Alpha", "beta", "gamma", "sink"}));
    source->ToggleSort(0);
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"sink", "gamma", "beta", "Alpha"}));

    source->ToggleSort(1);  // "Sent Bytes": descending first
    EXPECT_EQ(source->SortDirection(), CStatDataSrc::kSortDescending);
    EXPECT_EQ(source->SortMode(), CStatDataSrc::kSortEveryRefresh);  // totals grow
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"Alpha", "gamma", "beta", "sink"}));
    source->ToggleSort(1);
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"sink", "beta", "gamma", "Alpha"}));
    EXPECT_EQ(source->CompareFunction(), source->GetColumnDef(3).compareAscending);

    CUGCell heading;
    source->SetSortArrowCellType(9);
    ASSERT_EQ(source->GetCell(1, -1, &heading), kUgSuccess);
    EXPECT_EQ(heading.GetCellType(), 9);
    EXPECT_EQ(heading.GetCellTypeEx(), CStatDataSrc::kSortAscending);
    EXPECT_STREQ(heading.GetText(), "Sent Bytes");
}

TEST_F(Sorting, ARateSortFollowsTheRatesAtEveryTick) {
    source->AttachCollector(collector.get());
    source->ToggleSort(2);  // "Bytes/s", descending
    EXPECT_EQ(source->SortMode(), CStatDataSrc::kSortEveryRefresh);
    Send(*collector, &beta, &sink, {100});
    Send(*collector, &alpha, &sink, {300});
    collector->Tick();
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"Alpha", "beta", "sink"}));
    for (int i = 0; i < 4; ++i) {
        Send(*collector, &beta, &sink, {1000});
        collector->Tick();
    }
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"beta", "Alpha", "sink"}));  // equal rates keep their order
    EXPECT_EQ(source->SortMode(), CStatDataSrc::kSortEveryRefresh);
}

TEST_F(Sorting, NewRowsFindTheirPlaceInATextSort) {
    Send(*collector, &gamma, &sink, {60});
    source->AttachCollector(collector.get());
    source->ToggleSort(0);
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"gamma", "sink"}));
    Send(*collector, &alpha, &beta, {60});
    EXPECT_EQ(source->SortMode() & CStatDataSrc::kSortPending, CStatDataSrc::kSortPending);
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"Alpha", "beta", "gamma", "sink"}));
}

TEST_F(Sorting, TextSortOrdersLongAndSharedPrefixesAndKeepsEqualNamesInOrder) {
    // Texts are compared by their first 16 bytes first; these share them or
    // end within them.
    NamedAddress longB{"interface-eth0-host-b", "", "5", 0};
    NamedAddress dupLower{"dup", "", "6", 0};
    NamedAddress sixteen{"interface-eth0-h", "", "7", 0};
    NamedAddress longA{"INTERFACE-ETH0-HOST-A", "", "8", 0};
    NamedAddress shortName{"interface-eth0", "", "9", 0};
    NamedAddress dupUpper{"DUP", "", "10", 0};
    for (NamedAddress* from : {&longB, &dupLower, &sixteen, &longA, &shortName, &dupUpper}) {
        Send(*collector, from, &sink, {60});
    }
    source->AttachCollector(collector.get());
    source->ToggleSort(0);
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"dup", "DUP", "interface-eth0", "interface-eth0-h",
                             "INTERFACE-ETH0-HOST-A", "interface-eth0-host-b", "sink"}));
    source->ToggleSort(0);
    source->Refresh();
    EXPECT_EQ(Rows(), (Rows_{"sink", "interface-eth0-host-b", "INTERFACE-ETH0-HOST-A",
                             "interface-eth0-h", "interface-eth0", "dup", "DUP"}));
}

TEST_F(Sorting, ManyRowsSortAsAStableSortOfTheirFoldedNamesAndTotals) {
    // Names of many shapes: empty, sharing 5 or 20 leading bytes, longer and
    // shorter than 16, in either case, and repeated.
    std::mt19937 random(11);
    const char* const prefixes[] = {"", "host-", "interface-eth0-host-"};
    std::vector<std::unique_ptr<NamedAddress>> hosts;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        std::string name = prefixes[random() % 3];
        const int letters = static_cast<int>(random() % 9);
        for (int k = 0; k < letters; ++k) name += "aBc9-"[random() % 5];
        names.push_back(name);
        hosts.push_back(std::make_unique<NamedAddress>(name.c_str(), "", "r", 0));
        const uint32_t frames = 1 + random() % 3;
        for (uint32_t f = 0; f < frames; ++f) {
            Send(*collector, hosts.back().get(), &sink,
                 {60u + static_cast<uint32_t>(random() % 1400)});
        }
    }
    source->AttachCollector(collector.get());
    auto folded = [](const std::string& text) {
        std::string out;
        for (char c : text) out.push_back(static_cast<char>(StatFoldCase(c)));
        return out;
    };
    // The reference: a stable sort of the rows as they stand.
    auto expect = [&](auto key, bool descending) {
        std::vector<long> rows(static_cast<size_t>(source->GetNumRows()));
        for (size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<long>(r);
        std::vector<decltype(key(0L))> keys;
        for (long r : rows) keys.push_back(key(r));
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        });
        std::vector<const void*> wanted;
        for (size_t i : order) wanted.push_back(source->GetRowEntry(static_cast<long>(i)));
        return wanted;
    };
    auto shown = [&] {
        std::vector<const void*> entries;
        for (long r = 0; r < source->GetNumRows(); ++r) entries.push_back(source->GetRowEntry(r));
        return entries;
    };
    auto nameOf = [&](long row) { return folded(CellText(*source, 0, row)); };
    auto bytesOf = [&](long row) { return std::stoull(CellText(*source, 1, row)); };
    for (int round = 0; round < 2; ++round) {
        std::vector<const void*> wanted = expect(nameOf, round == 1);
        source->ToggleSort(0);  // ascending, then descending
        source->Refresh();
        EXPECT_EQ(shown(), wanted) << "names, round " << round;
    }
    for (int round = 0; round < 2; ++round) {
        std::vector<const void*> wanted = expect(bytesOf, round == 0);
        source->ToggleSort(1);  // descending, then ascending
        source->Refresh();
        EXPECT_EQ(shown(), wanted) << "bytes, round " << round;
    }
}

TEST_F(Sorting, SortNowRebuildClearAndDetach) {
    EXPECT_FALSE(source->SortNow(1, CStatDataSrc::kSortDescending));  // no collector
    EXPECT_FALSE(source->Rebuild());
    Send(*collector, &beta, &sink, {100});
    Send(*collector, &alpha, &sink, {300});
    collector->Tick();
    source->AttachCollector(collector.get());
    EXPECT_FALSE(source->SortNow(7, CStatDataSrc::kSortDescending));  // not a shown column
    EXPECT_TRUE(source->SortNow(1, CStatDataSrc::kSortDescending));
    EXPECT_EQ(source->SortColumn(), 1);
    EXPECT_EQ(Rows(), (Rows_{"Alpha", "beta", "sink"}));
    EXPECT_TRUE(source->Rebuild());
    EXPECT_EQ(source->GetNumRows(), 3);
    EXPECT_EQ(Rows(), (Rows_{"Alpha", "beta", "sink"}));
    source->Clear();
    EXPECT_EQ(source->GetNumRows(), 0);
    EXPECT_EQ(source->SortColumn(), -1);
    EXPECT_EQ(source->CompareFunction(), nullptr);
    source->Detach();
    EXPECT_EQ(source->Collector(), nullptr);
    EXPECT_EQ(source->GetColumnCount(), 0);
    EXPECT_EQ(source->GetRowEntry(0), nullptr);
}

TEST(StatDataSrc, CountersBeyond32BitsNeitherWrapInCellsNorInSorts) {
    NamedAddress a{"a", "", "1", 0}, b{"b", "", "2", 0}, c{"c", "", "3", 0};
    CollectorPtr collector = Make("L3toL3Stat");
    Send(*collector, &a, &b, {60});
    Send(*collector, &a, &c, {60});
    // Windows of a 50 Gbit/s link and of a slow one, set as the tick would.
    auto entries = NonDuplex(*collector);
    ASSERT_EQ(entries.size(), 2u);
    auto& fast = const_cast<StatNonDuplexEntry&>(*entries[0]);
    auto& slow = const_cast<StatNonDuplexEntry&>(*entries[1]);
    fast.total[kBytes].Set(uint64_t{12} << 30);
    fast.window[kBytes].Set(uint64_t{12} << 30);
    slow.window[kBytes].Set(uint64_t{1} << 30);
    SourcePtr source(CreateStatDataSource(*collector));
    ShowColumns(*source, {6, 14, 15});  // "Bytes", "Bytes/s", "KB/s"
    EXPECT_EQ(CellText(*source, 0, 0), std::to_string(uint64_t{12} << 30));
    EXPECT_EQ(CellText(*source, 1, 0), "4294967295");  // 6 GB/s: the highest 32-bit value
    EXPECT_EQ(CellText(*source, 2, 0), std::to_string(uint64_t{6} << 20));
    ASSERT_TRUE(source->SortNow(1, CStatDataSrc::kSortDescending));
    EXPECT_EQ(CellText(*source, 2, 0), std::to_string(uint64_t{6} << 20));
    ASSERT_TRUE(source->SortNow(1, CStatDataSrc::kSortAscending));
    EXPECT_EQ(CellText(*source, 2, 0), std::to_string(uint64_t{1} << 19));
}

TEST(StatDataSrc, ColumnSlotsTakeAtMost25AndTheGridsCellTypes) {
    CDuplexStatDataSrc source;
    source.SetGridCellTypes32({10, 11, 12, 13, 14});
    source.SetGridCellTypes64({20, 21, 22, 23, 24});
    StatColumnSetting text{0, 3, 120, 0, 100, 0};
    StatColumnSetting bytes{35, 4, 100, 5000000000, 10, 0xFF};  // inverted 64-bit bounds
    StatColumnSetting rate{41, 9, 100, 0, 0, 0};                // damaged display type
    source.SetColumn(0, text);
    source.SetColumn(1, bytes);
    source.SetColumn(2, rate);
    source.SetColumn(25, bytes);
    source.SetColumn(-1, bytes);
    source.SetColumnCount(30);
    EXPECT_EQ(source.GetColumnCount(), 25);
    EXPECT_EQ(source.GetColumnId(25), -1);
    EXPECT_EQ(source.GetColumnId(3), -1);
    EXPECT_EQ(source.GetColumnId(1), 35);
    EXPECT_EQ(source.GetColumnCellType(0), 0);
    EXPECT_EQ(source.GetColumnCellType(1), 24);
    EXPECT_EQ(source.GetColumnCellType(2), 10);
    EXPECT_EQ(source.GetColumnBarRange(1)->Minimum(), 10);
    EXPECT_EQ(source.GetColumnBarRange(1)->Maximum(), 5000000000);
    EXPECT_EQ(source.GetColumnBarRange(2)->Maximum(), 100);  // equal bounds

    source.SetPlainColumn(3, 41, 7);
    source.SetPlainColumn(4, 35, 0);
    source.SetPlainColumn(5, 2, 0);
    EXPECT_EQ(source.GetColumnParameter(3), 7);
    EXPECT_EQ(source.GetColumnParameter(40), 0);
    EXPECT_EQ(source.GetColumnCellType(3), CStatDataSrc::kPlain32BitCell);
    EXPECT_EQ(source.GetColumnCellType(4), CStatDataSrc::kPlain64BitCell);
    EXPECT_EQ(source.GetColumnCellType(5), CStatDataSrc::kPlainTextCell);

    // Without a collector only the heading row has cells.
    EXPECT_EQ(CellText(source, 1, -1), "Total Bytes");
    EXPECT_EQ(CellText(source, 1, 0), "<na>");
}

}  // namespace
