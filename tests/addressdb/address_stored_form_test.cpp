/*
 * Checks how address keys and address infos are written to and read from the BER archive format.
 * It covers the identifiers by which the shared registry finds each address type, the exact bytes
 * of each key and of an info's contents, the error codes for malformed input, and how group
 * references come through a tree round trip. Every test runs after SetUp has registered the
 * library and address types and built the registry, which decoding relies on. Single values go
 * through the shared Encode and Decode helpers. Whole trees go through WriteTree and ReadTree,
 * which drive an omBerArchive over a block stream.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "addressdb/addr_group_info.h"
#include "addressdb/addr_info_data.h"
#include "addressdb/address_keys.h"
#include "addressdb/address_types.h"
#include "foundation/values/ber_archive.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/library_types.h"
#include "foundation/values/list_dir.h"
#include "foundation/values/object_info_data.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"
#include "tests/foundation/values/ber_builder.h"
#include "tests/stored_value_bytes.h"

namespace {

using ber::Bytes;

class AddressStoredForm : public ::testing::Test {
  protected:
    // Both type sets must be registered before Build, and Build must succeed before any test looks
    // a type up.
    void SetUp() override {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        omRegisterAddressTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
    }

    static Bytes Encode(const omValBaseData& value) { return stored_value_test::Encode(value); }
    static int Decode(omValBaseData& value, const Bytes& bytes) {
        return stored_value_test::Decode(value, bytes);
    }

    // Writes the root before the header. Returns no bytes if either step fails, which callers
    // check as an empty result.
    static Bytes WriteTree(const omDir& root) {
        omBlockStream stream;
        EXPECT_TRUE(stream.BeginWrite());
        omBerArchive archive(stream);
        if (!archive.WriteRoot(root.Get()) || !archive.WriteHeader()) return {};
        return stream.ToBytes();
    }
    // Reads the root only when the header reads. Returns the archive's error code, which these
    // tests expect to be 0 on success.
    static int ReadTree(const Bytes& bytes, omDir& out) {
        omBlockStream stream;
        stream.BeginReadingBytes(bytes);
        omBerArchive archive(stream);
        if (archive.ReadHeader()) archive.ReadRoot(out);
        return archive.ErrorCode();
    }
};

Bytes Seq(uint8_t first, size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

template <size_t N>
std::span<const uint8_t, N> Fixed(const Bytes& bytes) {
    return std::span<const uint8_t>(bytes).first<N>();
}

TEST_F(AddressStoredForm, TypesAreFoundByTheirIdentifiers) {
    const std::pair<omValBaseData*, uint32_t> cases[] = {
        {new omDirMacAddrName(), 10},    {new omDirIp4AddrName(), 11},
        {new omDirIp6AddrName(), 12},    {new omDirOsiSysIdName(), 13},
        {new omDirNovellAddrName(), 14}, {new omDirNetBIOSAddrName(), 15},
        {new omDirAddrGroupName(), 16},  {new omDirVLanIdName(), 17},
        {new omDirAddrInfoData(), 20},   {new omDirAddrInfoRef(nullptr), 20},
    };
    for (const auto& [value, arc] : cases) {
        // Every identifier shares the same nine leading arcs and differs only in the last: 10 to
        // 17 for the keys and 20 for the info. The info data and the info reference report that
        // same identifier and the same factory.
        const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, arc};
        const omObjectIdentifier expected(arcs);
        ASSERT_NE(value->GetTypeId(), nullptr) << value->GetTypeName();
        EXPECT_TRUE(value->GetTypeId()->Equals(expected)) << value->GetTypeName();
        const omObjectInfoData* found = omTypeRegistry::Shared().Find(expected);
        ASSERT_NE(found, nullptr) << value->GetTypeName();
        EXPECT_EQ(found->GetRecord()->factory, value->GetTypeKey()) << value->GetTypeName();
        value->Release();
    }
}

TEST_F(AddressStoredForm, KeysWriteTheirGoldenBytesAndReadBack) {
    const Bytes b = Seq(0xA0, 16);
    omDirOsiSysIdName osi;
    osi.SetBytes(std::span(b).first(3));
    const omDirMacAddrName mac(Fixed<6>(b));
    const omDirIp4AddrName ip4(std::array<uint8_t, 4>{0xC0, 0xA8, 0x00, 0x01});
    const omDirIp6AddrName ip6(Fixed<16>(b));
    // Built from a four-byte network and a six-byte node, the key is written as those ten bytes in
    // that order.
    const omDirNovellAddrName novell(Fixed<4>(b), std::span<const uint8_t>(b).subspan<4, 6>());
    const omDirNetBIOSAddrName netbios(Fixed<16>(b));
    const omDirAddrGroupName group("lab");
    const omDirVLanIdName vlan(0x123);

    // Every key but the group is written as identifier 0x04, a length and its bytes. The system ID
    // writes only its three set bytes, and the VLAN ID writes its value as two big-endian bytes,
    // so 0x123 becomes 01 23. The group name uses identifier 0x58 followed by its text.
    const std::pair<const omValBaseData*, Bytes> cases[] = {
        {&mac, ber::Cat({{0x04, 0x06}, Seq(0xA0, 6)})},
        {&ip4, {0x04, 0x04, 0xC0, 0xA8, 0x00, 0x01}},
        {&ip6, ber::Cat({{0x04, 0x10}, b})},
        {&osi, {0x04, 0x03, 0xA0, 0xA1, 0xA2}},
        {&novell, ber::Cat({{0x04, 0x0A}, Seq(0xA0, 10)})},
        {&netbios, ber::Cat({{0x04, 0x10}, b})},
        {&group, {0x58, 0x03, 'l', 'a', 'b'}},
        {&vlan, {0x04, 0x02, 0x01, 0x23}},
    };
    // Reading the golden bytes into an empty key of the same class must give an equal key with the
    // same hash.
    for (const auto& [key, golden] : cases) {
        EXPECT_EQ(Encode(*key), golden) << key->GetTypeName();
        omValRef read(key->GetTypeKey()());
        EXPECT_EQ(Decode(*read.Get(), golden), 0) << key->GetTypeName();
        EXPECT_TRUE(read->Equals(*key)) << key->GetTypeName();
        EXPECT_EQ(read->Hash(), key->Hash()) << key->GetTypeName();
    }
}

TEST_F(AddressStoredForm, KeyErrors) {
    struct Case {
        omTypeKey type;
        Bytes bytes;
        int error;
    };
    // Each case pairs a malformed input with the code Decode must return. The inputs are: a length
    // the class cannot hold (5 for a MAC, 0 or 9 for a system ID, 3 for a VLAN), an indefinite
    // length, the wrong identifier for the class, contents shorter than their length, and no input
    // at all.
    const Case cases[] = {
        {&omDirMacAddrName::CreateInstance, {0x04, 0x05, 1, 2, 3, 4, 5}, 9},
        {&omDirMacAddrName::CreateInstance, {0x05, 0x06, 1, 2, 3, 4, 5, 6}, 2},
        {&omDirMacAddrName::CreateInstance, {0x04, 0x06, 1, 2}, 1},
        {&omDirMacAddrName::CreateInstance, {0x04, 0x80, 1, 2, 3, 4, 5, 6, 0, 0}, 9},
        {&omDirOsiSysIdName::CreateInstance, {0x04, 0x00}, 9},
        {&omDirOsiSysIdName::CreateInstance, ber::Cat({{0x04, 0x09}, Seq(1, 9)}), 9},
        {&omDirVLanIdName::CreateInstance, {0x04, 0x03, 0, 0, 1}, 9},
        {&omDirAddrGroupName::CreateInstance, {0x04, 0x03, 'l', 'a', 'b'}, 2},
        {&omDirAddrGroupName::CreateInstance, {0x58, 0x05, 'l', 'a', 'b'}, 1},
        {&omDirIp4AddrName::CreateInstance, {}, 2},
    };
    for (const Case& c : cases) {
        omValRef key(c.type());
        EXPECT_EQ(Decode(*key.Get(), c.bytes), c.error) << key->GetTypeName();
    }
}

TEST_F(AddressStoredForm, ShorterSystemIdClearsTheOldBytes) {
    omDirOsiSysIdName key;
    key.SetBytes(Seq(0x10, 8));
    // Decoding two bytes into a key that held eight must clear the six older bytes, or the key
    // would not equal a fresh two-byte key.
    ASSERT_EQ(Decode(key, {0x04, 0x02, 0xAA, 0xBB}), 0);
    omDirOsiSysIdName fresh;
    fresh.SetBytes(Bytes{0xAA, 0xBB});
    EXPECT_TRUE(key.Equals(fresh));
}

// An info as the database holds it: raw text, names, flags and colour.
CAddrInfo* MakeInfo(std::string_view raw, std::string_view system, std::string_view user,
                    uint32_t flags, uint32_t color) {
    auto* info = new CAddrInfo();
    {
        // All four fields are set inside one editor scope, which closes before SetColor is called
        // on the info.
        CAddrInfo::NameEditor edit(*info);
        edit.SetRawText(raw);
        edit.SetSystemName(system);
        edit.SetUserName(user);
        edit.SetFlags(flags);
    }
    info->SetColor(color);
    return info;
}

TEST_F(AddressStoredForm, AddrInfoWritesOnlyTheNamesThatDiffer) {
    // Contents begin with the colour as four big-endian bytes, so 0x123456 becomes 00 12 34 56.
    // Next comes a four-byte group word, which is zero when the info has no group.
    const Bytes color{0x00, 0x12, 0x34, 0x56};
    const Bytes noGroup{0, 0, 0, 0};
    struct Case {
        const char* label;
        CAddrInfo* info;
        Bytes contents;
    };
    // After the head come a length and text for the system name and then for the user name, each
    // of length zero when left out. Going by the cases, the system name is written only when it
    // differs from the raw text and flag bit 0x04 is set, so with flags 0x01 or 0x03 it is dropped
    // although it differs. The user name is written only when it differs from the system name, as
    // "Printer" and "desk" show.
    const Case cases[] = {
        {"all equal", MakeInfo("10.0.0.1", "10.0.0.1", "10.0.0.1", 0x04, 0x123456),
         ber::Cat({color, noGroup, {0x00, 0x00}})},
        {"stored system name", MakeInfo("10.0.0.1", "host", "host", 0x04, 0x123456),
         ber::Cat({color, noGroup, {0x04, 'h', 'o', 's', 't', 0x00}})},
        {"user name", MakeInfo("10.0.0.1", "host", "Printer", 0x06, 0x123456),
         ber::Cat({color,
                   noGroup,
                   {0x04, 'h', 'o', 's', 't'},
                   {0x07},
                   {'P', 'r', 'i', 'n', 't', 'e', 'r'}})},
        {"system name not stored", MakeInfo("0000", "Acme-1", "Acme-1", 0x01, 0x123456),
         ber::Cat({color, noGroup, {0x00, 0x00}})},
        {"user name only", MakeInfo("0000", "Acme-1", "desk", 0x03, 0x123456),
         ber::Cat({color, noGroup, {0x00, 0x04, 'd', 'e', 's', 'k'}})},
    };
    for (const Case& c : cases) {
        const omValRef value(new omDirAddrInfoData(c.info));
        EXPECT_EQ(Encode(*value.Get()), ber::Tlv(0x6A, c.contents)) << c.label;
    }
    // The total is the identifier, the length and ten content bytes: four of colour, four of group
    // and two zero name lengths.
    EXPECT_EQ(ber::Tlv(0x6A, cases[0].contents).size(), 12u);  // content length 10
}

TEST_F(AddressStoredForm, ReadingAnAddrInfoFillsANewInfo) {
    omDirAddrInfoData value;
    // Colour 0xFF, no group, system name "host" and an empty user name. The user name then reads
    // as the system name, and the raw text stays empty because nothing in the contents stores it.
    ASSERT_EQ(
        Decode(value, ber::Tlv(0x6A, {0, 0, 0, 0xFF, 0, 0, 0, 0, 0x04, 'h', 'o', 's', 't', 0x00})),
        0);
    ASSERT_NE(value.Info(), nullptr);
    const CAddrInfo::Names names = value.Info()->GetNames();
    EXPECT_EQ(names.raw, "");
    EXPECT_EQ(names.system, "host");
    EXPECT_EQ(names.user, "host");  // no user name: the system name
    EXPECT_EQ(names.flags, 0u);
    EXPECT_EQ(value.Info()->GetColor(), 0xFFu);
    EXPECT_EQ(value.Info()->Group(), nullptr);

    omDirAddrInfoData both;
    // An empty system name with user name "PC" keeps the two names apart.
    ASSERT_EQ(Decode(both, ber::Tlv(0x6A, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 'P', 'C'})), 0);
    EXPECT_EQ(both.Info()->GetSystemName(), "");
    EXPECT_EQ(both.Info()->GetUserName(), "PC");
}

TEST_F(AddressStoredForm, AddrInfoErrors) {
    const Bytes head{0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* label;
        Bytes bytes;
        int error;
    };
    // Every case must also leave Info null. The inputs are a primitive or other identifier, empty
    // or truncated contents, contents ending before the name lengths, a name length past the end
    // or in indefinite form, a byte left after the names, and a group word of 1 followed by a bare
    // integer outside any object table.
    const Case cases[] = {
        {"primitive identifier", ber::Tlv(0x4A, ber::Cat({head, {0, 0}})), 2},
        {"other identifier", ber::Tlv(0x6B, ber::Cat({head, {0, 0}})), 2},
        {"empty contents", {0x6A, 0x00}, 9},
        {"truncated", {0x6A, 0x0A, 0, 0, 0}, 1},
        {"no name lengths", ber::Tlv(0x6A, head), 1},
        {"name past the contents", ber::Tlv(0x6A, ber::Cat({head, {0x05, 'a', 'b', 0x00}})), 4},
        {"user name past the contents", ber::Tlv(0x6A, ber::Cat({head, {0x00, 0x7F, 'a'}})), 4},
        {"indefinite name length", ber::Tlv(0x6A, ber::Cat({head, {0x80, 0x00}})), 4},
        {"trailing bytes", ber::Tlv(0x6A, ber::Cat({head, {0x00, 0x00, 0x00}})), 9},
        {"group without objects",
         ber::Tlv(0x6A, Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00}), 9},
    };
    for (const Case& c : cases) {
        omDirAddrInfoData value;
        EXPECT_EQ(Decode(value, c.bytes), c.error) << c.label;
        EXPECT_EQ(value.Info(), nullptr) << c.label;
    }
}

// A family list as the address database files it: key -> "ADDR_INFO".
TEST_F(AddressStoredForm, GroupNamesAreWrittenOnceAndReadAsOwnedGroups) {
    omValRef groupName(omValStringData::New("servers"));
    // One shared group, named by a string value, is set on both infos. The test still deletes it
    // itself at the end.
    CAddrGroupInfo* shared =
        CAddrGroupInfo::CreateWithName(*static_cast<omValStringData*>(groupName.Get()));
    omDir root(&omListDir::CreateInstance);
    for (uint8_t i = 1; i <= 2; ++i) {
        CAddrInfo* info = MakeInfo("x", "x", "x", 0, i);
        info->SetGroup(shared);
        omValRef key(new omDirIp4AddrName(std::array<uint8_t, 4>{10, 0, 0, i}));
        omValRef value(new omDirAddrInfoData(info));
        ASSERT_TRUE(root.InsertKeyedValue(key.Get(), value.Get()));
    }
    const Bytes bytes = WriteTree(root);
    ASSERT_FALSE(bytes.empty());
    const std::string text(bytes.begin(), bytes.end());
    // The group name appears only once in the written bytes, so the two infos refer to one written
    // group instead of each writing its own copy.
    EXPECT_EQ(text.find("servers"), text.rfind("servers"));

    omDir read;
    ASSERT_EQ(ReadTree(bytes, read), 0);
    std::unique_ptr<omDirValIteratorBase> values = read.NewValueIterator();
    std::vector<CAddrInfo*> infos;
    while (omValBaseData* v = values->Next()) {
        ASSERT_TRUE(v->IsOfType(&omDirAddrInfoData::CreateInstance));
        ASSERT_TRUE(values->CurrentKey()->IsOfType(&omDirIp4AddrName::CreateInstance));
        infos.push_back(static_cast<omDirAddrInfoData*>(v)->Info());
    }
    ASSERT_EQ(infos.size(), 2u);
    // Reading gives each info a group of its own, marked kAddrOwnsGroup and distinct from the
    // shared group that was written.
    for (CAddrInfo* info : infos) {
        EXPECT_TRUE(info->Flags() & kAddrOwnsGroup);
        ASSERT_NE(info->Group(), nullptr);
        EXPECT_NE(info->Group(), shared);
        EXPECT_EQ(info->Group()->GetNameValue()->View(), "servers");
    }
    // Both owned groups share the one name object that was read.
    EXPECT_EQ(infos[0]->Group()->GetNameValue(), infos[1]->Group()->GetNameValue());
    // Colours 1 and 2 show that the two entries were read back as different infos.
    EXPECT_NE(infos[0]->GetColor(), infos[1]->GetColor());
    // The tree's infos still point at shared, so the tree is released before shared is deleted.
    root.Release();
    delete shared;
}

TEST_F(AddressStoredForm, AGroupReferenceMustNameAString) {
    const Bytes kAddrInfoType = ber::VendorOid({2, 2, 20});
    // A group word of 1 says a group reference follows the head. Here that reference names an
    // integer, so reading must fail with code 9 and leave the output null.
    const Bytes info = ber::Tlv(
        0x6A, ber::Cat({{0, 0, 0, 0, 0, 0, 0, 1}, ber::Ref(3, ber::Int(5)), {0x00, 0x00}}));
    const Bytes root =
        ber::ListDir({ber::Entry(ber::Ref(2, ber::Str("k")), ber::Ref(4, info), ber::Ref(0))});
    const Bytes file =
        ber::File(ber::Header({ber::kListDir, ber::kStr, ber::kInt, kAddrInfoType}, {1, 2, 3, 4}),
                  ber::Ref(1, root));
    omDir read;
    EXPECT_EQ(ReadTree(file, read), 9);
    EXPECT_TRUE(read.IsNull());

    // The same stream with a string in that place reads.
    const Bytes good = ber::Tlv(
        0x6A, ber::Cat({{0, 0, 0, 0, 0, 0, 0, 1}, ber::Ref(3, ber::Str("grp")), {0x00, 0x00}}));
    const Bytes goodRoot =
        ber::ListDir({ber::Entry(ber::Ref(2, ber::Str("k")), ber::Ref(4, good), ber::Ref(0))});
    const Bytes goodFile =
        ber::File(ber::Header({ber::kListDir, ber::kStr, kAddrInfoType}, {1, 2, 2, 3}),
                  ber::Ref(1, goodRoot));
    ASSERT_EQ(ReadTree(goodFile, read), 0);
    // The entry is found by its string key "k". Its group's raw text comes from the string that
    // the reference names.
    const auto* value = static_cast<const omDirAddrInfoData*>(read.LookupValue("k"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Info()->Group()->GetRawText(), "grp");
}

}  // namespace
