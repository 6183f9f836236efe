#include "decode/value_name_table.h"

#include <gtest/gtest.h>

#include "decode/bit_group.h"

namespace {

using std::optional;
using std::string_view;

constexpr ValueNameRow kWithDefault[] = {{1, "A"}, kDefaultNameFollows, {0, "Other"}, {}};
constexpr ValueNameRow kWithoutDefault[] = {{1, "A"}, {2, "B"}, {}, {3, "after the end"}};

TEST(LookupValueName, DefaultRowNamesEverythingNotFoundBeforeIt) {
    EXPECT_EQ(LookupValueName(kWithDefault, 1), "A");
    EXPECT_EQ(LookupValueName(kWithDefault, 0), "Other");
    EXPECT_EQ(LookupValueName(kWithDefault, 77), "Other");

    EXPECT_EQ(LookupValueName(kWithoutDefault, 2), "B");
    EXPECT_EQ(LookupValueName(kWithoutDefault, 0), std::nullopt);
    EXPECT_EQ(LookupValueName(kWithoutDefault, 3), std::nullopt);  // behind the terminator
    EXPECT_EQ(LookupValueName({}, 1), std::nullopt);               // no table

    // Neither a terminator nor a row after the marker: the span's end still holds.
    constexpr ValueNameRow kUnterminated[] = {{5, "E"}, kDefaultNameFollows};
    EXPECT_EQ(LookupValueName(kUnterminated, 5), "E");
    EXPECT_EQ(LookupValueName(kUnterminated, 6), std::nullopt);
}

TEST(LookupIndexedName, PackedListsAndTables) {
    const NameList packed = PackedNames("zero\0one\0");
    EXPECT_EQ(LookupIndexedName(packed, 0), "zero");
    EXPECT_EQ(LookupIndexedName(packed, 1), "one");
    EXPECT_EQ(LookupIndexedName(packed, 2), std::nullopt);
    EXPECT_EQ(LookupIndexedName(packed, 0xFFFFFFFF), std::nullopt);

    // An empty text ends the list even when more texts follow it.
    const NameList gap = PackedNames("a\0\0c");
    EXPECT_EQ(LookupIndexedName(gap, 2), std::nullopt);

    const NameList table = TableNames(kWithDefault);
    EXPECT_EQ(LookupIndexedName(table, 1), "A");
    EXPECT_EQ(LookupIndexedName(table, 9), "Other");

    EXPECT_EQ(LookupIndexedName(NameList{}, 0), std::nullopt);
}

TEST(LookupIndexedName, SingleBlankIsAnEmptyNameAndEmptyTextIsNone) {
    const optional<string_view> blank = LookupIndexedName(PackedNames(" \0on"), 0);
    ASSERT_TRUE(blank.has_value());
    EXPECT_TRUE(blank->empty());
    EXPECT_EQ(LookupIndexedName(PackedNames(" \0on"), 1), "on");

    constexpr ValueNameRow kRows[] = {{0, " "}, {1, ""}, {}};
    ASSERT_TRUE(LookupIndexedName(TableNames(kRows), 0).has_value());
    EXPECT_TRUE(LookupIndexedName(TableNames(kRows), 0)->empty());
    EXPECT_EQ(LookupIndexedName(TableNames(kRows), 1), std::nullopt);
}

struct Seen {
    const char* label;
    uint32_t value;
};

std::vector<Seen> Walk(std::span<const BitGroup> groups, uint32_t field, unsigned bits) {
    std::vector<Seen> seen;
    ForEachBitGroup(groups, field, bits, [&](const BitGroup& g, uint32_t v) {
        seen.push_back({g.label, v});
    });
    return seen;
}

TEST(BitGroups, SplitFromTheMostSignificantBitDown) {
    // The TCP offset-and-flags word 0x5012: data offset 5, ACK and SYN.
    constexpr BitGroup kTcp[] = {
        {.label = "Data Offset",
         .bitWidth = 4,
         .level = 10,
         .flags = kGroupDecimal | kGroupByteCount},
        {.label = "Reserved", .bitWidth = 6},
        {.label = "Urgent", .bitWidth = 1, .names = PackedNames("Not urgent\0Urgent")},
        {.label = "Ack", .bitWidth = 1},
        {.label = "Push", .bitWidth = 1},
        {.label = "Reset", .bitWidth = 1},
        {.label = "Synch", .bitWidth = 1},
        {.label = "Final", .bitWidth = 1},
        {},
        {.label = "behind the end", .bitWidth = 1},
    };
    const std::vector<Seen> seen = Walk(kTcp, 0x5012, 16);
    const uint32_t expected[] = {5, 0, 0, 1, 0, 0, 1, 0};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].value, expected[i]) << seen[i].label;
    EXPECT_EQ(LookupIndexedName(kTcp[2].names, seen[2].value), "Not urgent");

    // A full-width group of a 32-bit field.
    constexpr BitGroup kWhole[] = {{.label = "all", .bitWidth = 32}};
    ASSERT_EQ(Walk(kWhole, 0xDEADBEEF, 32).size(), 1u);
    EXPECT_EQ(Walk(kWhole, 0xDEADBEEF, 32)[0].value, 0xDEADBEEFu);
}

TEST(BitGroups, TableWiderThanItsFieldStopsBeforeTheOverflowingGroup) {
    constexpr BitGroup kTooWide[] = {{.label = "a", .bitWidth = 6}, {.label = "b", .bitWidth = 4}};
    const std::vector<Seen> seen = Walk(kTooWide, 0xFF, 8);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].value, 0x3Fu);
    EXPECT_TRUE(Walk(kTooWide, 0xFF, 40).empty());
}

}  // namespace
