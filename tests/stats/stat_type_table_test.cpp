#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "stat_test_support.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_type_entry.h"

namespace {

using stat_test::CollectorPtr;

TEST(StatTypeTable, HasOneRecordPerKeyAndEveryFactoryAnswersItsRecord) {
    const auto types = StatTypeList();
    ASSERT_EQ(types.size(), 107u);
    std::set<std::string_view> keys;
    for (const StatTypeEntry* type : types) {
        SCOPED_TRACE(type->key);
        EXPECT_TRUE(keys.insert(type->key).second);
        EXPECT_EQ(FindStatType(type->key), type);
        CollectorPtr collector(type->factory());
        ASSERT_TRUE(collector);
        EXPECT_EQ(&collector->GetStatType(), type);
        EXPECT_EQ(collector->IsDirected(),
                  std::string_view(type->key).find("betw") == std::string_view::npos);
        EXPECT_EQ(collector->IsDuplex(), type->columnTable == StatColumnTable::kDuplex);
        EXPECT_EQ(type->columnCount, collector->IsDuplex() ? 87u : 33u);
        EXPECT_EQ(collector->EntryArray().GetCount(), 0u);
    }
}

TEST(StatTypeTable, UnknownKeysFindNothing) {
    for (const char* key : {static_cast<const char*>(nullptr), "", "l2addrstat", "L2ADDRSTAT",
                            "L2AddrStat ", "L2toL2_", "NoSuchStat"}) {
        SCOPED_TRACE(key ? key : "(null)");
        EXPECT_EQ(FindStatType(key), nullptr);
        EXPECT_EQ(CreateStatCollector(key), nullptr);
    }
    // Looking up unknown keys does not disturb the known ones.
    ASSERT_NE(FindStatType("L2AddrStat"), nullptr);
}

struct RowCase {
    const char* key;
    const char* title;
    const char* menu;
    const char* category;
    uint32_t kind;
    uint32_t classes;
    StatColumnTable table;
};

TEST(StatTypeTable, RowsAreExact) {
    const auto kD = StatColumnTable::kDuplex;
    const auto kN = StatColumnTable::kNonDuplex;
    const RowCase rows[] = {
        {"L2toL2_HiDProtStat", "L2 Addr to L2 Addr Highest Protocol Statistics (Detailed)",
         "LAN Traffic A-->B with Protocol (Detailed)", "F", 0x181, 0x45400, kN},
        {"VLanL3BProtStat", "VLAN L3 Protocol Statistics (Basic)", nullptr, "G", 0x21, 0x83000, kN},
        {"L3AGrpHiBProtStat", "L3 Addr Grp Higher Protocol Statistics",
         "Internet Group Traffic per System and Protocol", "E", 0x88, 0x2600, kD},
        {"L2GrpbetwL2Grp_L4DProtStat",
         "L2 Addr Grp between L2 Addr Grp L4 Protocol Statistics (Detailed)", nullptr, "F", 0x144,
         0x64200, kD},
        {"L2AddrStat", "L2 Address Statistics", "LAN Traffic per System", "B", 0x1, 0x600, kD},
        {"L3GrpbetwL3GrpStat", "L3 Addr Grp between L3 Addr Grp Statistics",
         "Internet Group Traffic A<->B", "C", 0x8, 0x24200, kD},
        {"L3GrptoL3GrpStat", "L3 Addr Grp to L3 Addr Grp Statistics",
         "Internet Group Traffic A-->B", "C", 0x8, 0x5400, kN},
        {"L4BaseProtStat", "L4 Protocol Statistics (Basic)", nullptr, "D", 0x40, 0x1800, kD},
        {"HighDetlProtStat", "Highest Protocol Statistics (Detailed)",
         "Traffic per Protocol (Detailed)", "D", 0x180, 0x1800, kD},
        {"NICStat", "Network Interface Statistics", "Traffic per Network Card", "A", 0x8000, 0x9000,
         kN},
        {"VLANGrpStat", "VLAN Group Statistics", "Traffic per VLAN Group", "B", 0x4, 0x81000, kN},
    };
    for (const RowCase& r : rows) {
        SCOPED_TRACE(r.key);
        const StatTypeEntry* t = FindStatType(r.key);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->title, r.title);
        EXPECT_STREQ(t->menuText, r.menu);
        EXPECT_STREQ(t->category, r.category);
        EXPECT_EQ(t->kindFlags, r.kind);
        EXPECT_EQ(t->columnClasses, r.classes);
        EXPECT_EQ(t->columnTable, r.table);
    }
}

TEST(StatTypeTable, CategoriesHoldTheirFamilies) {
    std::map<std::string, int> perCategory;
    for (const StatTypeEntry* type : StatTypeList()) ++perCategory[type->category];
    EXPECT_EQ(perCategory,
              (std::map<std::string, int>{
                  {"A", 1}, {"B", 6}, {"C", 8}, {"D", 8}, {"E", 24}, {"F", 48}, {"G", 12}}));
}

TEST(StatTypeTable, EasyModeShowsMenuTexts) {
    int easy = 0;
    for (const StatTypeEntry* type : StatTypeList()) {
        if (type->ShownInEasyMode()) ++easy;
        EXPECT_STREQ(type->GetDisplayName(false), type->title);
    }
    EXPECT_EQ(easy, 45);
    const StatTypeEntry* hidden = FindStatType("L2toL2_L3BProtStat");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->ShownInEasyMode());
    EXPECT_STREQ(hidden->GetDisplayName(true), "L2 Addr to L2 Addr L3 Protocol Statistics (Basic)");
    EXPECT_STREQ(FindStatType("L2AddrStat")->GetDisplayName(true), "LAN Traffic per System");
    EXPECT_STREQ(FindStatType("L2AddrStat")->GetDisplayName(false), "L2 Address Statistics");
    EXPECT_STREQ(kEasyStatsSetting, "EasyStats");
    EXPECT_TRUE(kEasyStatsDefault);
}

}  // namespace
