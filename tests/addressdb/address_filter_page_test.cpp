#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "addressdb/addr_group_info.h"
#include "addressdb/address_filter_page_model.h"
#include "addressdb/address_import.h"
#include "addressdb/filter_bit_registry.h"

namespace {

const AddressPageDef& Def(std::string_view key) { return *FindAddressPageDef(key); }

// --- parse rules ------------------------------------------------------------------

struct ParseCase {
    AddrFamily family;
    std::string text;
    std::string raw;  // raw text of the entry, empty when refused
    uint32_t message = 0;
    int arg = 0;
};

// Each text gives the entry of that raw text, or no entry and the message.
void ExpectParses(std::span<const ParseCase> cases) {
    CAddrDatabase db;
    ASSERT_TRUE(db.Init());
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const AddrParse parsed = ParseAddress(c.family, c.text, db);
        if (c.raw.empty()) {
            EXPECT_EQ(parsed.info, nullptr);
            EXPECT_EQ(parsed.messageId, c.message);
            EXPECT_EQ(parsed.messageArg, c.arg);
        } else {
            ASSERT_NE(parsed.info, nullptr);
            EXPECT_EQ(parsed.info->GetRawText().view(), c.raw);
            EXPECT_EQ(db.Find(*parsed.key), parsed.info);
        }
    }
}

TEST(AddressParse, EveryFamilyReadsItsFormAndRefusesWithItsMessage) {
    const ParseCase cases[] = {
        {AddrFamily::kMac, "000c29abcdef", "000C29ABCDEF"},
        {AddrFamily::kMac, RemoveWhiteSpace("00 0c 29 ab cd ef"), "000C29ABCDEF"},
        {AddrFamily::kMac, "000c29abcd", "", kMsgAddressLength, 12},
        {AddrFamily::kMac, "00-0c-29-ab-cd-ef", "", kMsgAddressLength, 12},
        // Twelve characters that are not all hex digits name no address (not
        // the all-zero one).
        {AddrFamily::kMac, "0c29abcdef1x", "", kMsgAddressNotParsed},
        {AddrFamily::kMac, "NUL NUL NUL ", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "192.168.0.1", "192.168.0.1"},
        {AddrFamily::kIp4, "0.0.0.0", "0.0.0.0"},
        {AddrFamily::kIp4, "255.255.255.255", "255.255.255.255"},
        // Only four numbers of 0 to 255 are an address: nothing is cut to
        // fit or filled in, so no text names an address it does not write.
        {AddrFamily::kIp4, "300.1.2", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "999.1.1.1", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "1.2.3.256", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "10", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "005056002015", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "1234567890", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "99999999999999999999.1.1.1", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "0x0A000001", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "010.0.0.1", "", kMsgAddressNotParsed},  // octal to some readers
        {AddrFamily::kIp4, "10.1.2.3.4", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "10.0.0.1.5", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "10..7", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "10.0.0.", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "-1.0.0.1", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "10.0.7.0/24", "", kMsgAddressNotParsed},
        // The first line of a UTF-16 file read as bytes.
        {AddrFamily::kIp4, "1 0 . 0 . 1 . 2", "", kMsgAddressNotParsed},
        {AddrFamily::kIp4, "Address", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "fe80:0:0:0:0:0:0:1", "FE80::1"},
        {AddrFamily::kIp6, "IPv6", "", kMsgAddressNotParsed},
        {AddrFamily::kOsiSysId, "4900", "4900"},
        {AddrFamily::kOsiSysId, "0102030405060708", "0102030405060708"},
        {AddrFamily::kOsiSysId, "123", "", kMsgOsiSysIdLength},
        {AddrFamily::kOsiSysId, "010203040506070809", "", kMsgOsiSysIdLength},
        {AddrFamily::kOsiSysId, "49xx", "", kMsgAddressNotParsed},
        {AddrFamily::kNovell, "12:3456789ABC", "00000012:003456789ABC"},
        {AddrFamily::kNovell, "0050BA112233", "00000000:0050BA112233"},
        {AddrFamily::kNovell, "Net", "", kMsgAddressNotParsed},
        {AddrFamily::kNovell, "123456789:1", "", kMsgAddressNotParsed},
        {AddrFamily::kNovell, "1:2:3", "", kMsgAddressNotParsed},
        {AddrFamily::kNetBIOS, "574F524B53544154494F4E2020202000",
         "574F524B53544154494F4E2020202000"},
        {AddrFamily::kNetBIOS, "574F524B", "", kMsgAddressLength, 32},
        {AddrFamily::kNetBIOS, "574F524B53544154494F4E202020200G", "", kMsgAddressNotParsed},
        {AddrFamily::kVLan, "1", "1"},
        {AddrFamily::kVLan, "4095", "4095"},
        {AddrFamily::kVLan, "12abc", "", kMsgVLanIdRange},
        {AddrFamily::kVLan, "0", "", kMsgVLanIdRange},
        {AddrFamily::kVLan, "4096", "", kMsgVLanIdRange},
        {AddrFamily::kVLan, "99999999999", "", kMsgVLanIdRange},
        {AddrFamily::kVLan, "x", "", kMsgVLanIdRange},
        {AddrFamily::kGroup, "Servers", "Servers"},
    };
    ExpectParses(cases);
}

// IPv6 text as RFC 4291 writes it; the entry's raw text is printed as before
// (the first run of zero groups compressed).
TEST(AddressParse, Ip6TextExpandsTheDoubleColon) {
    const ParseCase cases[] = {
        {AddrFamily::kIp6, "fe80::1", "FE80::1"},
        {AddrFamily::kIp6, "::1", "::1"},
        {AddrFamily::kIp6, "::", "::"},
        {AddrFamily::kIp6, "1::", "1::"},
        {AddrFamily::kIp6, "2001:DB8::8:800:200C:417A", "2001:DB8::8:800:200C:417A"},
        {AddrFamily::kIp6, "2001:db8:0:0:1:0:0:1", "2001:DB8::1:0:0:1"},
        // "::" may stand for a single zero group.
        {AddrFamily::kIp6, "1:2:3:4:5:6:7::", "1:2:3:4:5:6:7::"},
        {AddrFamily::kIp6, "::ffff:192.168.0.1", "::FFFF:C0A8:1"},
        {AddrFamily::kIp6, "0:0:0:0:0:0:13.1.68.3", "::D01:4403"},
        {AddrFamily::kIp6, "FF02:0000:0000:0000:0000:0000:0000:0001", "FF02::1"},
        {AddrFamily::kIp6, "1:2:3:4:5:6:7", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "1:2:3:4:5:6:7:8:9", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "1::2::3", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, ":::", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, ":1::2", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "1::2:", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "1:2:3:4:5:6:7:8::", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "12345::1", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "fe80::1%eth0", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "fe80::/64", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "::1.2.3", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "::256.1.1.1", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "1.2.3.4::", "", kMsgAddressNotParsed},
        {AddrFamily::kIp6, "", "", kMsgAddressNotParsed},
    };
    ExpectParses(cases);
}

// --- the page model over a database -------------------------------------------------

class AddressPageModel : public ::testing::Test {
  protected:
    AddressPageModel() { EXPECT_TRUE(db_.Init()); }

    CAddrInfo* Ip4(uint8_t last) {
        return db_.FindOrAddIp4Addr(std::array<uint8_t, 4>{10, 0, 0, last});
    }
    int Row(CAddressFilterModel& model, uint8_t last) {
        return model.FindRow(omDirIp4AddrName(std::array<uint8_t, 4>{10, 0, 0, last}));
    }
    std::filesystem::path WriteFile(const std::string& name, const std::string& content) {
        const auto path =
            std::filesystem::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_" + name);
        std::ofstream(path, std::ios::binary) << content;
        files_.push_back(path);
        return path;
    }
    ~AddressPageModel() override {
        for (const auto& path : files_) std::filesystem::remove(path);
    }

    CAddrDatabase db_;
    CFilterBitRegistry registry_;
    std::vector<std::filesystem::path> files_;
};

TEST_F(AddressPageModel, InitListsTheFamilyAndMatchesFilterListsByKey) {
    CAddrInfo* x = Ip4(1);
    Ip4(2);
    db_.FindOrAddMacAddr(std::array<uint8_t, 6>{0, 1, 2, 3, 4, 5});  // another family
    omDir page;
    omDir dest = page.GetOrCreateSubDir(kPageDestKey);
    // A file's entry under the same key: matched to the database's row.
    omDirIp4AddrName key(std::array<uint8_t, 4>{10, 0, 0, 1});
    auto* fileValue = new omDirAddrInfoData(new CAddrInfo());
    dest->AppendValue(key, fileValue, true);
    page.SetInt(kPageDestKey, kAddrFilterExcl);

    CAddressFilterModel model(Def("ip4flt"));
    model.Init(db_, page);
    EXPECT_EQ(model.Rows().size(), 2u);
    ASSERT_EQ(model.DestRows().size(), 1u);
    EXPECT_EQ(&model.DestRows()[0]->Info(), x);
    EXPECT_EQ(model.DestMode(), kAddrFilterExcl);
    EXPECT_EQ(model.SourceMode(), kAddrFilterOff);
    EXPECT_EQ(model.Link(), 0);
    // The working copy shares the database's values.
    EXPECT_EQ(page.GetSubDir(kPageListKey)->GetCount(), 2u);
}

TEST_F(AddressPageModel, CommitSetsExactlyTheListedBitsAndClearsRemovedOnes) {
    constexpr uint32_t kBit = 1u << 4;
    Ip4(1);
    Ip4(2);
    Ip4(3);
    omDir page;
    CAddressFilterModel::ResetPageDir(page);
    CAddressFilterModel model(Def("ip4flt"));
    model.Init(db_, page);
    // The first address into an empty Off list switches it to Incl.
    model.AddToDest({Row(model, 1), Row(model, 2)});
    EXPECT_EQ(model.DestMode(), kAddrFilterIncl);
    model.AddToDest({Row(model, 1)});
    EXPECT_EQ(model.DestRows().size(), 2u);
    model.Commit(registry_, kBit);

    EXPECT_EQ(Ip4(1)->DestBits(), kBit);
    EXPECT_EQ(Ip4(2)->DestBits(), kBit);
    EXPECT_EQ(Ip4(3)->DestBits(), 0u);
    EXPECT_EQ(page.GetInt(kPageDestKey, -1), kAddrFilterIncl);
    const CAddrFilterMask& mask = registry_.GetMask("ip4flt");
    EXPECT_TRUE(mask.Match(*Ip4(2), *Ip4(3)) & kBit);
    EXPECT_FALSE(mask.Match(*Ip4(3), *Ip4(2)) & kBit);

    // Removing an address and committing again clears its bit; "rm" is gone.
    model.RemoveFromDest({0});
    model.Commit(registry_, kBit);
    EXPECT_EQ(Ip4(1)->DestBits(), 0u);
    EXPECT_EQ(Ip4(2)->DestBits(), kBit);
    EXPECT_FALSE(page.GetSubDir(kPageDestKey).HasSubDir(kPageRemovedKey));

    // An empty list with mode Incl stores Incl, but the filter treats it as Off.
    model.RemoveFromDest({});
    model.Commit(registry_, kBit);
    EXPECT_EQ(page.GetInt(kPageDestKey, -1), kAddrFilterIncl);
    EXPECT_EQ(Ip4(2)->DestBits(), 0u);
    EXPECT_TRUE(mask.Match(*Ip4(3), *Ip4(3)) & kBit);
}

TEST_F(AddressPageModel, VLanPageHasOnlyTheSourceSide) {
    constexpr uint32_t kBit = 1u << 2;
    CAddrInfo* vlan = db_.FindOrAddVLanId(7);
    CAddrInfo* other = db_.FindOrAddVLanId(8);
    omDir page;
    CAddressFilterModel model(Def("vlanflt"));
    model.Init(db_, page);
    model.AddByDoubleClick(model.FindRow(omDirVLanIdName(7)));
    EXPECT_TRUE(model.DestRows().empty());
    ASSERT_EQ(model.SourceRows().size(), 1u);
    model.Commit(registry_, kBit);
    const CAddrFilterMask& mask = registry_.GetMask("vlanflt");
    EXPECT_TRUE(mask.MatchSource(*vlan) & kBit);
    EXPECT_FALSE(mask.MatchSource(*other) & kBit);
}

TEST_F(AddressPageModel, RemoveFromBothFollowsTheSelections) {
    omDir page;
    for (uint8_t i = 1; i <= 3; ++i) Ip4(i);
    CAddressFilterModel model(Def("ip4flt"));
    model.Init(db_, page);
    const std::vector<int> all = {Row(model, 1), Row(model, 2), Row(model, 3)};
    const auto reset = [&] {
        model.ClearLists();
        model.AddToBoth(all);
    };
    // A selection in one list removes those addresses from both.
    reset();
    model.RemoveFromBoth({0}, {});
    EXPECT_EQ(model.DestRows().size(), 2u);
    EXPECT_EQ(model.SourceRows().size(), 2u);
    // Selections in both lists remove each list's own rows.
    reset();
    model.RemoveFromBoth({0}, {1, 2});
    EXPECT_EQ(model.DestRows().size(), 2u);
    EXPECT_EQ(model.SourceRows().size(), 1u);
    // No selection empties both.
    reset();
    model.RemoveFromBoth({}, {});
    EXPECT_TRUE(model.DestRows().empty());
    EXPECT_TRUE(model.SourceRows().empty());
    EXPECT_EQ(model.Link(), 1);
}

TEST_F(AddressPageModel, SaveWritesNoRemovedListAndLoadAddsMissingAddresses) {
    Ip4(1);
    omDir page;
    CAddressFilterModel model(Def("ip4flt"));
    model.Init(db_, page);
    model.AddToSource({Row(model, 1)});
    model.SetLink(0);
    omDir saved;
    model.Save(saved);
    EXPECT_EQ(saved.GetSubDir(kPageSourceKey)->GetCount(), 1u);
    EXPECT_EQ(saved.GetInt(kPageSourceKey, -1), kAddrFilterIncl);
    EXPECT_EQ(saved.GetInt(kPageLinkKey, -1), 0);

    // A loaded set names an address the database does not know yet, as a
    // file gives it (an info with the stored names only).
    omDir loaded;
    omDir dest = loaded.GetOrCreateSubDir(kPageDestKey);
    auto* info = new CAddrInfo();
    info->SetUserName("Gateway");
    dest->AppendValue(omDirIp4AddrName(std::array<uint8_t, 4>{10, 0, 0, 9}),
                      new omDirAddrInfoData(info), true);
    loaded.SetInt(kPageDestKey, kAddrFilterExcl);
    ASSERT_TRUE(model.Load(loaded));
    ASSERT_NE(db_.Find(omDirIp4AddrName(std::array<uint8_t, 4>{10, 0, 0, 9})), nullptr);
    ASSERT_EQ(model.DestRows().size(), 1u);
    EXPECT_EQ(model.DestRows()[0]->Info().GetRawText().view(), "10.0.0.9");
    EXPECT_TRUE(model.SourceRows().empty());
    EXPECT_EQ(model.Rows().size(), 2u);
    EXPECT_EQ(model.DestMode(), kAddrFilterExcl);
    EXPECT_EQ(model.Link(), 1);

    // A directory with neither side changes nothing.
    EXPECT_FALSE(model.Load(omDir()));
    EXPECT_EQ(model.DestRows().size(), 1u);
}

TEST_F(AddressPageModel, ResetPageDirIsEmptyAndOff) {
    omDir page;
    page.SetInt("junk", 3);
    CAddressFilterModel::ResetPageDir(page);
    EXPECT_EQ(page.GetInt(kPageLinkKey, -1), 1);
    EXPECT_EQ(page.GetInt(kPageDestKey, -1), 0);
    EXPECT_EQ(page.GetInt(kPageSourceKey, -1), 0);
    EXPECT_TRUE(page.GetSubDir(kPageDestKey)->IsEmpty());
    EXPECT_TRUE(page.HasSubDir(kPageSourceKey));
    EXPECT_EQ(page.GetInt("junk", -1), -1);
}

TEST_F(AddressPageModel, TypedAddressesAndEditsMakeAddressesPersistent) {
    omDir page;
    CAddressFilterModel model(Def("macflt"));
    model.Init(db_, page);
    const auto typed = model.AddTyped(" 00 0c 29 ab cd ef ");
    ASSERT_GE(typed.row, 0);
    CAddrInfo& info = model.Rows()[static_cast<size_t>(typed.row)]->Info();
    EXPECT_EQ(info.GetRawText().view(), "000C29ABCDEF");
    EXPECT_TRUE(info.Flags() & kAddrPersistent);
    // The same address again finds its row.
    EXPECT_EQ(model.AddTyped("000C29ABCDEF").row, typed.row);
    const auto refused = model.AddTyped("000C29");
    EXPECT_EQ(refused.row, -1);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->messageId, kMsgAddressLength);

    model.SetPersistent(typed.row, false);
    EXPECT_TRUE(model.SetColor({typed.row}, 0x0000FF));
    EXPECT_TRUE(info.Flags() & kAddrPersistent);
    EXPECT_EQ(model.CommonColor({typed.row}), 0x0000FFu);
    EXPECT_FALSE(model.SetColor({typed.row}, 0x0000FF));

    CAddrGroupInfo* group = db_.FindOrAddAddrGroup("Lab");
    model.SetPersistent(typed.row, false);
    EXPECT_TRUE(model.SetGroup({typed.row}, group));
    EXPECT_TRUE(info.Flags() & kAddrPersistent);
    EXPECT_EQ(model.CommonGroup({typed.row}), group);
    ASSERT_EQ(model.Groups().size(), 1u);

    // Group names keep their inner blanks, and typed names follow the rules
    // of imported names.
    omDir groupsPage;
    CAddressFilterModel groups(Def("agrflt"));
    groups.Init(db_, groupsPage);
    const struct {
        std::string typed;
        std::string name;
    } cases[] = {
        {"  Lab servers ", "Lab servers"},
        {std::string("Lab\0\x1b[2J\x07 two", 13), "Lab[2J two"},
        {std::string(5000, 'g'), std::string(kImportFieldMaxLength, 'g')},
        {"Gr\xfcn", "Gr\xc3\xbcn"},  // not UTF-8: Windows-1252
    };
    for (const auto& c : cases) {
        const auto named = groups.AddTyped(c.typed);
        ASSERT_GE(named.row, 0) << c.name;
        CAddrInfo& group = groups.Rows()[static_cast<size_t>(named.row)]->Info();
        EXPECT_EQ(group.GetRawText().view(), c.name);
        groups.SetUserName(named.row, c.typed);
        EXPECT_EQ(group.GetUserName().view(), c.name) << "a name edited in place";
    }
    EXPECT_EQ(groups.AddTyped("\x01\x02").row, -1) << "nothing left of the name";
}

// --- text import ------------------------------------------------------------------

TEST_F(AddressPageModel, ImportNamesListedAndNewAddresses) {
    CAddrInfo* known = Ip4(1);
    omDir page;
    CAddressFilterModel model(Def("ip4flt"));
    model.Init(db_, page);
    const std::string longName(150, 'n');
    const auto path = WriteFile("import.csv",
                                "10.0.0.1,Router\r\n"
                                "\"10.0.0.2\"\tPrinter, 2nd floor\n"
                                "  \"10.0.0.3\" junk ,\"Desk, left\"\tmore\r"
                                "10.0.0.4\n"   // no name: skipped
                                "10.0.0.5,\n"  // empty name: skipped
                                ",Nameless\n"  // empty address: skipped
                                "\n"
                                "10.0.0.6," +
                                    longName +
                                    ",x\n"
                                    "10.0.0.2,Printer again");
    const AddressImportResult result = model.Import(path);
    EXPECT_TRUE(result.readable);
    EXPECT_EQ(result.namedExisting, 1u);
    EXPECT_EQ(result.added, 3u);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(known->GetUserName().view(), "Router");
    EXPECT_TRUE(known->Flags() & kAddrPersistent);

    const auto name = [&](uint8_t last) -> std::string {
        const int row = Row(model, last);
        if (row < 0) return "<none>";
        return std::string(model.Rows()[static_cast<size_t>(row)]->Info().GetUserName().view());
    };
    EXPECT_EQ(name(2), "Printer again");
    EXPECT_EQ(name(3), "Desk, left");
    EXPECT_EQ(name(4), "<none>");
    EXPECT_EQ(name(5), "<none>");
    EXPECT_EQ(name(6), std::string(kImportFieldMaxLength, 'n'));
    EXPECT_EQ(model.Rows().size(), 4u);
}

// Lines whose address is no IPv4 address are refused with their numbers;
// none of them names (or renames) an address of its own making.
TEST_F(AddressPageModel, Ip4ImportRefusesTextThatIsNoAddress) {
    CAddrInfo* stored = db_.FindOrAddIp4Addr(std::array<uint8_t, 4>{255, 0, 0, 0});
    stored->SetUserName("Kept");
    omDir page;
    CAddressFilterModel model(Def("ip4flt"));
    model.Init(db_, page);
    const auto path = WriteFile("ip4.csv",
                                "005056002015,Camera\n"
                                "1234567890,Phone\n"
                                "999.1.1.1,Far\n"
                                "10.0.0.9,Good\n"
                                "10.0.0.1.5,Long\n");
    const AddressImportResult result = model.Import(path);
    EXPECT_EQ(result.added, 1u);
    ASSERT_EQ(result.refused.size(), 4u);
    const size_t lines[] = {1, 2, 3, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.refused[i].lineNumber, lines[i]);
        EXPECT_EQ(result.refused[i].messageId, kMsgAddressNotParsed);
    }
    EXPECT_EQ(stored->GetUserName().view(), "Kept");
    EXPECT_EQ(db_.Find(omDirIp4AddrName(std::array<uint8_t, 4>{255, 1, 1, 1})), nullptr);
    EXPECT_GE(Row(model, 9), 0);
}

TEST_F(AddressPageModel, HostileFileGivesRefusalsAndLosesNoGoodLine) {
    omDir page;
    CAddressFilterModel model(Def("macflt"));
    model.Init(db_, page);
    // The all-zero address has a name that garbage must not replace.
    CAddrInfo* zero = db_.FindOrAddMacAddr(std::array<uint8_t, 6>{});
    zero->SetUserName("NUL");
    std::string content = "000000000001,First\n";
    content += std::string(1 << 20, 'A') + ",huge\n";               // line 2: too long
    content += std::string("\x00\xff\x01,\x80\x00\n", 7);           // line 3: garbage
    content += "000000000004," + std::string(3000, '\xe9') + "\n";  // line 4: 1252 name
    content += "00000000002,Short\n";                               // line 5: refused
    content += "0000000000zz,Zero\n";                               // line 6: not hex
    content +=
        "000000000005,Tab\x01"
        "Bell\x07\x7f\n";                  // line 7: controls
    content += "000000000006,\x01\x02\n";  // line 8: no name left
    content += "000000000003,Last";
    const auto path = WriteFile("hostile.txt", content);
    const AddressImportResult result = model.Import(path);
    EXPECT_TRUE(result.readable);
    EXPECT_EQ(result.added, 4u);
    ASSERT_EQ(result.refused.size(), 4u);
    EXPECT_EQ(result.refusedLines, 4u);
    EXPECT_EQ(result.refused[0].lineNumber, 2u);
    EXPECT_EQ(result.refused[0].messageId, kMsgAddressLength);
    EXPECT_EQ(result.refused[1].lineNumber, 3u);
    EXPECT_EQ(result.refused[2].lineNumber, 5u);
    EXPECT_EQ(result.refused[3].lineNumber, 6u);
    EXPECT_EQ(result.refused[3].messageId, kMsgAddressNotParsed);
    EXPECT_EQ(zero->GetUserName().view(), "NUL");
    EXPECT_LT(model.FindRow(omDirMacAddrName(std::array<uint8_t, 6>{0, 0, 0, 0, 0, 6})), 0);
    const auto nameOf = [&](uint8_t last) {
        const int row =
            model.FindRow(omDirMacAddrName(std::array<uint8_t, 6>{0, 0, 0, 0, 0, last}));
        if (row < 0) return std::string("<none>");
        return std::string(model.Rows()[static_cast<size_t>(row)]->Info().GetUserName().view());
    };
    EXPECT_EQ(nameOf(5), "TabBell");
    // A name that is not UTF-8 is read as Windows-1252 ("é" twice a byte).
    const std::string name = nameOf(4);
    EXPECT_EQ(name.size(), 2 * kImportFieldMaxLength);
    EXPECT_EQ(name.substr(0, 2), "\xc3\xa9");
    EXPECT_GE(model.FindRow(omDirMacAddrName(std::array<uint8_t, 6>{0, 0, 0, 0, 0, 3})), 0);

    // Random bytes name nothing: no entry is added and none renamed.
    uint32_t seed = 12345;
    std::string noise(1 << 16, '\0');
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    const size_t rows = model.Rows().size();
    const AddressImportResult random = model.Import(WriteFile("random.csv", noise));
    EXPECT_EQ(random.added, 0u);
    EXPECT_EQ(random.namedExisting, 0u);
    EXPECT_EQ(model.Rows().size(), rows);
    EXPECT_EQ(zero->GetUserName().view(), "NUL");

    // A file that cannot be read imports nothing.
    EXPECT_FALSE(model.Import(files_.back().string() + ".missing").readable);
    EXPECT_FALSE(model.Import(::testing::TempDir()).readable);
}

// A short Windows-1252 name whose last letter looks like a UTF-8 lead byte
// keeps it. Names are cut at 99 characters, however many bytes they take, and
// never inside one: a field cut at the reader's byte limit inside a UTF-8
// sequence is still UTF-8.
TEST(AddressImportFile, NamesKeepTheirCharactersUpToTheLimit) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "names_1252.csv";
    const auto times = [](size_t n, const std::string& text) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += text;
        return out;
    };
    const std::string e = "\xc3\xa9";              // U+00E9
    const std::string smile = "\xf0\x9f\x98\x80";  // U+1F600
    {
        std::ofstream out(path, std::ios::binary);
        out << "000000000001,M\xfc\n000000000002,\xf6\n000000000003,"
            << std::string(kImportFieldMaxLength - 1, 'n') << e << "\n"
            << "000000000004," << times(150, e) << "\n"
            << "000000000005," << times(30, smile) << "\n"
            << "000000000006,n" << times(200, e) << "\n"
            << std::string(300, 'A') << ",long address\n";
    }
    std::vector<std::string> names;
    std::string lastAddress;
    ASSERT_TRUE(ReadAddressImportFile(path, [&](const AddressImportLine& line) {
        if (line.name != "long address") names.push_back(line.name);
        lastAddress = line.address;
    }));
    std::filesystem::remove(path);
    EXPECT_EQ(lastAddress, std::string(kImportFieldMaxLength, 'A')) << "an address keeps its bytes";
    EXPECT_EQ(names, (std::vector<std::string>{"M\xc3\xbc", "\xc3\xb6",
                                               std::string(kImportFieldMaxLength - 1, 'n') + e,
                                               times(kImportFieldMaxLength, e), times(30, smile),
                                               "n" + times(kImportFieldMaxLength - 1, e)}));
}

// The text as UTF-16 code units, little- or big-endian.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Files saved as UTF-8 with a byte-order mark or as UTF-16 (with or without
// one) read as the same lines; UTF-16 that is not UTF-16 is not read at all.
TEST(AddressImportFile, ReadsByteOrderMarksAndUtf16) {
    const std::u16string text = u"10.0.1.2,R\u00f6uter \U0001F600\r\n\"10.0.1.3\"\tPrinter\r\n";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"10.0.1.2", "R\xc3\xb6uter \xf0\x9f\x98\x80"}, {"10.0.1.3", "Printer"}};
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
    };
    const Case cases[] = {
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "10.0.1.2,R\xc3\xb6uter \xf0\x9f\x98\x80\r\n"
         "\"10.0.1.3\"\tPrinter\r\n",
         true},
        {"UTF-16LE with a mark", Utf16(u"\uFEFF" + text, false), true},
        {"UTF-16BE with a mark", Utf16(u"\uFEFF" + text, true), true},
        {"UTF-16LE without a mark", Utf16(text, false), true},
        {"UTF-16BE without a mark", Utf16(text, true), true},
        {"UTF-16 with an unpaired surrogate", Utf16(u"\uFEFF" + text + u"\xD800,x", false), false},
        {"UTF-16 with an odd last byte", Utf16(u"\uFEFF" + text, false) + "x", false},
    };
    const auto path = std::filesystem::path(::testing::TempDir()) / "encodings.txt";
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::vector<std::pair<std::string, std::string>> lines;
        EXPECT_EQ(ReadAddressImportFile(path,
                                        [&](const AddressImportLine& line) {
                                            lines.emplace_back(line.address, line.name);
                                        }),
                  c.readable)
            << c.what;
        EXPECT_EQ(lines, c.readable ? expected : decltype(lines){}) << c.what;
    }
    std::filesystem::remove(path);
}

// The name rules every imported name follows.
TEST(AddressImportFile, NamesAreCleanUtf8OfLimitedLength) {
    const std::pair<std::string, std::string> cases[] = {
        {"Router", "Router"},
        {"  Router\t", "Router"},
        {std::string("Bad\x01Na\0me\x7f", 10), "BadName"},
        {"M\xfcller", "M\xc3\xbcller"},  // Windows-1252
        {"C1 \xc2\x85"
         "control",
         "C1 control"},    // U+0085 in UTF-8
        {"\x81\x8d", ""},  // 1252 bytes that are C1 controls
        {std::string(5000, 'n'), std::string(kImportFieldMaxLength, 'n')},
        {"\xef\xbb\xbf"
         "Router",
         "Router"},  // a leading U+FEFF
        {"\xef\xbb\xbf\xef\xbb\xbf"
         "Router",
         "Router"},
        {"Rou\xef\xbb\xbf"
         "ter",
         "Rou\xef\xbb\xbf"
         "ter"},                     // inside: a character
        {"\x1b[31mRed", "[31mRed"},  // no terminal escape
        {std::string(200, '\xe9'),
         [] {
             std::string e;
             for (size_t i = 0; i < kImportFieldMaxLength; ++i) e += "\xc3\xa9";
             return e;
         }()},
    };
    for (const auto& [raw, name] : cases) EXPECT_EQ(ImportedAddressName(raw), name) << raw;
}

TEST(AddressImportFile, TellsImportFilesByTheirExtensionInAnyCase) {
    EXPECT_TRUE(IsAddressImportFile("a/b.TXT"));
    EXPECT_TRUE(IsAddressImportFile("list.Csv"));
    EXPECT_FALSE(IsAddressImportFile("set.kpset"));
    EXPECT_FALSE(IsAddressImportFile("txt"));
}

}  // namespace
