/*
 * Tests the statistics settings page pieces. The module chooser's list can be narrowed by a
 * three-way display filter and switched between easy and full names. The column helpers build new
 * column entries and the list of columns a type offers. CStatSettingsModel loads a sink's section
 * into a chosen module plus column rows, edits those rows and saves them back. When an application
 * directory is passed, the model also remembers each module's last columns there. A later page, or
 * a module chosen again, takes those columns back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "stats/stat_column_choice.h"
#include "stats/stat_module_chooser.h"
#include "stats/stat_sink.h"

namespace {

// This column id is the single row a fresh page gets, and the row expected after stored columns
// prove unusable.
constexpr int32_t kTotalPackets = 38;

// IndexOf gives a negative index for a key the chooser does not list.
bool Lists(const CStatModuleComboBox& chooser, const char* key) {
    return chooser.IndexOf(key) >= 0;
}

// Each selection must lie within its filter list, or Select fails the test; the list is filled
// without force.
CStatModuleComboBox Filled(int protocol, int address, int group, bool easy = false) {
    CStatModuleDisplayFilter filter;
    EXPECT_TRUE(filter.Select(CStatModuleDisplayFilter::kProtocol, protocol));
    EXPECT_TRUE(filter.Select(CStatModuleDisplayFilter::kAddress, address));
    EXPECT_TRUE(filter.Select(CStatModuleDisplayFilter::kGroup, group));
    CStatModuleComboBox chooser;
    chooser.Fill(filter.GetMasks(), false, easy);
    return chooser;
}

// Every directory the tests write to goes through Reset first.
omDir NewDir() {
    omDir dir;
    EXPECT_TRUE(dir.Reset());
    return dir;
}

TEST(StatModuleChooser, ItemTextsFollowEasyModeAndSortByCategory) {
    CStatModuleComboBox chooser;
    // Empty masks leave the list unnarrowed; the third argument chooses easy-mode names.
    chooser.Fill({}, false, true);
    EXPECT_FALSE(Lists(chooser, "L2AL3BProtStat")) << "no menu text: hidden in easy mode";
    ASSERT_TRUE(chooser.SelectModule("L2AddrStat"));
    EXPECT_EQ(chooser.Items()[chooser.SelectedIndex()].text, "B)  LAN Traffic per System");
    // Each text starts with its category letter, so sorting by text orders the list by category
    // first.
    for (size_t i = 1; i < chooser.Items().size(); ++i) {
        EXPECT_LE(chooser.Items()[i - 1].text, chooser.Items()[i].text);
    }

    // Same state, no force: the list stays as it is.
    EXPECT_FALSE(chooser.Fill({}, false, true));
    // The switch changed: the other names, the choice kept by key.
    EXPECT_TRUE(chooser.Fill({}, false, false));
    EXPECT_EQ(chooser.GetSelectedType()->key, std::string("L2AddrStat"));
    EXPECT_EQ(chooser.Items()[chooser.SelectedIndex()].text, "B)  L2 Address Statistics");
    const int item = chooser.IndexOf("L2AL3BProtStat");
    ASSERT_GE(item, 0);
    EXPECT_EQ(chooser.Items()[item].text.substr(0, 4), "E)  ");
    // With no mask and full names, every known type is listed exactly once.
    EXPECT_EQ(chooser.Items().size(), StatTypeList().size());
}

TEST(StatModuleChooser, UnknownKeySelectsTheFirstItem) {
    CStatModuleComboBox chooser;
    EXPECT_FALSE(chooser.SelectModule("L2AddrStat")) << "empty list";
    EXPECT_EQ(chooser.GetSelectedType(), nullptr);
    chooser.Fill({}, false, false);
    // The bad keys are null, empty, a different case (so matching is case-sensitive) and unknown.
    // Each one resets the selection to item 0, even though L3AddrStat was selected just before.
    for (const char* key : {static_cast<const char*>(nullptr), "", "l2addrstat", "NoSuchStat"}) {
        SCOPED_TRACE(key ? key : "(null)");
        ASSERT_TRUE(chooser.SelectModule("L3AddrStat"));
        EXPECT_FALSE(chooser.SelectModule(key));
        EXPECT_EQ(chooser.SelectedIndex(), 0);
        EXPECT_EQ(chooser.GetSelectedType(), chooser.Items()[0].type);
    }
}

TEST(StatModuleFilter, MasksNarrowTheList) {
    // LAN without groups: the L2 address, pair and connection types and the
    // VLAN types; no group, no L3, no protocol-only type.
    const CStatModuleComboBox lan = Filled(0, 2, 0);
    EXPECT_TRUE(Lists(lan, "L2AddrStat"));
    EXPECT_TRUE(Lists(lan, "VLANStat"));
    EXPECT_FALSE(Lists(lan, "L2AddrGrpStat"));
    EXPECT_FALSE(Lists(lan, "L3AddrStat"));
    EXPECT_FALSE(Lists(lan, "L2BaseProtStat"));
    for (const auto& item : lan.Items()) {
        // Every listed type must have bit 0x1 set and none of 0x2, 0x4 or 0x8, so any type added
        // later is checked too.
        EXPECT_EQ(item.type->kindFlags & 0xE, 0u) << item.type->key;
        EXPECT_NE(item.type->kindFlags & 0x1, 0u) << item.type->key;
    }

    // "with Protocols" and no addresses: only category D.
    const CStatModuleComboBox protocols = Filled(1, 1, 0);
    ASSERT_FALSE(protocols.Items().empty());
    for (const auto& item : protocols.Items()) EXPECT_STREQ(item.type->category, "D");

    // No addresses: nothing with address bits remains; the interface type does.
    const CStatModuleComboBox none = Filled(0, 1, 1);
    EXPECT_TRUE(Lists(none, "NICStat"));
    EXPECT_FALSE(Lists(none, "VLANStat"));
    // No listed type may carry any of the low four bits.
    for (const auto& item : none.Items()) EXPECT_EQ(item.type->kindFlags & 0xF, 0u);

    // Internet, groups only.
    const CStatModuleComboBox l3groups = Filled(2, 3, 2);
    EXPECT_TRUE(Lists(l3groups, "L3AddrGrpStat"));
    EXPECT_FALSE(Lists(l3groups, "L3AddrStat"));
    for (const auto& item : l3groups.Items()) {
        // The mask 0x1F7 leaves only bit 0x8 and bits from 0x200 up allowed.
        EXPECT_EQ(item.type->kindFlags & 0x1F7, 0u) << item.type->key;
    }
}

TEST(StatModuleFilter, StoredSelectionsOutsideTheListsChangeNothing) {
    // Address indices are 0 all, 1 none, 2 LAN, 3 Internet, so Filled(0, 2, 0) above means LAN.
    EXPECT_EQ(CStatModuleDisplayFilter::Items(CStatModuleDisplayFilter::kAddress),
              (std::vector<std::string>{"All (L2 + L3)", "None", "LAN (L2)", "Internet (L3)"}));
    omDir dir = NewDir();
    dir.SetInt("fltprot", 2);
    // 7 lies past the four address items, so it loads as 0.
    dir.SetInt("fltaddr", 7);
    dir.SetString("fltgrp", "1");  // not an INT: the default 0
    CStatModuleDisplayFilter filter;
    filter.LoadSelection(dir);
    EXPECT_EQ(filter.Selection(CStatModuleDisplayFilter::kProtocol), 2);
    EXPECT_EQ(filter.Selection(CStatModuleDisplayFilter::kAddress), 0);
    EXPECT_EQ(filter.Selection(CStatModuleDisplayFilter::kGroup), 0);

    // Saving writes INTs, also over the damaged value.
    filter.Select(CStatModuleDisplayFilter::kGroup, 2);
    filter.SaveSelection(dir);
    // SaveSelection writes all three selections, which also replaces the stored 7 for fltaddr with
    // 0.
    EXPECT_EQ(dir.GetInt("fltgrp", -1), 2);
    EXPECT_EQ(dir.GetInt("fltaddr", -1), 0);
    // RemoveSettings deletes the keys; the default of -1 coming back shows fltprot is gone.
    CStatModuleDisplayFilter::RemoveSettings(dir);
    EXPECT_EQ(dir.GetInt("fltprot", -1), -1);
}

TEST(StatColumnChoice, NewEntriesTakeTheColumnsFlagsWidthAndDirectionColour) {
    struct Case {
        uint32_t flags;
        uint32_t colour;
    };
    // The colour depends only on bits 0x8 and 0x10 of the flags, and a set with neither bit gives
    // 0.
    for (const Case& c :
         {Case{0x18, 0x1AE2FF}, Case{0x8, 0xFF8C8C}, Case{0x10, 0x64FF64}, Case{0x4, 0}}) {
        EXPECT_EQ(NewStatColumnColour(c.flags), c.colour) << c.flags;
    }
    const StatColumnDef* def = FindStatColumn(StatColumnTable::kDuplex, kTotalPackets);
    ASSERT_NE(def, nullptr);
    // A new entry copies its id, width and flags from the table and starts as text with a bar
    // maximum of 100.
    const auto fields = NewStatColumnEntry(*def);
    EXPECT_EQ(fields.columnId, kTotalPackets);
    EXPECT_EQ(fields.width, static_cast<int32_t>(def->width));
    EXPECT_EQ(fields.flags, def->flags);
    EXPECT_EQ(fields.displayType, kStatDisplayText);
    EXPECT_EQ(fields.barMaximum, 100);

    EXPECT_EQ(StatFormatIndex("Bar(%)"), 4);
    // Format names must match exactly, so lowercase "bar" does not find "Bar(%)".
    EXPECT_EQ(StatFormatIndex("bar"), 0);
}

TEST(StatColumnChoice, ValueListOffersOnlyColumnsOfTheTypesClasses) {
    const StatTypeEntry* nic = FindStatType("NICStat");
    ASSERT_NE(nic, nullptr);
    const auto columns = StatValueColumns(*nic);
    ASSERT_FALSE(columns.empty());
    for (const StatColumnDef* def : columns) EXPECT_TRUE(def->FitsClasses(nic->columnClasses));
    // Fewer columns are offered than the type's table holds, so the class check drops some of
    // them.
    EXPECT_LT(columns.size(), nic->columnCount);
}

class StatSettings : public testing::Test {
  protected:
    // A section as a sink keeps it.
    void Store(const char* module, const std::vector<int32_t>& columns) {
        // A null module leaves the module key as it is.
        if (module) section_.SetString(kStatModuleKey, module);
        omDir cols = section_.GetOrCreateSubDir(kStatColumnsKey);
        for (size_t i = 0; i < columns.size(); ++i) {
            omDirStatColumnEntry::Fields fields;
            fields.columnId = columns[i];
            // Each entry is released right after insertion; from then on the directory holds it.
            auto* entry = new omDirStatColumnEntry(fields);
            cols.InsertIndexedValue(static_cast<int32_t>(i), entry);
            entry->Release();
        }
    }

    std::vector<int32_t> StoredColumns(const omDir& dir) {
        std::vector<int32_t> ids;
        const omDir cols = dir.GetSubDir(kStatColumnsKey);
        // Reading stops at the first index that yields no column entry, so a gap ends the list.
        for (int32_t i = 0;; ++i) {
            const auto* entry = dynamic_cast<const omDirStatColumnEntry*>(
                cols.FindIndexedValue(i, &omDirStatColumnEntry::CreateInstance));
            if (!entry) break;
            ids.push_back(entry->Get().columnId);
        }
        return ids;
    }

    std::vector<int32_t> RowIds() {
        std::vector<int32_t> ids;
        for (const auto& row : model_.Rows()) ids.push_back(row.fields.columnId);
        return ids;
    }

    const StatColumnDef& Column(int32_t id) {
        // The id is looked up in the selected module's own table and dereferenced without a check,
        // so it must exist there.
        return *FindStatColumn(model_.Chooser().GetSelectedType()->columnTable, id);
    }

    omDir section_ = NewDir();
    omDir app_ = NewDir();
    CStatSettingsModel model_;
};

TEST_F(StatSettings, OkWritesTheModuleAndItsColumnsForTheSink) {
    // With nothing stored, Reset selects L3AddrStat and the single packet-total row.
    model_.Reset(section_, app_, true);
    EXPECT_STREQ(model_.Chooser().GetSelectedType()->key, "L3AddrStat");
    EXPECT_EQ(RowIds(), std::vector<int32_t>{kTotalPackets}) << "a fresh page";

    const int item = model_.Chooser().IndexOf("L2AddrStat");
    ASSERT_TRUE(model_.ChooseModule(item, app_));
    EXPECT_EQ(RowIds(), std::vector<int32_t>{kTotalPackets})
        << "no columns stored for the module yet: the packet total is kept";
    ASSERT_TRUE(model_.RemoveRow(0));
    omDir untouched = NewDir();
    // Save refuses an empty row list and writes not even the module key.
    EXPECT_FALSE(model_.Save(untouched, &app_)) << "no column: nothing written";
    EXPECT_EQ(untouched.GetString(kStatModuleKey, nullptr), nullptr);

    const auto offered = model_.ValueColumns();
    ASSERT_GE(offered.size(), 2u);
    ASSERT_TRUE(model_.AddColumn(*offered[1]));
    // Rows become [offered[1]] and then [packets, offered[1]]; bar format and range 5..50 go to
    // row 0, the packets row.
    ASSERT_TRUE(model_.AddColumn(Column(kTotalPackets), 0));
    ASSERT_TRUE(model_.SetFormat(0, kStatDisplayBar));
    ASSERT_TRUE(model_.SetRange(0, 5, 50));
    // Moving row 0 to position 1 gives [offered[1], packets]; the stored order and the bar
    // settings at index 1 below confirm it.
    ASSERT_TRUE(model_.MoveRow(0, 1));
    // Moving a row onto its own position is refused.
    EXPECT_FALSE(model_.MoveRow(1, 1));
    // Passing app_ also stores these columns there under the module's key, and later pages read
    // them back.
    ASSERT_TRUE(model_.Save(section_, &app_));

    EXPECT_STREQ(section_.GetString(kStatModuleKey, nullptr), "L2AddrStat");
    EXPECT_EQ(StoredColumns(section_),
              (std::vector<int32_t>{static_cast<int32_t>(offered[1]->id), kTotalPackets}));
    const auto* moved = dynamic_cast<const omDirStatColumnEntry*>(
        section_.GetSubDir(kStatColumnsKey).LookupIndexedValue(1));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Get().displayType, kStatDisplayBar);
    EXPECT_EQ(moved->Get().barMinimum, 5);
    EXPECT_EQ(moved->Get().barMaximum, 50);

    // The module's columns come back on another page, and reset names it.
    CStatSettingsModel other;
    omDir fresh = NewDir();
    // The fresh section takes the module last saved to app_, along with its columns.
    other.Reset(fresh, app_, true);
    EXPECT_STREQ(other.Chooser().GetSelectedType()->key, "L2AddrStat");
    EXPECT_EQ(StoredColumns(fresh), StoredColumns(section_));
    ASSERT_TRUE(other.ChooseModule(other.Chooser().IndexOf("L3AddrStat"), app_));
    ASSERT_TRUE(other.ChooseModule(other.Chooser().IndexOf("L2AddrStat"), app_));
    // Switching away and back restores both saved rows from app_, not the default single row.
    EXPECT_EQ(other.Rows().size(), 2u);
}

TEST_F(StatSettings, AtMostTwentyFiveColumnsAndOnlyTheModulesOwn) {
    model_.Reset(section_, app_, false);
    const auto offered = model_.ValueColumns();
    int added = 0;
    for (int round = 0; round < 2; ++round) {
        for (const StatColumnDef* def : offered) added += model_.AddColumn(*def) ? 1 : 0;
    }
    // The cap is 25 rows; with the row Reset put there, only 24 additions succeed across both
    // rounds.
    EXPECT_EQ(model_.Rows().size(), 25u);
    EXPECT_EQ(added, 24);
    // A column of the other table is refused.
    ASSERT_TRUE(model_.RemoveRow(0));
    // Even with room after the removal, a column from the non-duplex table is refused for this
    // module.
    EXPECT_FALSE(model_.AddColumn(NonDuplexStatColumns()[0]));
}

TEST_F(StatSettings, DamagedStoredValuesFallBackWithAnError) {
    struct Case {
        const char* name;
        void (*damage)(omDir& section);
        uint32_t problems;
        const char* module;
        std::vector<int32_t> rows;
    };
    const std::vector<Case> cases = {
        {"module of another type",
         [](omDir& s) { s.SetInt(kStatModuleKey, 3); },
         kStatModuleUnknown,
         "L3AddrStat",
         {kTotalPackets}},
        {"unknown module",
         [](omDir& s) { s.SetString(kStatModuleKey, "NoSuchStat"); },
         kStatModuleUnknown,
         "L3AddrStat",
         {kTotalPackets}},
        {"no module: a new section",
         [](omDir&) {},
         kStatModuleMissing,
         "L3AddrStat",
         {kTotalPackets}},
        {"cols of other types and unknown columns",
         [](omDir& s) {
             // The module key is valid here, so only the columns decide the result.
             s.SetString(kStatModuleKey, "L3AddrStat");
             omDir cols = s.GetOrCreateSubDir(kStatColumnsKey);
             // Index 0 holds a bare INT, index 1 an unknown id and index 2 a default entry. The
             // load reports skipped columns and ends with the one packet-total row.
             cols.SetIndexedInt(0, 38);
             omDirStatColumnEntry::Fields bad;
             bad.columnId = 9999;
             auto* entry = new omDirStatColumnEntry(bad);
             cols.InsertIndexedValue(1, entry);
             entry->Release();
             entry = new omDirStatColumnEntry();
             cols.InsertIndexedValue(2, entry);
             entry->Release();
         },
         kStatColumnsSkipped,
         "L3AddrStat",
         {kTotalPackets}},
        {"cols as a value, not a directory",
         [](omDir& s) {
             s.SetString(kStatModuleKey, "L3AddrStat");
             // A cols key that is an INT rather than a directory counts as no columns, and the
             // rows stay empty.
             s.SetInt(kStatColumnsKey, 1);
         },
         kStatColumnsMissing,
         "L3AddrStat",
         {}},
        {"filter out of range",
         [](omDir& s) {
             s.SetString(kStatModuleKey, "L3AddrStat");
             // An out-of-range filter is not reported by itself; the missing cols decide the
             // result.
             s.SetInt("fltaddr", 7);
         },
         kStatColumnsMissing,
         "L3AddrStat",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        omDir section = NewDir();
        c.damage(section);
        CStatSettingsModel model;
        // Load returns problem bits, and in every case still selects a type, falling back to
        // L3AddrStat.
        EXPECT_EQ(model.Load(section, app_, false), c.problems);
        ASSERT_NE(model.Chooser().GetSelectedType(), nullptr);
        EXPECT_STREQ(model.Chooser().GetSelectedType()->key, c.module);
        std::vector<int32_t> ids;
        for (const auto& row : model.Rows()) ids.push_back(row.fields.columnId);
        EXPECT_EQ(ids, c.rows);

        // Saving after a column is chosen repairs the section.
        if (model.Rows().empty()) {
            ASSERT_TRUE(model.AddColumn(*model.ValueColumns().front()));
        }
        // Saving without an application directory still writes the section and puts fltaddr back
        // to 0.
        ASSERT_TRUE(model.Save(section, nullptr));
        EXPECT_STREQ(section.GetString(kStatModuleKey, nullptr),
                     model.Chooser().GetSelectedType()->key);
        EXPECT_EQ(section.GetInt("fltaddr", -1), 0);
    }
}

TEST_F(StatSettings, StoredModuleTheFilterExcludesStaysListedAndSelected) {
    Store("L3AddrStat", {kTotalPackets});
    section_.SetInt("fltaddr", 2);  // LAN only
    // The stored module stays selected even though the LAN filter hides it from the list; the
    // absent L3AddrGrpStat shows the filter is in effect.
    EXPECT_EQ(model_.Load(section_, app_, true), kStatSettingsSound);
    EXPECT_STREQ(model_.Chooser().GetSelectedType()->key, "L3AddrStat");
    EXPECT_FALSE(model_.Chooser().IndexOf("L3AddrGrpStat") >= 0);
    // Refilling with the same filter keeps it too.
    model_.FillChooser(true, true);
    EXPECT_STREQ(model_.Chooser().GetSelectedType()->key, "L3AddrStat");
    EXPECT_EQ(RowIds(), std::vector<int32_t>{kTotalPackets});
}

TEST_F(StatSettings, ModuleWithoutColumnsTakesItsLastOnes) {
    // Last columns of L2AddrStat stored by an earlier page.
    model_.Reset(section_, app_, false);
    ASSERT_TRUE(model_.ChooseModule(model_.Chooser().IndexOf("L2AddrStat"), app_));
    ASSERT_EQ(RowIds(), std::vector<int32_t>{kTotalPackets});
    ASSERT_TRUE(model_.AddColumn(*model_.ValueColumns().front()));
    ASSERT_TRUE(model_.Save(section_, &app_));

    omDir bare = NewDir();
    bare.SetString(kStatModuleKey, "L2AddrStat");
    CStatSettingsModel model;
    // The section names a module but has no cols, so the rows come from the copy in app_: the
    // default row plus the one added above.
    EXPECT_EQ(model.Load(bare, app_, false), kStatColumnsMissing);
    EXPECT_EQ(model.Rows().size(), 2u);
    // Saving with app_ gave the module its own subdirectory there, holding the same columns as the
    // section.
    EXPECT_EQ(StoredColumns(app_.GetSubDir("L2AddrStat")), StoredColumns(section_));
}

TEST_F(StatSettings, AModuleChosenForTheFirstTimeOffersColumnsOfItsOwn) {
    // Every module, chosen without stored columns after the default page:
    // OK has columns to write, each one the module offers.
    for (const char* key : {"L2AddrStat", "L3toL3Stat", "L3betwL3Stat", "HighDetlProtStat",
                            "L2DetlProtStat", "L4BaseProtStat", "NICStat", "VLANStat"}) {
        SCOPED_TRACE(key);
        CStatSettingsModel model;
        omDir section = NewDir();
        // Reset gets a throwaway directory, while ChooseModule gets app_, which holds no columns
        // for these keys.
        model.Reset(section, NewDir(), false);
        const int item = model.Chooser().IndexOf(key);
        ASSERT_GE(item, 0);
        ASSERT_TRUE(model.ChooseModule(item, app_));
        ASSERT_FALSE(model.Rows().empty());
        EXPECT_FALSE(model.Rows().front().def->IsText()) << "a count";
        const auto offered = model.ValueColumns();
        for (const StatColumnRow& row : model.Rows()) {
            // Each default row must be one the value list offers, and must keep its table column's
            // id.
            EXPECT_NE(std::find(offered.begin(), offered.end(), row.def), offered.end())
                << row.def->name;
            EXPECT_EQ(row.fields.columnId, static_cast<int32_t>(row.def->id));
        }
        // Default rows give Save something to write, so a first-time module saves without further
        // edits.
        EXPECT_TRUE(model.Save(section, nullptr));
        EXPECT_STREQ(section.GetString(kStatModuleKey, nullptr), key);
    }
}

}  // namespace
