/*
 * Tests the report content page model, whose slots each hold a stat module and rows of columns
 * with sort and chart settings. The tests edit slots with Reset, ChooseModule, AddColumn, SetSort,
 * SetChart and SetEnabled, then call Save. They check the saved section three ways: through
 * ReportContentSlots and omReportObject, through Load into a second model, and through Reset of
 * another model from the app section.
 */
#include "stats/reports/report_content_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stats/reports/report_object.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"

namespace {

constexpr int32_t kTotalPackets = 38;
constexpr int32_t kSentPackets = 6;

// Dereferences the lookup unchecked, so the id must exist in the duplex table.
const StatColumnDef& Column(int32_t id) { return *FindStatColumn(StatColumnTable::kDuplex, id); }

// A failed Reset is only recorded as a test failure; the directory is returned either way.
omDir NewDir() {
    omDir dir;
    EXPECT_TRUE(dir.Reset());
    return dir;
}

// Only slot 0 starts with a module and a row; every other slot starts disabled.
TEST(ReportContentModel, AFreshPageShowsL3AddressesWithTotalPackets) {
    CReportContentModel model;
    model.Reset(omDir());
    EXPECT_EQ(model.At(0).module, "L3AddrStat");
    ASSERT_EQ(model.At(0).rows.size(), 1u);
    EXPECT_EQ(model.At(0).rows[0].def->name, std::string("Total Packets"));
    EXPECT_STREQ(model.At(0).rows[0].SortText(), "descending");
    for (int slot = 1; slot < CReportContentModel::kSlots; ++slot) {
        EXPECT_FALSE(model.At(slot).enabled) << slot;
    }
}

TEST(ReportContentModel, ADisabledEmptySlotIsSavedAnEnabledOneRefused) {
    CReportContentModel model;
    model.Reset(omDir());
    ASSERT_TRUE(model.ChooseModule(2, "HighDetlProtStat", omDir()));
    ASSERT_FALSE(model.At(2).rows.empty()) << "a module chosen first starts with a column";
    const auto offered = model.ValueColumns(2);
    for (const ReportColumnRow& row : model.At(2).rows) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), row.def), offered.end());
    }
    while (!model.At(2).rows.empty()) ASSERT_TRUE(model.RemoveRow(2, 0));
    EXPECT_EQ(model.FirstRefusedSlot(), -1) << "slot 3 is disabled";
    omDir section = NewDir();
    EXPECT_TRUE(model.Save(section, nullptr));

    // Enabling the emptied slot makes it the first refused one, so Save fails.
    ASSERT_TRUE(model.SetEnabled(2, true));
    EXPECT_EQ(model.FirstRefusedSlot(), 2);
    omDir refused = NewDir();
    EXPECT_FALSE(model.Save(refused, nullptr));
}

TEST(ReportContentModel, SavedSlotsAreTheReportsModules) {
    CReportContentModel model;
    model.Reset(omDir());
    // Clearing row 0's sort leaves row 1's ascending mark as the only one, which is why the
    // report's sortColumn is 1.
    ASSERT_TRUE(model.SetSort(0, 0, ""));
    ASSERT_TRUE(model.AddColumn(0, Column(kSentPackets)));
    ASSERT_TRUE(model.SetSort(0, 1, "ascending"));
    // The chart code goes in the low byte of the column parameter and the entry count in the byte
    // above it.
    ASSERT_TRUE(model.SetChart(0, 1, "Pie (Large)", 20));
    ASSERT_TRUE(model.SetEnabled(1, true));
    ASSERT_TRUE(model.ChooseModule(1, "L2AddrStat", omDir()));
    ASSERT_EQ(model.At(1).rows.size(), 1u);
    EXPECT_EQ(model.At(1).rows[0].fields.columnId, kTotalPackets);
    ASSERT_TRUE(model.SetChart(1, 0, "Horz Bar (HTML)", 0));
    // Slot 3 is saved disabled, so ReportContentSlots skips it and Load keeps it disabled.
    ASSERT_TRUE(model.SetEnabled(3, false));
    ASSERT_TRUE(model.ChooseModule(3, "NICStat", omDir()));

    omDir section = NewDir();
    omDir app = NewDir();
    ASSERT_TRUE(model.Save(section, &app));

    // The report reads what the page wrote.
    std::vector<std::string> modules;
    for (const omDir& slot : ReportContentSlots(section)) {
        modules.push_back(slot.GetString(kStatModuleKey, ""));
    }
    EXPECT_EQ(modules, (std::vector<std::string>{"L3AddrStat", "L2AddrStat"}));
    omReportObject run(omReportInfo(), nullptr);
    CStatDataSrc* source = run.AddModuleFrom(section, CreateStatCollector("L3AddrStat"));
    ASSERT_TRUE(source);
    EXPECT_EQ(run.Module(0).sortColumn, 1);
    EXPECT_EQ(run.Module(0).sortDirection, 16);
    EXPECT_EQ(source->GetColumnParameter(1), 6 | 5 << 8) << "20 entries are stored as 5";

    CReportContentModel read;
    read.Load(section);
    // A count of 0 is stored as 5, as ReportChartWord also shows for "Bar (Small)".
    EXPECT_EQ(read.At(1).rows.at(0).fields.chartWord, 9u | 5u << 8);
    EXPECT_STREQ(read.At(1).rows.at(0).ChartText(), "Horz Bar (HTML)");
    EXPECT_FALSE(read.At(3).enabled);

    // The module's columns come back when it is chosen again, and a new page
    // starts with the whole section.
    CReportContentModel other;
    // A model Reset from the app section starts with every slot that Save wrote there.
    other.Reset(app);
    EXPECT_EQ(other.At(1).module, "L2AddrStat");
    // Rows saved for L3AddrStat in slot 0 come back in slot 2: Total Packets, then Sent Packets.
    ASSERT_TRUE(other.ChooseModule(2, "L3AddrStat", app));
    ASSERT_EQ(other.At(2).rows.size(), 2u);
    EXPECT_EQ(other.At(2).rows[1].fields.columnId, kSentPackets);
}

TEST(ReportContentModel, ValueListAndChartNames) {
    CReportContentModel model;
    model.Reset(omDir());
    for (const StatColumnDef* def : model.ValueColumns(0)) {
        EXPECT_TRUE(def->flags & kReportValueColumnMask) << def->name;
    }
    EXPECT_FALSE(model.ValueColumns(0).empty());
    // An unknown chart name maps to code 0.
    EXPECT_EQ(ReportChartCode("3D Pie (Small)"), 7);
    EXPECT_EQ(ReportChartCode("Radar"), 0);
    EXPECT_EQ(ReportChartWord("Bar (Small)", 0), 1u | 5u << 8);
    EXPECT_EQ(ReportChartWord("Bar (Small)", 15), 1u | 15u << 8);
    // A text column keeps no chart.
    ASSERT_TRUE(model.AddColumn(0, Column(0)));
    ASSERT_TRUE(model.SetChart(0, 1, "Pie (Small)", 3));
    EXPECT_EQ(model.At(0).rows[1].fields.chartWord & 0xFF, 0u);
}

}  // namespace
