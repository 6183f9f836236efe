/*
 * Tests the packet-list column table, the stored column entry value, the choice of columns a view
 * shows, and the data source that feeds column headings to a grid. The column choice is made by
 * ResolvePacketListColumns from three settings dirs (view, sink and root), with root also holding
 * per-kind widths under "dsPList". The helpers build a "cols" list of column entries from ids and
 * read the ids back, so each test can plant a list and check what was resolved or written back.
 * Each fixture test starts from three empty dirs, so whatever a test sees was written by the calls
 * in that test.
 */
#include "packetlist/packet_list_columns.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/ui/column_widths.h"
#include "foundation/ui/settings_file.h"
#include "foundation/ui/ug_cell.h"
#include "foundation/values/ber_archive.h"
#include "foundation/values/block_stream.h"
#include "foundation/values/library_types.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"
#include "packetlist/packet_list_column_entry.h"
#include "packetlist/packet_list_column_settings.h"
#include "packetlist/packet_list_data_src.h"
#include "packetlist/ring_buffer_data_src.h"
#include "tests/stored_value_bytes.h"

namespace {

using namespace stored_value_test;
using Ids = std::vector<uint32_t>;

// Ids that a resolve on empty settings yields; with the table's default widths they give 130, 80,
// 80, 130, 120, 120.
const Ids kDefaults = {0, 10, 13, 7, 16, 19};

// Copies only the first count ids, so any slots past count in the fixed layout arrays are never
// compared.
Ids IdsOf(const PacketListColumnLayout& layout) {
    return Ids(layout.ids, layout.ids + layout.count);
}

std::vector<int> WidthsOf(const PacketListColumnLayout& layout) {
    return std::vector<int>(layout.widths, layout.widths + layout.count);
}

// A "cols" list as the settings page stores it.
omDir MakeList(const Ids& ids) {
    omDir list;
    list.Reset();
    for (size_t i = 0; i < ids.size(); ++i) {
        omDirPListColumnEntry* entry = omDirPListColumnEntry::ForColumn(ids[i]);
        // ForColumn gives null for an id outside the table; the id is printed so a failing list
        // shows which one it was.
        EXPECT_NE(entry, nullptr) << ids[i];
        EXPECT_TRUE(list.InsertIndexedValue(static_cast<int32_t>(i), entry));
        entry->Release();
    }
    return list;
}

// Any earlier list under "plcols" is removed first, so the planted list is the one the insert
// asserts on.
void PutList(omDir& settings, const Ids& ids) {
    omDir plcols = settings.GetOrCreateSubDir(kPListColsKey);
    plcols.RemoveSubDir(kPListColsListKey);
    ASSERT_TRUE(plcols.InsertSubDir(kPListColsListKey, MakeList(ids)));
}

// Walks indexes from 0 and stops at the first index without a column entry, so a list with a gap
// reads only up to the gap.
Ids ListIds(const omDir& list) {
    Ids ids;
    for (int32_t i = 0;; ++i) {
        auto* entry = static_cast<omDirPListColumnEntry*>(
            list.FindIndexedValue(i, &omDirPListColumnEntry::CreateInstance));
        if (!entry) return ids;
        ids.push_back(entry->ColumnId());
    }
}

// With 38 rows, all ids distinct and the largest 37, the ids are exactly 0 to 37; each lookup must
// return the table's own row, not a copy.
TEST(PacketListColumnTable, KindsAreUniqueAndFoundById) {
    const auto table = PacketListColumnTable();
    ASSERT_EQ(table.size(), 38u);
    std::set<uint32_t> ids;
    for (const PacketListColumnInfo& row : table) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_EQ(row.headingLength, row.heading.size()) << row.id;
        EXPECT_EQ(FindPacketListColumn(row.id), &row);
    }
    EXPECT_EQ(*ids.rbegin(), 37u);
    EXPECT_EQ(FindPacketListColumn(38), nullptr);
    EXPECT_EQ(FindPacketListColumn(0xFFFFFFFF), nullptr);
    // Id 20 is at index 1 of the table.
    EXPECT_EQ(PacketListColumnIndex(20), 1);  // table order is not id order

    // Id 37 is the mark column: it has no heading text and a default width of 30.
    const PacketListColumnInfo* mark = FindPacketListColumn(37);
    EXPECT_EQ(mark->headingLength, 0u);
    EXPECT_EQ(mark->defaultWidth, 30u);
    const PacketListColumnInfo* macSrc = FindPacketListColumn(10);
    EXPECT_EQ(macSrc->longName, "MAC Src. (User)");
    EXPECT_EQ(macSrc->heading, "MAC Src.");
    EXPECT_EQ(macSrc->defaultWidth, 80u);

    // Time columns step one row at a time; upper layers A-C and the mark
    // column are never offered.
    Ids stepping, hidden;
    // Each row is tested against both flag bits separately, so a row may land in both lists.
    for (const PacketListColumnInfo& row : table) {
        if (row.flags & kPListColStepRows) stepping.push_back(row.id);
        if (row.flags & kPListColNotOffered) hidden.push_back(row.id);
    }
    EXPECT_EQ(stepping, (Ids{0, 20, 21}));
    EXPECT_EQ(hidden, (Ids{4, 5, 6, 37}));
}

// The encoding holds the id, flags and width as four bytes each, high byte first: 0x01020304 gives
// 1, 2, 3, 4, and 130 gives 0, 0, 0, 0x82. The second byte, 0x0C, is the 12 content bytes.
TEST(PacketListColumnEntry, StoredFormAndValueRules) {
    const omDirPListColumnEntry entry(0x01020304, 2, 130);
    EXPECT_EQ(Encode(entry), (Bytes{0x50, 0x0C, 1, 2, 3, 4, 0, 0, 0, 2, 0, 0, 0, 0x82}));

    omDirPListColumnEntry read;
    ASSERT_EQ(Decode(read, Encode(entry)), kBerOk);
    EXPECT_EQ(read.ColumnId(), 0x01020304u);
    EXPECT_EQ(read.Flags(), 2u);
    EXPECT_EQ(read.DefaultWidth(), 130u);

    // Each case differs from a valid entry in one respect: 11 or 13 content bytes, another tag,
    // the constructed form of the tag, or contents cut short.
    const std::pair<Bytes, int> errors[] = {
        {{0x50, 0x0B, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, kBerBadStructure},
        {{0x50, 0x0D, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, kBerBadStructure},
        {{0x51, 0x0C, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, kBerUnexpectedTag},
        {{0x70, 0x0C, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, kBerUnexpectedTag},  // constructed
        {{0x50, 0x0C, 0, 0, 0, 1}, kBerShortContents},
    };
    for (const auto& [bytes, error] : errors) {
        // Starts at (7, 8, 9) so the check below shows that a failed decode leaves the entry's id
        // unchanged.
        omDirPListColumnEntry untouched(7, 8, 9);
        EXPECT_EQ(Decode(untouched, bytes), error) << int(bytes[0]) << " " << int(bytes[1]);
        EXPECT_EQ(untouched.ColumnId(), 7u);
    }

    omRef<omValBaseData> copy(entry.Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<omDirPListColumnEntry&>(*copy).DefaultWidth(), 130u);
    // Equals holds against an entry whose three fields all differ from (0x01020304, 2, 130), so
    // equality here does not go by the stored fields.
    EXPECT_TRUE(copy->Equals(omDirPListColumnEntry(1, 1, 1)));

    // Made from the table: its flags and width are copied.
    omRef<omDirPListColumnEntry> upper(omDirPListColumnEntry::ForColumn(4));
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->Flags(), 1u);
    EXPECT_EQ(upper->DefaultWidth(), 130u);
    EXPECT_EQ(omDirPListColumnEntry::ForColumn(38), nullptr);

    // Both sets of types must be registered and the registry built before GetTypeId returns
    // non-null.
    omRegisterLibraryTypes(omTypeRegistry::Shared());
    omRegisterPacketListTypes(omTypeRegistry::Shared());
    ASSERT_TRUE(omTypeRegistry::Shared().Build());
    const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 34};
    ASSERT_NE(entry.GetTypeId(), nullptr);
    EXPECT_TRUE(entry.GetTypeId()->Equals(omObjectIdentifier(arcs)));
    EXPECT_STREQ(entry.GetTypeName(), "PLIST_COL");
}

class PacketListColumnSettings : public testing::Test {
  protected:
    // sinkFirst chooses whose list wins when both the sink and the view hold one; the test below
    // checks both directions.
    PacketListColumnLayout Resolve(bool sinkFirst = true) {
        return ResolvePacketListColumns(view_, sink_, root_, sinkFirst);
    }

    omDir root_;
    omDir view_;
    omDir sink_;
};

// Resolving with nothing stored writes the defaults into the view as "plcols"/"cols", so the next
// resolve finds them there.
TEST_F(PacketListColumnSettings, FirstListShowsTheDefaultsAndKeepsThemInTheView) {
    const PacketListColumnLayout layout = Resolve();
    EXPECT_EQ(IdsOf(layout), kDefaults);
    EXPECT_EQ(WidthsOf(layout), (std::vector<int>{130, 80, 80, 130, 120, 120}));
    EXPECT_EQ(ListIds(view_.GetSubDir("plcols").GetSubDir("cols")), kDefaults);
    // The sink stays empty: no list is made for it when it had none to begin with.
    EXPECT_FALSE(sink_);  // a sink without a list gets none
}

// One store writes the chosen ids to the page's "cols" and to root's "plcols"; the root copy is
// what later views start from.
TEST_F(PacketListColumnSettings, SavedColumnsAreWhatNewViewsStartWith) {
    omDir pageDir;
    const uint32_t chosen[] = {22, 2};
    ASSERT_TRUE(StorePacketListColumns(pageDir, root_, chosen, 2));
    EXPECT_EQ(ListIds(pageDir.GetSubDir("cols")), (Ids{22, 2}));
    EXPECT_EQ(ListIds(root_.GetSubDir("plcols")), (Ids{22, 2}));

    EXPECT_EQ(IdsOf(Resolve()), (Ids{22, 2}));
    omDir another;
    // A fresh view with an empty sink also takes root's list.
    EXPECT_EQ(IdsOf(ResolvePacketListColumns(another, omDir(), root_, true)), (Ids{22, 2}));
}

TEST_F(PacketListColumnSettings, StoredListsAreCappedAndMayNameHiddenKinds) {
    Ids thirty;
    // For i below 30, i % 37 is just i, so the list is 0 to 29, which takes in the never-offered
    // kinds 4, 5 and 6.
    for (uint32_t i = 0; i < 30; ++i) thirty.push_back(i % 37);
    PutList(view_, thirty);
    const PacketListColumnLayout layout = Resolve();
    // Only the first 25 ids are kept, the same cap as the data source's.
    EXPECT_EQ(IdsOf(layout), Ids(thirty.begin(), thirty.begin() + 25));
    // Upper layers A to C are shown when a list names them.
    EXPECT_EQ(layout.ids[4], 4u);
    EXPECT_EQ(layout.ids[6], 6u);
}

// A width stored for kind 10 under "dsPList" applies to that kind in the default list and in any
// other list.
TEST_F(PacketListColumnSettings, StoredWidthsOfAKindApplyToEveryList) {
    ASSERT_TRUE(StoreColumnWidth(root_, "dsPList", 10, 200));
    EXPECT_EQ(WidthsOf(Resolve())[1], 200);
    omDir other;
    PutList(other, {7, 10});
    const PacketListColumnLayout layout = ResolvePacketListColumns(other, omDir(), root_, true);
    // Kind 7 keeps its default 130, kind 10 takes the stored 200.
    EXPECT_EQ(WidthsOf(layout), (std::vector<int>{130, 200}));
    // Only the user's width is the user's: the default one follows the font.
    EXPECT_FALSE(layout.widthStored[0]);
    EXPECT_TRUE(layout.widthStored[1]);
    // With no width stored for kind 13, the given fallback 55 is returned.
    EXPECT_EQ(StoredPacketListColumnWidth(root_, 13, 55), 55);
}

// With sinkFirst true the sink's list {3} wins and is copied into the view; with false the view's
// {7, 8} wins and is copied into the sink.
TEST_F(PacketListColumnSettings, SinkAndViewListsAreMadeEqual) {
    PutList(view_, {1, 2});
    PutList(sink_, {3});
    EXPECT_EQ(IdsOf(Resolve(true)), (Ids{3}));
    EXPECT_EQ(ListIds(ViewPacketListColumns(view_, root_)), (Ids{3}));

    PutList(view_, {7, 8});
    EXPECT_EQ(IdsOf(Resolve(false)), (Ids{7, 8}));
    EXPECT_EQ(ListIds(SinkPacketListColumns(sink_)), (Ids{7, 8}));
}

TEST_F(PacketListColumnSettings, DamagedListsFallBackToTheDefaults) {
    // "plcols" without "cols".
    view_.GetOrCreateSubDir("plcols").SetInt("cols", 3);
    EXPECT_EQ(IdsOf(Resolve()), kDefaults);

    // A list of values of another type and of unknown ids; the root's initial
    // list is just as bad, so the built-in defaults come back.
    omDir bad;
    bad.Reset();
    bad.SetIndexedInt(0, 10);
    omDirPListColumnEntry* unknown = new omDirPListColumnEntry(99, 0, 70);
    bad.InsertIndexedValue(1, unknown);
    unknown->Release();
    omDir plcols = view_.GetOrCreateSubDir("plcols");
    plcols.RemoveSubDir("cols");
    plcols.InsertSubDir("cols", bad);
    root_.InsertSubDir("plcols", bad);
    // An empty sink list is also replaced by the defaults, as the next check shows.
    PutList(sink_, {});
    EXPECT_EQ(IdsOf(Resolve()), kDefaults);
    EXPECT_EQ(ListIds(SinkPacketListColumns(sink_)), kDefaults);

    // Good entries among bad ones are kept in order.
    omDir mixed = MakeList({7, 16});
    mixed.SetIndexedInt(5, 1);
    plcols.RemoveSubDir("cols");
    plcols.InsertSubDir("cols", mixed);
    EXPECT_EQ(IdsOf(ResolvePacketListColumns(view_, omDir(), root_, true)), (Ids{7, 16}));
}

// Both sets of types are registered before writing, and the file is read back into a fresh dir.
TEST_F(PacketListColumnSettings, ColumnsSurviveASettingsFile) {
    omRegisterLibraryTypes(omTypeRegistry::Shared());
    omRegisterPacketListTypes(omTypeRegistry::Shared());
    ASSERT_TRUE(omTypeRegistry::Shared().Build());
    const uint32_t chosen[] = {37, 24, 5};
    omDir pageDir;
    ASSERT_TRUE(StorePacketListColumns(pageDir, root_, chosen, 3));
    ASSERT_TRUE(StoreColumnWidth(root_, "dsPList", 24, 151));

    const auto path =
        std::filesystem::temp_directory_path() / ("plcols_" + std::to_string(getpid()) + ".kpset");
    ASSERT_EQ(WriteSettingsFile(path, root_, SettingsSetIdentifier()), 0);
    omDir read;
    ASSERT_EQ(ReadSettingsFile(path, read, SettingsSetIdentifier()), 0);
    std::filesystem::remove(path);

    omDir view;
    const PacketListColumnLayout layout = ResolvePacketListColumns(view, omDir(), read, true);
    EXPECT_EQ(IdsOf(layout), (Ids{37, 24, 5}));
    // 30 is the mark column's default, 151 the stored width for kind 24, and 130 the default of
    // kind 5.
    EXPECT_EQ(WidthsOf(layout), (std::vector<int>{30, 151, 130}));
}

// Asking for 40 columns gives 25; ids at -1 or 25 read as -1, and a set at index 25 changes
// nothing.
TEST(PacketListDataSrc, KeepsUpTo25ColumnsAndGivesTheirHeadings) {
    CPacketListDataSrc columns;
    columns.SetColumnCount(40);
    EXPECT_EQ(columns.GetColumnCount(), 25);
    EXPECT_EQ(columns.GetColumnId(-1), -1);
    EXPECT_EQ(columns.GetColumnId(25), -1);
    columns.SetColumnId(25, 3);  // ignored

    // Only count and the three ids are filled in; the layout's other fields keep their defaults.
    PacketListColumnLayout layout;
    layout.count = 3;
    layout.ids[0] = 7;
    layout.ids[1] = 37;
    layout.ids[2] = 21;
    columns.SetLayout(layout);
    omRef<omDirPListColumnEntry> entry(CPacketListDataSrc::MakeColumnEntry(13));
    // Replaces column 0, id 7, with id 13, so the first heading below is kind 13's.
    columns.SetColumn(0, *entry);
    EXPECT_EQ(columns.GetColumnCount(), 3);
    EXPECT_EQ(columns.GetColumnId(0), 13);
    EXPECT_EQ(CPacketListDataSrc::LookupColumn(21)->heading, "Rel. Time [s]");

    CRingBufferDataSrc source;
    columns.Apply(source);
    const char* headings[] = {"MAC Dest.", "", "Rel. Time [s]"};
    for (int col = 0; col < 3; ++col) {
        CUGCell cell;
        // Row -1 is the heading row; column 1 is the mark column, whose heading is empty.
        source.GetCell(col, -1, &cell);
        // A null text is read as empty, so an empty heading passes whether it comes back null or
        // "".
        EXPECT_STREQ(cell.GetText() ? cell.GetText() : "", headings[col]) << col;
    }
}

}  // namespace
