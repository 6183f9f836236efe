#include "addressdb/addr_database_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/address_import.h"
#include "addressdb/address_types.h"
#include "addressdb/ether_vendor_table.h"
#include "addressdb/mac_vendor_names.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/library_types.h"
#include "foundation/values/type_registry.h"

namespace fs = std::filesystem;

namespace {

using Mac = std::array<uint8_t, 6>;
using Bytes = std::vector<uint8_t>;

constexpr Mac kRouter{0x00, 0x00, 0x0C, 0, 0, 9};  // the vendor table names it
constexpr Mac kPrinter{0x02, 0, 0, 0, 0, 0x10};
constexpr Mac kNewHost{0x02, 0, 0, 0, 0, 0x20};
constexpr std::array<uint8_t, 4> kServer{192, 168, 0, 7};

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string GroupName(const CAddrInfo* info) {
    const CAddrGroupInfo* group = info ? info->Group() : nullptr;
    return group ? std::string(group->GetRawText().view()) : "";
}

// What an entry looks like to the user.
struct EntryView {
    std::string system;
    std::string user;
    uint32_t color = 0;
    std::string group;
    bool persistent = false;

    bool operator==(const EntryView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const EntryView& e) {
    return os << "{" << e.system << ", " << e.user << ", " << std::hex << e.color << std::dec
              << ", " << e.group << ", " << e.persistent << "}";
}

EntryView View(const CAddrInfo* info) {
    if (!info) return {"<absent>", "", 0, "", false};
    return {std::string(info->GetSystemName().view()), std::string(info->GetUserName().view()),
            info->GetColor(), GroupName(info), (info->Flags() & kAddrPersistent) != 0};
}

class AddrDbFile : public ::testing::Test {
  protected:
    void SetUp() override {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        omRegisterAddressTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
        ASSERT_TRUE(vendors_.Init());
        vendors_.LoadFile(fs::path(VEXA_TEST_DATA_DIR) / "vendors_program" /
                          CEtherVendorTable::kFileName);
        SetMacVendorNames(&vendors_);
        ASSERT_TRUE(db_.Init());
        folder_ = fs::temp_directory_path() /
                  ("vexa_addrdb_file_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        db_.Clear();
        SetMacVendorNames(nullptr);
        fs::remove_all(folder_);
    }

    // The file the tests export: a renamed and coloured router in a group, a
    // server with a learned name, and a temporary address that stays out.
    fs::path ExportSample(CAddrDatabase& db) {
        CAddrInfo* router = db.FindOrAddMacAddr(kRouter);
        router->SetUserName("Router");
        router->SetColor(0x0000FF);
        router->SetGroup(db.FindOrAddAddrGroup("lab"));
        router->SetPersistent(true);
        CAddrInfo* server = db.FindOrAddIp4Addr(kServer);
        server->SetSystemName("server.example");
        server->SetPersistent(true);
        CAddrInfo* newHost = db.FindOrAddMacAddr(kNewHost);
        newHost->SetUserName("New host");
        newHost->SetColor(0x00FF00);
        newHost->SetPersistent(true);
        db.FindOrAddMacAddr(kPrinter);  // temporary
        const fs::path path = folder_ / "sample.omadb";
        EXPECT_EQ(ExportAddrDbFile(db, path), AddrDbFileResult::kOk);
        return path;
    }

    // Every entry of the database, for "nothing changed" comparisons.
    std::vector<std::pair<std::string, EntryView>> Snapshot() const {
        std::vector<std::pair<std::string, EntryView>> all;
        for (size_t f = 0; f < kAddrFamilyCount; ++f) {
            omIteratorPtr<omDirIterator> it(db_.GetDir(static_cast<AddrFamily>(f))->NewIterator());
            while (omDirNamedData* entry = it->Next()) {
                const CAddrInfo* info =
                    db_.Find(*static_cast<const omDirBaseAddrName*>(entry->Key()));
                all.emplace_back(std::string(info->GetRawText().view()), View(info));
            }
        }
        return all;
    }

    CEtherVendorTable vendors_;
    CAddrDatabase db_;
    fs::path folder_;
};

// Export, then import into an empty database: the persistent entries come
// back whole, the temporary one stays out, and only families with
// persistent entries are in the file.
TEST_F(AddrDbFile, ExportImportRoundTrip) {
    CAddrDatabase source;
    ASSERT_TRUE(source.Init());
    const fs::path path = ExportSample(source);

    omDir stored;
    ASSERT_EQ(omReadDirFromPath(path, stored, &CAddrDatabase::FileFormatId()), kDataOk);
    std::vector<std::string> families;
    for (auto it = stored.GetSubDir(kAddrDbDirName).NewSubDirIterator(); it->Next();) {
        families.emplace_back(it->CurrentName());
    }
    EXPECT_EQ(families, (std::vector<std::string>{"MAC_DB", "IP4_DB"}));

    ASSERT_EQ(ImportAddrDbFile(db_, path, AddrDbImportFlags(false, true)), AddrDbFileResult::kOk);
    EXPECT_EQ(View(db_.Find(omDirMacAddrName(kRouter))),
              (EntryView{"Acme-000009", "Router", 0x0000FF, "lab", true}));
    EXPECT_EQ(View(db_.Find(omDirIp4AddrName(kServer))),
              (EntryView{"server.example", "server.example", 0, "", true}));
    EXPECT_EQ(View(db_.Find(omDirMacAddrName(kNewHost))),
              (EntryView{"020000000020", "New host", 0x00FF00, "", true}));
    EXPECT_EQ(db_.Find(omDirMacAddrName(kPrinter)), nullptr);
    EXPECT_EQ(db_.GetDir(AddrFamily::kMac)->GetCount(), 2u);

    // The import's own export is the same file.
    const fs::path again = folder_ / "again.omadb";
    ASSERT_EQ(ExportAddrDbFile(db_, again), AddrDbFileResult::kOk);
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));
}

// A file's names follow the text import's rules: control characters and
// zero bytes go, names that are not UTF-8 are read as Windows-1252, and a
// name keeps at most the field limit; group names too. What is imported is
// exported clean.
TEST_F(AddrDbFile, ImportedNamesAreCleaned) {
    CAddrDatabase source;
    ASSERT_TRUE(source.Init());
    CAddrInfo* router = source.FindOrAddMacAddr(kRouter);
    router->SetUserName("Bad\x01Name\x7f");
    router->SetGroup(
        source.FindOrAddAddrGroup("l\x02"
                                  "ab"));
    router->SetPersistent(true);
    CAddrInfo* printer = source.FindOrAddMacAddr(kPrinter);
    printer->SetUserName(std::string("Pr\0inter", 8));
    printer->SetPersistent(true);
    CAddrInfo* newHost = source.FindOrAddMacAddr(kNewHost);
    newHost->SetUserName("M\xfcller");
    newHost->SetPersistent(true);
    CAddrInfo* server = source.FindOrAddIp4Addr(kServer);
    server->SetSystemName(std::string(3 << 20, 'x'));
    server->SetPersistent(true);
    const fs::path path = folder_ / "hostile.omadb";
    ASSERT_EQ(ExportAddrDbFile(source, path), AddrDbFileResult::kOk);

    ASSERT_EQ(ImportAddrDbFile(db_, path, AddrDbImportFlags(true, true)), AddrDbFileResult::kOk);
    EXPECT_EQ(View(db_.Find(omDirMacAddrName(kRouter))),
              (EntryView{"Acme-000009", "BadName", 0, "lab", true}));
    EXPECT_EQ(db_.Find(omDirAddrGroupName("l\x02"
                                          "ab")),
              nullptr);
    EXPECT_EQ(db_.Find(omDirMacAddrName(kPrinter))->GetUserName().view(), "Printer");
    EXPECT_EQ(db_.Find(omDirMacAddrName(kNewHost))->GetUserName().view(), "M\xc3\xbcller");
    const std::string cut(kImportFieldMaxLength, 'x');
    EXPECT_EQ(View(db_.Find(omDirIp4AddrName(kServer))), (EntryView{cut, cut, 0, "", true}));

    const fs::path again = folder_ / "again.omadb";
    ASSERT_EQ(ExportAddrDbFile(db_, again), AddrDbFileResult::kOk);
    EXPECT_LT(fs::file_size(again), 4096u);
}

TEST_F(AddrDbFile, ExportWithNothingPersistentWritesNoFile) {
    db_.FindOrAddMacAddr(kPrinter);
    const fs::path path = folder_ / "none.omadb";
    EXPECT_EQ(ExportAddrDbFile(db_, path), AddrDbFileResult::kNothingPersistent);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(AddrDbFileMessageId(AddrDbFileResult::kNothingPersistent), 3006u);
}

// A failed export leaves what was there and no stray files.
TEST_F(AddrDbFile, ExportFailuresKeepTheOldFile) {
    db_.FindOrAddMacAddr(kPrinter)->SetPersistent(true);
    EXPECT_EQ(ExportAddrDbFile(db_, folder_ / "missing" / "x.omadb"),
              AddrDbFileResult::kOpenForWriteFailed);

    const fs::path blocked = folder_ / "blocked.omadb";
    fs::create_directory(blocked);  // a folder where the file should go: refused before writing
    EXPECT_EQ(ExportAddrDbFile(db_, blocked), AddrDbFileResult::kOpenForWriteFailed);
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

struct ImportCase {
    bool overwrite;
    bool persistent;
    EntryView router;   // existing: user-edited name over a vendor name
    EntryView printer;  // existing: named by nobody
    EntryView newHost;  // absent before the import
};

void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << (c.overwrite ? "overwrite" : "retain") << (c.persistent ? ", persistent" : "");
}

class ImportOptions : public AddrDbFile, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportOptions, MergeAsChosen) {
    const ImportCase& c = GetParam();
    EXPECT_EQ(AddrDbImportFlags(c.overwrite, c.persistent),
              0x05u | (c.overwrite ? 0x08u : 0u) | (c.persistent ? 0x80u : 0u));
    fs::path path;
    {
        CAddrDatabase source;
        ASSERT_TRUE(source.Init());
        path = ExportSample(source);
        // The printer goes into the file with a name and colour of its own.
        CAddrInfo* printer = source.FindOrAddMacAddr(kPrinter);
        printer->SetUserName("Printer");
        printer->SetColor(0x123456);
        printer->SetPersistent(true);
        ASSERT_EQ(ExportAddrDbFile(source, path), AddrDbFileResult::kOk);
    }
    CAddrInfo* router = db_.FindOrAddMacAddr(kRouter);
    router->SetUserName("Mine");
    router->SetColor(0x111111);
    router->SetGroup(db_.FindOrAddAddrGroup("office"));
    db_.FindOrAddMacAddr(kPrinter);

    ASSERT_EQ(ImportAddrDbFile(db_, path, AddrDbImportFlags(c.overwrite, c.persistent)),
              AddrDbFileResult::kOk);
    EXPECT_EQ(View(db_.Find(omDirMacAddrName(kRouter))), c.router);
    EXPECT_EQ(View(db_.Find(omDirMacAddrName(kPrinter))), c.printer);
    EXPECT_EQ(View(db_.Find(omDirMacAddrName(kNewHost))), c.newHost);
}

const EntryView kRouterKept{"Acme-000009", "Mine", 0x111111, "office", false};
const EntryView kPrinterKept{"020000000010", "020000000010", 0, "", false};

INSTANTIATE_TEST_SUITE_P(
    Table, ImportOptions,
    ::testing::Values(ImportCase{false,
                                 false,
                                 kRouterKept,
                                 kPrinterKept,
                                 {"020000000020", "New host", 0x00FF00, "", false}},
                      ImportCase{false,
                                 true,
                                 kRouterKept,
                                 kPrinterKept,
                                 {"020000000020", "New host", 0x00FF00, "", true}},
                      // The vendor name stays; the file's user name, colour and group win.
                      ImportCase{true,
                                 false,
                                 {"Acme-000009", "Router", 0x0000FF, "lab", false},
                                 {"020000000010", "Printer", 0x123456, "", false},
                                 {"020000000020", "New host", 0x00FF00, "", false}},
                      ImportCase{true,
                                 true,
                                 {"Acme-000009", "Router", 0x0000FF, "lab", true},
                                 {"020000000010", "Printer", 0x123456, "", true},
                                 {"020000000020", "New host", 0x00FF00, "", true}}),
    [](const ::testing::TestParamInfo<ImportCase>& info) {
        return std::string(info.param.overwrite ? "Overwrite" : "Retain") +
               (info.param.persistent ? "Persistent" : "Temporary");
    });

// Files that are not whole address database files are refused before
// anything is merged.
TEST_F(AddrDbFile, UnreadableFilesChangeNothing) {
    CAddrDatabase source;
    ASSERT_TRUE(source.Init());
    const Bytes good = ReadBytes(ExportSample(source));
    ASSERT_GT(good.size(), 40u);

    // Another kind of stored tree: the same content under another identifier.
    const fs::path settings = folder_ / "settings.omadb";
    {
        omDir tree;
        ASSERT_GT(source.CollectPersistent(tree), 0u);
        const uint32_t arcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 1};
        const omObjectIdentifier other(arcs);
        ASSERT_EQ(omWriteDirToPath(tree, settings, &other), kDataOk);
    }
    const fs::path garbage = folder_ / "garbage.omadb";
    WriteBytes(garbage, Bytes(300, 0xA5));
    const fs::path empty = folder_ / "empty.omadb";
    WriteBytes(empty, {});

    db_.FindOrAddMacAddr(kRouter)->SetUserName("Mine");
    db_.FindOrAddMacAddr(kPrinter)->SetPersistent(true);
    const auto before = Snapshot();
    const uint32_t flags = AddrDbImportFlags(true, true);
    const std::pair<fs::path, AddrDbFileResult> cases[] = {
        {folder_ / "missing.omadb", AddrDbFileResult::kOpenForReadFailed},
        {folder_, AddrDbFileResult::kOpenForReadFailed},
        {settings, AddrDbFileResult::kWrongType},
        {garbage, AddrDbFileResult::kReadFailed},
        {empty, AddrDbFileResult::kReadFailed},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ImportAddrDbFile(db_, path, flags), expected) << path;
    }
    EXPECT_EQ(AddrDbFileMessageId(AddrDbFileResult::kOpenForReadFailed), 174u);
    EXPECT_EQ(AddrDbFileMessageId(AddrDbFileResult::kWrongType), 23002u);
    EXPECT_EQ(AddrDbFileMessageId(AddrDbFileResult::kReadFailed), 176u);

    // Cut short anywhere: refused.
    const fs::path cut = folder_ / "cut.omadb";
    for (size_t length = 0; length < good.size(); ++length) {
        WriteBytes(cut, Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)));
        EXPECT_NE(ImportAddrDbFile(db_, cut, flags), AddrDbFileResult::kOk) << length;
    }
    EXPECT_EQ(Snapshot(), before);

    // One damaged byte anywhere: refused, or read as some other valid file;
    // never a crash or a half-merged file.
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t flip : {uint8_t{0xFF}, uint8_t{0x01}, uint8_t{0x80}}) {
            Bytes damaged = good;
            damaged[at] ^= flip;
            WriteBytes(cut, damaged);
            CAddrDatabase scratch;
            ASSERT_TRUE(scratch.Init());
            if (ImportAddrDbFile(scratch, cut, flags) != AddrDbFileResult::kOk) {
                for (size_t f = 0; f < kAddrFamilyCount; ++f) {
                    EXPECT_EQ(scratch.GetDir(static_cast<AddrFamily>(f))->GetCount(), 0u)
                        << "byte " << at;
                }
            }
        }
    }
}

}  // namespace
