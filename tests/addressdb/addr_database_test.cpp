#include "addressdb/addr_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "addressdb/addr_info_data.h"
#include "addressdb/address_types.h"
#include "addressdb/ether_vendor_table.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/library_types.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/val_string_data.h"

namespace {

using Mac = std::array<uint8_t, 6>;

// An info as a stored file gives it: no raw text, the stored names, the
// colour and the group by name.
struct FileEntry {
    uint32_t color = 0;
    std::string group;
    std::string system;
    std::string user;
};

omValBaseData* FileValue(const FileEntry& e) {
    auto* info = new CAddrInfo();
    info->SetColor(e.color);
    if (!e.group.empty()) {
        omRef<omValStringData> name(omValStringData::New(e.group));
        info->AttachOwnedGroup(*name);
    }
    {
        CAddrInfo::NameEditor edit(*info);
        edit.SetSystemName(e.system);
        edit.SetUserName(e.user);
    }
    return new omDirAddrInfoData(info);
}

// Files the key (taken over) and value (taken over) under addr_db/<family>.
void AddToTree(omDir& tree, std::string_view family, omValBaseData* key, omValBaseData* value) {
    omDir list = tree.GetOrCreateSubDir(kAddrDbDirName).GetOrCreateSubDir(family);
    list.InsertKeyedValue(key, value);
    key->Release();
    if (value) value->Release();
}

std::string GroupName(const CAddrInfo* info) {
    const CAddrGroupInfo* group = info ? info->Group() : nullptr;
    return group ? std::string(group->GetRawText().view()) : "";
}

// A MAC key whose infos cannot be made, as when the pool is exhausted.
class FailingMacKey : public omDirMacAddrName {
  public:
    using omDirMacAddrName::omDirMacAddrName;
    CAddrInfo* CreateInfo() const override { return nullptr; }
};

class AddrDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        omRegisterAddressTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
        ASSERT_TRUE(vendors_.Init());
        vendors_.LoadFile(std::filesystem::path(VEXA_TEST_DATA_DIR) / "vendors_program" /
                          CEtherVendorTable::kFileName);
        SetMacVendorNames(&vendors_);
        ASSERT_TRUE(db_.Init());
    }
    void TearDown() override {
        db_.Clear();
        SetMacVendorNames(nullptr);
    }

    uint32_t Count(AddrFamily family) const { return db_.GetDir(family)->GetCount(); }

    CEtherVendorTable vendors_;
    CAddrDatabase db_;
};

TEST_F(AddrDatabase, FamilyDirectoriesInRootOrder) {
    const std::pair<const char*, uint32_t> expected[] = {
        {"AGR_DB", 53},  {"MAC_DB", 157}, {"IP4_DB", 257}, {"IP6_DB", 257},
        {"OSI_DB", 157}, {"NOV_DB", 157}, {"NBI_DB", 157}, {"VLN_DB", 157},
    };
    size_t i = 0;
    for (const auto& [name, buckets] : expected) {
        const omDir dir = db_.GetDir(name);
        ASSERT_FALSE(dir.IsNull()) << name;
        EXPECT_STREQ(dir->GetTypeName(), "MAPDIR");
        EXPECT_EQ(dir->GetBucketCount(), buckets) << name;
        EXPECT_EQ(CAddrDatabase::FamilyName(static_cast<AddrFamily>(i++)), name);
    }
    EXPECT_TRUE(db_.GetDir("XYZ_DB").IsNull());
    const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 2};
    EXPECT_TRUE(CAddrDatabase::FileFormatId().Equals(omObjectIdentifier(arcs)));
}

TEST_F(AddrDatabase, NewInfosAreNamedByFamily) {
    const uint8_t ip4[] = {0xC0, 0xA8, 0x00, 0x01};
    const uint8_t ip6[16] = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t osi[] = {0x12, 0x34, 0x56};
    const uint8_t net[] = {0x00, 0x00, 0x00, 0x2A};
    const uint8_t node[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const uint8_t netbios[16] = {'F', 'I', 'L', 'E', 'S', 'E', 'R', 'V',
                                 'E', 'R', ' ', ' ', ' ', ' ', ' ', 0x20};
    omDirOsiSysIdName osiKey;
    ASSERT_TRUE(osiKey.SetBytes(osi));
    struct Case {
        CAddrInfo* info;
        const char* raw;
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = {
        {db_.FindOrAddMacAddr(Mac{0x02, 0, 0, 0, 0, 0xAB}), "0200000000AB", "0200000000AB", 0},
        {db_.FindOrAddMacAddr(Mac{0x00, 0x00, 0x0C, 0x12, 0x34, 0x56}), "00000C123456",
         "Acme-123456", kAddrSystemNameSet},
        {db_.FindOrAddIp4Addr(ip4), "192.168.0.1", "192.168.0.1", kAddrSystemNameStored},
        {db_.FindOrAddIp6Addr(ip6), "2001:DB8::1", "2001:DB8::1", kAddrSystemNameStored},
        {db_.FindOrAdd(osiKey), "123456", "123456", 0},
        {db_.FindOrAdd(omDirNovellAddrName(net, node)), "0000002A:001122334455",
         "0000002A:001122334455", 0},
        {db_.FindOrAdd(omDirNetBIOSAddrName(netbios)), "46494C45534552564552202020202020",
         "FILESERVER:20", kAddrSystemNameSet},
        {db_.FindOrAddVLanId(5), "5", "5", 0},
        {db_.FindOrAddAddrGroup("lab"), "lab", "lab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        ASSERT_NE(c.info, nullptr);
        const CAddrInfo::Names names = c.info->GetNames();
        EXPECT_EQ(names.raw, c.raw);
        EXPECT_EQ(names.system, c.name);
        EXPECT_EQ(names.user, c.name);
        EXPECT_EQ(names.flags, c.flags);
    }
    // Known addresses give the same info; lookups never add.
    EXPECT_EQ(db_.FindOrAddIp4Addr(ip4), cases[2].info);
    EXPECT_EQ(db_.Find(omDirIp4AddrName(ip4)), cases[2].info);
    const uint8_t unknown[] = {10, 0, 0, 1};
    EXPECT_EQ(db_.Find(omDirIp4AddrName(unknown)), nullptr);
    EXPECT_EQ(Count(AddrFamily::kIp4), 1u);
    EXPECT_FALSE(omDirOsiSysIdName().SetBytes({}));
    EXPECT_EQ(db_.FindOrAdd(FailingMacKey(Mac{0x02, 0, 0, 0, 0, 1})), nullptr);
    EXPECT_EQ(Count(AddrFamily::kMac), 2u);
}

TEST_F(AddrDatabase, RefusedInsertDeletesTheInfo) {
    omRef<omDirBaseContainer> noBuckets(
        static_cast<omDirBaseContainer*>(omMapDir::CreateInstance()));
    const uint8_t ip4[] = {10, 0, 0, 1};
    const omDirIp4AddrName key(ip4);
    EXPECT_FALSE(CAddrDatabase::InsertAddrInfo(*noBuckets, key, key.CreateInfo()));
    EXPECT_TRUE(noBuckets->IsEmpty());
}

// Capture threads meeting the same new addresses at once: one entry per key,
// and every thread gets that entry's info.
using AddrDatabaseStress = AddrDatabase;
TEST_F(AddrDatabaseStress, ConcurrentFindOrAddMakesOneEntryPerKey) {
    constexpr int kThreads = 8;
    constexpr uint32_t kKeys = 10000;
    auto address = [](uint32_t i) {
        return std::array<uint8_t, 4>{10, uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    };
    std::vector<std::vector<CAddrInfo*>> seen(kThreads, std::vector<CAddrInfo*>(kKeys));
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Half the threads walk the keys backwards, so they meet head on.
            for (uint32_t n = 0; n < kKeys; ++n) {
                const uint32_t i = t % 2 ? kKeys - 1 - n : n;
                seen[t][i] = db_.FindOrAddIp4Addr(address(i));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(Count(AddrFamily::kIp4), kKeys);
    for (uint32_t i = 0; i < kKeys; ++i) {
        const CAddrInfo* info = db_.Find(omDirIp4AddrName(address(i)));
        ASSERT_NE(info, nullptr) << i;
        for (int t = 0; t < kThreads; ++t) ASSERT_EQ(seen[t][i], info) << i;
    }
}

// A merge of new addresses while capture threads find or add them: still one
// entry per key.
TEST_F(AddrDatabase, MergeAndFindOrAddNeverBothAddAKey) {
    constexpr uint32_t kKeys = 2000;
    auto address = [](uint32_t i) {
        return std::array<uint8_t, 4>{172, 16, uint8_t(i >> 8), uint8_t(i)};
    };
    omDir tree;
    for (uint32_t i = 0; i < kKeys; ++i) {
        AddToTree(tree, "IP4_DB", new omDirIp4AddrName(address(i)),
                  FileValue({0x10, "", "", "file name"}));
    }
    std::latch start(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (uint32_t i = 0; i < kKeys; ++i) db_.FindOrAddIp4Addr(address(i));
        });
    }
    start.arrive_and_wait();
    db_.Merge(tree, 0x05);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(Count(AddrFamily::kIp4), kKeys);
}

// The info of the key's entry in its family directory, found by walking the
// directory itself.
CAddrInfo* DirectoryInfo(const CAddrDatabase& db, AddrFamily family, const omValBaseData& key) {
    const omDirNamedData* entry = db.GetDir(family)->FindEntry(key);
    auto* value = entry ? static_cast<omDirAddrInfoData*>(entry->Value()) : nullptr;
    return value ? value->Info() : nullptr;
}

// Addresses found or added by bytes, by key and merged from a file (so
// entering the directory alone) are one info each, the directory's, whatever
// the path of the lookup; many addresses of one vendor included.
TEST_F(AddrDatabase, EveryLookupPathGivesTheDirectorysInfo) {
    constexpr uint32_t kKeys = 3000;
    auto mac = [](uint32_t i) { return Mac{0x00, 0x1B, 0x21, 0x00, uint8_t(i >> 8), uint8_t(i)}; };
    auto ip4 = [](uint32_t i) {
        return std::array<uint8_t, 4>{10, 1, uint8_t(i >> 8), uint8_t(i)};
    };
    auto ip6 = [](uint32_t i) {
        std::array<uint8_t, 16> a{0x20, 0x01, 0x0D, 0xB8};
        a[14] = uint8_t(i >> 8);
        a[15] = uint8_t(i);
        return a;
    };
    omDir tree;
    for (uint32_t i = 0; i < kKeys; ++i) {
        if (i % 2 == 0) {
            ASSERT_NE(db_.FindOrAddMacAddr(mac(i)), nullptr);
            ASSERT_NE(db_.FindOrAdd(omDirIp4AddrName(ip4(i))), nullptr);
            ASSERT_NE(db_.FindOrAddIp6Addr(ip6(i)), nullptr);
        } else {
            AddToTree(tree, "MAC_DB", new omDirMacAddrName(mac(i)), FileValue({}));
            AddToTree(tree, "IP4_DB", new omDirIp4AddrName(ip4(i)), FileValue({}));
            AddToTree(tree, "IP6_DB", new omDirIp6AddrName(ip6(i)), FileValue({}));
        }
    }
    db_.Merge(tree, 0x01);
    for (uint32_t i = 0; i < kKeys; ++i) {
        const omDirMacAddrName macKey(mac(i));
        const omDirIp4AddrName ip4Key(ip4(i));
        const omDirIp6AddrName ip6Key(ip6(i));
        CAddrInfo* infos[] = {DirectoryInfo(db_, AddrFamily::kMac, macKey),
                              DirectoryInfo(db_, AddrFamily::kIp4, ip4Key),
                              DirectoryInfo(db_, AddrFamily::kIp6, ip6Key)};
        for (CAddrInfo* info : infos) ASSERT_NE(info, nullptr) << i;
        ASSERT_EQ(db_.Find(macKey), infos[0]) << i;
        ASSERT_EQ(db_.FindOrAddMacAddr(mac(i)), infos[0]) << i;
        ASSERT_EQ(db_.FindOrAdd(macKey), infos[0]) << i;
        ASSERT_EQ(db_.FindOrAdd(ip4Key), infos[1]) << i;
        ASSERT_EQ(db_.FindOrAddIp4Addr(ip4(i)), infos[1]) << i;
        ASSERT_EQ(db_.Find(ip4Key), infos[1]) << i;
        ASSERT_EQ(db_.FindOrAddIp6Addr(ip6(i)), infos[2]) << i;
        ASSERT_EQ(db_.Find(ip6Key), infos[2]) << i;
    }
    for (AddrFamily family : {AddrFamily::kMac, AddrFamily::kIp4, AddrFamily::kIp6}) {
        EXPECT_EQ(Count(family), kKeys);
    }
    // Emptied and made again, the database knows none of them.
    ASSERT_TRUE(db_.Init());
    EXPECT_EQ(db_.Find(omDirMacAddrName(mac(0))), nullptr);
    EXPECT_EQ(db_.Find(omDirIp4AddrName(ip4(1))), nullptr);
}

enum class Kind { kNew, kExisting, kUserEdited, kVendorNamed };

struct MergeCase {
    Kind kind;
    uint32_t flags;
    uint32_t color;
    const char* group;
    const char* system;
    const char* user;
    bool edited;
    bool persistent;
};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kNew:
            return "New";
        case Kind::kExisting:
            return "Existing";
        case Kind::kUserEdited:
            return "UserEdited";
        case Kind::kVendorNamed:
            return "VendorNamed";
    }
    return "?";
}

std::string CaseName(const ::testing::TestParamInfo<MergeCase>& info) {
    char flags[8];
    std::snprintf(flags, sizeof flags, "%02X", info.param.flags);
    return std::string(KindName(info.param.kind)) + "_" + flags;
}

void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << KindName(c.kind) << " 0x" << std::hex << c.flags;
}

class MergeFlags : public AddrDatabase, public ::testing::WithParamInterface<MergeCase> {};

// The file entry: colour 0x112233, group "lab", system "FileSys", user "FileName".
TEST_P(MergeFlags, FileEntryAgainstExistingEntry) {
    const MergeCase& c = GetParam();
    const Mac address =
        c.kind == Kind::kVendorNamed ? Mac{0x00, 0x00, 0x0C, 0, 0, 1} : Mac{0x02, 0, 0, 0, 0, 1};
    if (c.kind != Kind::kNew) {
        CAddrInfo* before = db_.FindOrAddMacAddr(address);
        ASSERT_NE(before, nullptr);
        if (c.kind == Kind::kUserEdited) before->SetUserName("Mine");
    }
    omDir tree;
    AddToTree(tree, "MAC_DB", new omDirMacAddrName(address),
              FileValue({0x112233, "lab", "FileSys", "FileName"}));
    db_.Merge(tree, c.flags);

    CAddrInfo* info = db_.Find(omDirMacAddrName(address));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Count(AddrFamily::kMac), 1u);
    const CAddrInfo::Names names = info->GetNames();
    EXPECT_EQ(info->GetColor(), c.color);
    EXPECT_EQ(GroupName(info), c.group);
    if (*c.group) {
        EXPECT_EQ(info->Group(), db_.FindOrAddAddrGroup(c.group));
    }
    EXPECT_EQ(names.system, c.system);
    EXPECT_EQ(names.user, c.user);
    EXPECT_EQ(bool(names.flags & kAddrUserNameEdited), c.edited);
    EXPECT_EQ(bool(names.flags & kAddrPersistent), c.persistent);

    // A name learned later replaces only a user name that is not the user's.
    info->SetSystemName("learned");
    EXPECT_EQ(info->GetUserName(), c.edited ? c.user : "learned");
}

constexpr const char* kRaw = "020000000001";
constexpr const char* kVendor = "Acme-000001";

INSTANTIATE_TEST_SUITE_P(
    Table, MergeFlags,
    ::testing::Values(
        // kind, flags: colour, group, system, user, edited, persistent
        MergeCase{Kind::kNew, 0x05, 0x112233, "lab", "FileSys", "FileName", true, false},
        MergeCase{Kind::kNew, 0x0D, 0x112233, "lab", "FileSys", "FileName", true, false},
        MergeCase{Kind::kNew, 0x85, 0x112233, "lab", "FileSys", "FileName", true, true},
        MergeCase{Kind::kNew, 0x8D, 0x112233, "lab", "FileSys", "FileName", true, true},
        MergeCase{Kind::kExisting, 0x05, 0, "", kRaw, kRaw, false, false},
        MergeCase{Kind::kExisting, 0x0D, 0x112233, "lab", "FileSys", "FileName", true, false},
        MergeCase{Kind::kExisting, 0x85, 0, "", kRaw, kRaw, false, false},
        MergeCase{Kind::kExisting, 0x8D, 0x112233, "lab", "FileSys", "FileName", true, true},
        MergeCase{Kind::kUserEdited, 0x05, 0, "", kRaw, "Mine", true, false},
        MergeCase{Kind::kUserEdited, 0x0D, 0x112233, "lab", "FileSys", "FileName", true, false},
        MergeCase{Kind::kUserEdited, 0x85, 0, "", kRaw, "Mine", true, false},
        MergeCase{Kind::kUserEdited, 0x8D, 0x112233, "lab", "FileSys", "FileName", true, true},
        MergeCase{Kind::kVendorNamed, 0x05, 0, "", kVendor, kVendor, false, false},
        MergeCase{Kind::kVendorNamed, 0x0D, 0x112233, "lab", kVendor, "FileName", true, false},
        MergeCase{Kind::kVendorNamed, 0x85, 0, "", kVendor, kVendor, false, false},
        MergeCase{Kind::kVendorNamed, 0x8D, 0x112233, "lab", kVendor, "FileName", true, true}),
    CaseName);

TEST_F(AddrDatabase, FileEntryWithoutGroupClearsTheGroup) {
    const Mac address{0x02, 0, 0, 0, 0, 2};
    CAddrInfo* info = db_.FindOrAddMacAddr(address);
    info->SetGroup(db_.FindOrAddAddrGroup("lab"));
    omDir tree;
    AddToTree(tree, "MAC_DB", new omDirMacAddrName(address), FileValue({0, "", "", "x"}));
    db_.Merge(tree, 0x0D);
    EXPECT_EQ(info->Group(), nullptr);
    EXPECT_EQ(info->GetUserName(), "x");
}

// What a damaged or foreign file puts into addr_db is dropped entry by entry.
TEST_F(AddrDatabase, MergeDropsEntriesThatDoNotBelong) {
    const uint8_t ip4[] = {10, 0, 0, 1};
    omDir tree;
    AddToTree(tree, "MAC_DB", new omDirIp4AddrName(ip4), FileValue({1, "", "", "a"}));
    AddToTree(tree, "MAC_DB", new omDirMacAddrName(Mac{2, 0, 0, 0, 0, 1}), new omValIntData(5));
    AddToTree(tree, "MAC_DB", new omDirMacAddrName(Mac{2, 0, 0, 0, 0, 2}),
              new omDirAddrInfoData(nullptr));
    AddToTree(tree, "MAC_DB", new FailingMacKey(Mac{2, 0, 0, 0, 0, 3}),
              FileValue({1, "", "", "b"}));
    AddToTree(tree, "MAC_DB", new omDirMacAddrName(Mac{2, 0, 0, 0, 0, 4}),
              FileValue({1, "", "", "kept"}));
    AddToTree(tree, "XYZ_DB", new omDirMacAddrName(Mac{2, 0, 0, 0, 0, 5}),
              FileValue({1, "", "", "c"}));
    db_.Merge(tree, 0x8D);

    EXPECT_EQ(Count(AddrFamily::kMac), 1u);
    EXPECT_EQ(Count(AddrFamily::kIp4), 0u);
    const CAddrInfo* kept = db_.Find(omDirMacAddrName(Mac{2, 0, 0, 0, 0, 4}));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetUserName(), "kept");

    omDir noAddresses;
    noAddresses.SetInt("other", 1);
    db_.Merge(noAddresses, 0x8D);
    db_.Merge(omDir(), 0x8D);
    EXPECT_EQ(Count(AddrFamily::kMac), 1u);
}

// Persistent entries go out to a file and come back into another database.
TEST_F(AddrDatabase, PersistentEntriesRoundTripThroughAFile) {
    omDir tree;
    tree.SetInt("other setting", 7);
    EXPECT_EQ(db_.CollectPersistent(tree), 0u);
    EXPECT_TRUE(tree.GetSubDir(kAddrDbDirName)->IsEmpty());

    CAddrInfo* router = db_.FindOrAddMacAddr(Mac{0x00, 0x00, 0x0C, 0, 0, 9});
    router->SetUserName("Router");
    router->SetColor(0x0000FF);
    router->SetGroup(db_.FindOrAddAddrGroup("lab"));
    router->SetPersistent(true);
    const uint8_t ip4[] = {192, 168, 0, 7};
    CAddrInfo* host = db_.FindOrAddIp4Addr(ip4);
    host->SetSystemName("host.example");
    host->SetPersistent(true);
    db_.FindOrAddIp4Addr(std::array<uint8_t, 4>{192, 168, 0, 8});  // not persistent

    ASSERT_EQ(db_.CollectPersistent(tree), 2u);
    omDir stored = tree.GetSubDir(kAddrDbDirName);
    std::vector<std::string> families;
    auto it = stored.NewSubDirIterator();
    while (it->Next()) families.emplace_back(it->CurrentName());
    EXPECT_EQ(families, (std::vector<std::string>{"MAC_DB", "IP4_DB"}));
    const auto* shared =
        static_cast<const omDirAddrInfoData*>(stored.GetSubDir("IP4_DB").FindTypedValue(
            omDirIp4AddrName(ip4), &omDirAddrInfoData::CreateInstance));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->Info(), host);

    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vexa_addrdb_" + std::to_string(::getpid()) + ".ber");
    ASSERT_EQ(omWriteDirToPath(tree, path, &CAddrDatabase::FileFormatId()), kDataOk);
    omDir loaded;
    const int read = omReadDirFromPath(path, loaded, &CAddrDatabase::FileFormatId());
    std::filesystem::remove(path);
    ASSERT_EQ(read, kDataOk);

    CAddrDatabase other;
    ASSERT_TRUE(other.Init());
    other.Merge(loaded, 0x8D);
    const CAddrInfo* loadedRouter = other.Find(omDirMacAddrName(Mac{0x00, 0x00, 0x0C, 0, 0, 9}));
    ASSERT_NE(loadedRouter, nullptr);
    EXPECT_EQ(loadedRouter->GetSystemName(), "Acme-000009");
    EXPECT_EQ(loadedRouter->GetUserName(), "Router");
    EXPECT_EQ(loadedRouter->GetColor(), 0x0000FFu);
    EXPECT_EQ(GroupName(loadedRouter), "lab");
    EXPECT_TRUE(loadedRouter->Flags() & kAddrPersistent);
    const CAddrInfo* loadedHost = other.Find(omDirIp4AddrName(ip4));
    ASSERT_NE(loadedHost, nullptr);
    EXPECT_EQ(loadedHost->GetSystemName(), "host.example");
    EXPECT_EQ(loadedHost->GetUserName(), "host.example");
    EXPECT_EQ(other.GetDir(AddrFamily::kIp4)->GetCount(), 1u);

    // Nothing persistent any more: the old lists go.
    router->SetPersistent(false);
    host->SetPersistent(false);
    EXPECT_EQ(db_.CollectPersistent(tree), 0u);
    EXPECT_TRUE(tree.GetSubDir(kAddrDbDirName)->IsEmpty());
    EXPECT_EQ(tree.GetInt("other setting", 0), 7);
}

TEST_F(AddrDatabase, DefaultNames) {
    const omDirMacAddrName fresh(Mac{0x01, 0x80, 0xC2, 0, 0, 0});
    CAddrInfo* info = db_.ApplyDefaultName(fresh, "Bridge Group");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetSystemName(), "Bridge Group");
    EXPECT_EQ(info->GetUserName(), "Bridge Group");
    EXPECT_EQ(info->Flags(), kAddrSystemNameSet);

    const omDirMacAddrName persistent(Mac{0x02, 0, 0, 0, 0, 7});
    db_.FindOrAdd(persistent)->SetPersistent(true);
    EXPECT_EQ(db_.ApplyDefaultName(persistent, "Local #1")->Flags(),
              kAddrSystemNameSet | kAddrPersistent);

    const omDirMacAddrName edited(Mac{0x02, 0, 0, 0, 0, 8});
    db_.FindOrAdd(edited)->SetUserName("Mine");
    const CAddrInfo* kept = db_.ApplyDefaultName(edited, "Local #2");
    EXPECT_EQ(kept->GetUserName(), "Mine");
    EXPECT_EQ(kept->GetSystemName(), "020000000008");

    // Default names come before the application data file: stored names win.
    omDir tree;
    AddToTree(tree, "MAC_DB", fresh.Clone(), FileValue({0x20, "", "", "Stored"}));
    db_.Merge(tree, 0x8D);
    EXPECT_EQ(info->GetUserName(), "Stored");
    EXPECT_EQ(info->GetSystemName(), "Bridge Group");
    EXPECT_EQ(info->GetColor(), 0x20u);
}

}  // namespace
