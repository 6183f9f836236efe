#include "stats/stat_column_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/type_registry.h"
#include "stats/stat_value_types.h"
#include "tests/stored_value_bytes.h"

namespace {

using namespace stored_value_test;

// Tag, length, then the words big-endian.
Bytes Stored(uint8_t tag, std::vector<uint32_t> words) {
    Bytes bytes{tag, static_cast<uint8_t>(words.size() * 4)};
    for (uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(w >> shift));
    }
    return bytes;
}

TEST(StatColumnEntry, NewEntryShowsTotalPacketsAsText) {
    const omDirStatColumnEntry::Fields f = omDirStatColumnEntry().Get();
    EXPECT_EQ(f.columnId, 38);
    EXPECT_EQ(f.displayType, kStatDisplayText);
    EXPECT_EQ(f.width, 100);
    EXPECT_EQ(f.barMinimum, 0);
    EXPECT_EQ(f.barMaximum, 100);
    EXPECT_EQ(f.colour, 0x1AE2FFu);  // RGB FFE21A
}

TEST(StatColumnEntry, StoresSevenBigEndianWords) {
    const omDirStatColumnEntry entry({12, kStatDisplayBarPercent, 80, -5, 1000, 0x00FF8C8C, 0x19});
    const Bytes stored = Stored(0x4C, {12, 4, 80, 0xFFFFFFFB, 1000, 0x00FF8C8C, 0x19});
    EXPECT_EQ(Encode(entry), stored);

    omDirStatColumnEntry read;
    ASSERT_EQ(Decode(read, stored), kBerOk);
    EXPECT_EQ(read.Get().columnId, 12);
    EXPECT_EQ(read.Get().barMinimum, -5);
    EXPECT_EQ(read.Get().colour, 0x00FF8C8Cu);
    EXPECT_EQ(read.Get().flags, 0x19u);
}

TEST(StatColumnEntry, ContentOfAnotherLengthIsRefused) {
    for (const size_t words : {6u, 8u}) {
        omDirStatColumnEntry read;
        EXPECT_EQ(Decode(read, Stored(0x4C, std::vector<uint32_t>(words, 7))), kBerBadStructure);
        EXPECT_EQ(read.Get().columnId, 38) << "a refused value leaves the entry as it was";
    }
    omDirStatColumnEntry read;
    EXPECT_EQ(Decode(read, Stored(0x4F, std::vector<uint32_t>(7, 0))), kBerUnexpectedTag);
}

TEST(ReportColumnEntry, NewEntrySortsDescendingWithoutChart) {
    const omDirReportColumnEntry::Fields f = omDirReportColumnEntry().Get();
    EXPECT_EQ(f.columnId, 38);
    EXPECT_EQ(f.flags & kReportSortDescending, kReportSortDescending);
    EXPECT_EQ(f.chartWord, 0u);
}

TEST(ReportColumnEntry, ReadsTwelveOrEightOctets) {
    const omDirReportColumnEntry entry({7, kReportSortAscending, 0x0506});
    EXPECT_EQ(Encode(entry), Stored(0x4F, {7, 0x80, 0x0506}));

    omDirReportColumnEntry read;
    ASSERT_EQ(Decode(read, Stored(0x4F, {9, 0x100})), kBerOk);
    EXPECT_EQ(read.Get().columnId, 9);
    EXPECT_EQ(read.Get().chartWord, 0u);
    for (const size_t words : {1u, 4u}) {
        omDirReportColumnEntry refused;
        EXPECT_EQ(Decode(refused, Stored(0x4F, std::vector<uint32_t>(words, 1))), kBerBadStructure);
    }
}

TEST(StatColumnEntry, BothTypesAreRegisteredWithTheirIdentifiers) {
    omTypeRegistry registry;
    RegisterStatValueTypes(registry);
    ASSERT_TRUE(registry.Build());
    const omDirStatColumnEntry stat;
    const omDirReportColumnEntry report;
    ASSERT_TRUE(stat.GetTypeId() && report.GetTypeId());
    EXPECT_EQ(stat.GetTypeId()->ToDotted(), "1.3.6.1.4.1.32473.2.2.26");
    EXPECT_EQ(report.GetTypeId()->ToDotted(), "1.3.6.1.4.1.32473.2.2.30");
    EXPECT_NE(registry.Find(*stat.GetTypeId()), nullptr);
    registry.Clear();
}

}  // namespace
