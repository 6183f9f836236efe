/*
 * Checks the address key classes: how each family hashes and compares its bytes, how system IDs
 * and VLAN tags are sized, and that clones, assignments and factories reproduce a key. It also
 * checks which raw text, system name and flags CreateInfo gives a new info. Keys are reference
 * counted and given up with Release. The infos CreateInfo returns are freed with delete through
 * InfoPtr.
 */
#include "addressdb/address_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "addressdb/addr_group_info.h"
#include "addressdb/mac_vendor_names.h"

namespace {

// Lets a unique_ptr own an info returned by CreateInfo, which the caller must delete.
struct InfoDeleter {
    void operator()(CAddrInfo* info) const { delete info; }
};
using InfoPtr = std::unique_ptr<CAddrInfo, InfoDeleter>;

// Builds n bytes counting up from first, wrapping past 0xFF; Seq(0x10, 4) gives 10 11 12 13.
std::vector<uint8_t> Seq(uint8_t first, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// Views the first N bytes as a fixed-extent span, the form the fixed-size key constructors take;
// bytes must hold at least N.
template <size_t N>
std::span<const uint8_t, N> Fixed(const std::vector<uint8_t>& bytes) {
    return std::span<const uint8_t>(bytes).first<N>();
}

TEST(AddressKeys, HashesFollowEachFamilysRule) {
    const auto b = Seq(0x10, 16);  // 10 11 12 ... 1F
    // Each hash reads four bytes as a little-endian word, so C0 A8 00 01 becomes 0x0100A8C0.
    EXPECT_EQ(omDirIp4AddrName(std::array<uint8_t, 4>{0xC0, 0xA8, 0x00, 0x01}).Hash(), 0x0100A8C0u);
    // A MAC hashes its bytes 2 to 5, here 12 13 14 15.
    EXPECT_EQ(omDirMacAddrName(Fixed<6>(b)).Hash(), 0x15141312u);
    // IPv6 XORs the words at bytes 8 and 12, while NetBIOS below XORs the words at bytes 0 and 12.
    EXPECT_EQ(omDirIp6AddrName(Fixed<16>(b)).Hash(), 0x1B1A1918u ^ 0x1F1E1D1Cu);
    EXPECT_EQ(omDirNetBIOSAddrName(Fixed<16>(b)).Hash(), 0x13121110u ^ 0x1F1E1D1Cu);
    EXPECT_EQ(omDirNovellAddrName(Fixed<10>(b)).Hash(), 0x19181716u);  // node bytes 2 to 5
    // A six-byte system ID 10..15 XORs the word of bytes 0 to 3 with bytes 4 and 5 placed in the
    // low half.
    omDirOsiSysIdName osi;
    ASSERT_TRUE(osi.SetBytes(std::span(b).first(6)));
    EXPECT_EQ(osi.Hash(), 0x13121110u ^ 0x00001514u);
    // A VLAN hashes to its ID; a group name packs its first bytes, 'a' 0x61, 'b' 0x62, 'c' 0x63,
    // into 0x636261, which is 6513249.
    EXPECT_EQ(omDirVLanIdName(100).Hash(), 100u);
    EXPECT_EQ(omDirAddrGroupName("abc").Hash(), 6513249u);
}

TEST(AddressKeys, EqualityNeedsTheSameClassAndContent) {
    const auto b = Seq(1, 16);
    // Two keys over the same 16 bytes still differ when their classes differ, and one flipped bit
    // in the last byte separates two IPv6 keys.
    const omDirIp6AddrName ip6(Fixed<16>(b));
    const omDirNetBIOSAddrName netbios(Fixed<16>(b));
    EXPECT_TRUE(ip6.Equals(omDirIp6AddrName(Fixed<16>(b))));
    EXPECT_FALSE(ip6.Equals(netbios));  // same bytes, other family
    auto other = b;
    other[15] ^= 1;
    EXPECT_FALSE(ip6.Equals(omDirIp6AddrName(Fixed<16>(other))));

    // A three-byte ID and a four-byte ID ending in zero hold the same padded bytes; only the
    // stored length keeps them unequal.
    omDirOsiSysIdName shortId, longId;
    ASSERT_TRUE(shortId.SetBytes(std::span(b).first(3)));
    ASSERT_TRUE(longId.SetBytes(std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_FALSE(shortId.Equals(longId));  // same padded bytes, other length

    EXPECT_TRUE(omDirAddrGroupName("lab").Equals(omDirAddrGroupName("lab")));
    EXPECT_FALSE(omDirAddrGroupName("lab").Equals(omDirAddrGroupName("lab2")));
    EXPECT_TRUE(omDirVLanIdName(7).Equals(omDirVLanIdName(7)));
    EXPECT_FALSE(omDirVLanIdName(7).Equals(omDirIp4AddrName()));
}

// SetBytes takes 1 to 8 bytes and refuses empty and nine-byte input. Setting two bytes after eight
// must clear bytes 2 to 7, or the key would neither equal nor hash like a fresh two-byte key.
TEST(AddressKeys, SystemIdLengthIsOneToEightAndPaddingIsCleared) {
    omDirOsiSysIdName key;
    EXPECT_FALSE(key.SetBytes({}));
    EXPECT_FALSE(key.SetBytes(Seq(1, 9)));
    ASSERT_TRUE(key.SetBytes(Seq(0xA0, 8)));
    ASSERT_TRUE(key.SetBytes(Seq(1, 2)));
    omDirOsiSysIdName fresh;
    ASSERT_TRUE(fresh.SetBytes(Seq(1, 2)));
    EXPECT_TRUE(key.Equals(fresh));
    EXPECT_EQ(key.Hash(), fresh.Hash());
}

// The two tag bytes form a big-endian word of which the low 12 bits are kept: 0xE064 gives 0x064,
// that is 100, and 0xFFFF gives 4095.
TEST(AddressKeys, VLanIdIsTheLowTwelveBitsOfTheTag) {
    EXPECT_EQ(omDirVLanIdName::IdFromTag(std::array<uint8_t, 2>{0xE0, 0x64}), 100);
    EXPECT_EQ(omDirVLanIdName::IdFromTag(std::array<uint8_t, 2>{0xFF, 0xFF}), 4095);
}

TEST(AddressKeys, CloneAndAssignCopyTheContent) {
    const auto b = Seq(0x20, 10);
    // Keys are reference counted, so each is held by a pointer whose deleter calls Release instead
    // of delete.
    std::vector<std::unique_ptr<omDirBaseAddrName, void (*)(omDirBaseAddrName*)>> keys;
    auto hold = [&](omDirBaseAddrName* k) {
        keys.emplace_back(k, [](omDirBaseAddrName* p) { p->Release(); });
    };
    hold(new omDirMacAddrName(Fixed<6>(b)));
    hold(new omDirNovellAddrName(Fixed<10>(b)));
    hold(new omDirVLanIdName(4000));
    auto* osi = new omDirOsiSysIdName();
    osi->SetBytes(std::span(b).first(5));
    hold(osi);
    auto* group = new omDirAddrGroupName();
    group->SetName("printers");
    hold(group);

    for (auto& key : keys) {
        // Clone returns a new key with one reference, which omValRef takes over.
        omValRef copy(key->Clone());
        ASSERT_TRUE(copy) << key->GetTypeName();
        EXPECT_TRUE(key->Equals(*copy.Get())) << key->GetTypeName();
        EXPECT_EQ(copy->GetTypeKey(), key->GetTypeKey());
        EXPECT_EQ(copy->RefCount(), 1);

        // Calling the type key makes an empty key of the same class. Assign copies from a key of
        // that class and refuses a key of another family.
        omValRef empty(key->GetTypeKey()());
        EXPECT_TRUE(empty->Assign(*key)) << key->GetTypeName();
        EXPECT_TRUE(empty->Equals(*key)) << key->GetTypeName();
        EXPECT_FALSE(empty->Assign(omDirIp4AddrName())) << key->GetTypeName();
    }
}

TEST(AddressKeys, TypeNamesAndRecords) {
    const std::pair<const omValBaseData*, const char*> cases[] = {
        {new omDirMacAddrName(), "MACAddrName"},
        {new omDirIp4AddrName(), "IP4AddrName"},
        {new omDirIp6AddrName(), "IP6AddrName"},
        {new omDirOsiSysIdName(), "OsiSysIdName"},
        {new omDirNovellAddrName(), "NovellAddrName"},
        {new omDirNetBIOSAddrName(), "NetBIOSAddrName"},
        {new omDirAddrGroupName(), "AddrGroupName"},
        {new omDirVLanIdName(), "VLanIdName"},
    };
    // The address key types take consecutive final arcs from 10 upward, in the order the records
    // are listed.
    uint32_t lastArc = 10;
    for (const auto& [key, name] : cases) {
        EXPECT_STREQ(key->GetTypeName(), name);
        EXPECT_FALSE(key->IsDirectory());
        EXPECT_FALSE(key->IsPointerWrapper());
        EXPECT_FALSE(key->IsDefaultValue());
        // Release drops the one reference made by new above.
        key->Release();
    }
    const omTypeRecord* records[] = {
        &omDirMacAddrName::typeRecord,    &omDirIp4AddrName::typeRecord,
        &omDirIp6AddrName::typeRecord,    &omDirOsiSysIdName::typeRecord,
        &omDirNovellAddrName::typeRecord, &omDirNetBIOSAddrName::typeRecord,
        &omDirAddrGroupName::typeRecord,  &omDirVLanIdName::typeRecord};
    for (const omTypeRecord* record : records) {
        ASSERT_EQ(record->arcCount, 10u);
        EXPECT_EQ(record->arcs[9], lastArc++) << record->name;
        // Each record's factory must make a key whose type name matches the record's name.
        omValRef made(record->factory());
        EXPECT_STREQ(made->GetTypeName(), record->name);
    }
}

struct InfoCase {
    std::string label;
    InfoPtr info;
    const char* raw;
    const char* system;
    uint32_t flags;
    bool shownByName;
};

// Answers only for the 00 00 0C prefix, with one fixed name, so the test can show both a vendor
// name and the fallback.
class FakeVendors : public IF_MacVendorNames {
  public:
    bool MakeMacSystemName(std::span<const uint8_t, 6> bytes, std::string& out) const override {
        if (bytes[0] != 0x00 || bytes[1] != 0x00 || bytes[2] != 0x0C) return false;
        out = "Acme-123456";
        return true;
    }
};

TEST(AddressKeys, CreateInfoSetsTheFamilysTextsAndFlags) {
    const std::array<uint8_t, 6> acme{0x00, 0x00, 0x0C, 0x12, 0x34, 0x56};
    const std::array<uint8_t, 6> unknown{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    std::array<uint8_t, 16> netbios{};
    std::copy_n("FILESERVER     ", 15, netbios.begin());
    netbios[15] = 0x20;
    omDirOsiSysIdName osi;
    osi.SetBytes(std::vector<uint8_t>{0x49, 0x00, 0x01});

    FakeVendors vendors;
    // CreateInfo consults the process-wide vendor lookup when it runs. The fake is therefore
    // installed just for the two MAC infos and removed before the other families are made.
    SetMacVendorNames(&vendors);
    InfoPtr acmeInfo(omDirMacAddrName(acme).CreateInfo());
    InfoPtr unknownInfo(omDirMacAddrName(unknown).CreateInfo());
    SetMacVendorNames(nullptr);

    std::vector<InfoCase> cases;
    // A vendor-named MAC gets kAddrSystemNameSet. Without a vendor, the system name is the raw hex
    // text and no flag is set.
    cases.push_back({"mac vendor", std::move(acmeInfo), "00000C123456", "Acme-123456",
                     kAddrSystemNameSet, false});
    cases.push_back({"mac", std::move(unknownInfo), "020000000001", "020000000001", 0, false});
    // IPv4 and IPv6 infos start with an empty system name and kAddrSystemNameStored. IPv6 raw text
    // is uppercase hex with the run of zero groups shortened to "::".
    cases.push_back({"ip4",
                     InfoPtr(omDirIp4AddrName(std::array<uint8_t, 4>{10, 0, 0, 1}).CreateInfo()),
                     "10.0.0.1", "", kAddrSystemNameStored, false});
    std::array<uint8_t, 16> ip6{0x20, 0x01, 0x0d, 0xb8};
    ip6[15] = 1;
    cases.push_back({"ip6", InfoPtr(omDirIp6AddrName(ip6).CreateInfo()), "2001:DB8::1", "",
                     kAddrSystemNameStored, false});
    cases.push_back({"osi", InfoPtr(osi.CreateInfo()), "490001", "", 0, false});
    const std::array<uint8_t, 10> novell{0, 0, 0, 1, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    cases.push_back({"novell", InfoPtr(omDirNovellAddrName(novell).CreateInfo()),
                     "00000001:AABBCCDDEEFF", "", 0, false});
    // NetBIOS raw text is the hex of all 16 bytes. Its system name is the name with trailing
    // spaces dropped, then a colon and the last byte in hex.
    cases.push_back({"netbios", InfoPtr(omDirNetBIOSAddrName(netbios).CreateInfo()),
                     "46494C45534552564552"
                     "202020202020",
                     "FILESERVER:20", kAddrSystemNameSet, true});
    // Of these families, only VLAN and NetBIOS infos are shown by name.
    cases.push_back({"vlan", InfoPtr(omDirVLanIdName(100).CreateInfo()), "100", "", 0, true});
    cases.push_back(
        {"group", InfoPtr(omDirAddrGroupName("printers").CreateInfo()), "printers", "", 0, false});

    for (const InfoCase& c : cases) {
        ASSERT_TRUE(c.info) << c.label;
        EXPECT_EQ(c.info->GetRawText(), c.raw) << c.label;
        EXPECT_EQ(c.info->GetSystemName(), c.system) << c.label;
        EXPECT_EQ(c.info->Flags(), c.flags) << c.label;
        EXPECT_EQ(c.info->IsShownByName(), c.shownByName) << c.label;
        EXPECT_FALSE(c.info->IsPlaceholder()) << c.label;
        // FormatRaw writes uppercase hex without separators, whatever the info's family.
        EXPECT_EQ(c.info->FormatRaw(std::array<uint8_t, 3>{0x0A, 0x00, 0xFF}), "0A00FF");
    }
    // A group key's info is a CAddrGroupInfo, not a plain CAddrInfo.
    EXPECT_NE(dynamic_cast<CAddrGroupInfo*>(cases.back().info.get()), nullptr);
}

}  // namespace
