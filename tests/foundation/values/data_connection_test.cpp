#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ber_builder.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/library_types.h"
#include "foundation/values/memory_byte_stream.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/val_string_data.h"

namespace fs = std::filesystem;

namespace {

using ber::Bytes;

// A value of a class that has no type identifier: a tree holding it cannot be
// stored.
class UnstoredValue : public omValBaseData {
  public:
    static omValBaseData* CreateInstance() { return new UnstoredValue; }
    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return new UnstoredValue; }
    bool Assign(const omValBaseData&) override { return true; }
};

class DataConnection : public ::testing::Test {
  protected:
    void SetUp() override {
        omRegisterLibraryTypes(omTypeRegistry::Shared());
        ASSERT_TRUE(omTypeRegistry::Shared().Build());
        folder_ = fs::temp_directory_path() /
                  ("vexa_dataconn_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(folder_, fs::perms::owner_all, ec);
        fs::remove_all(folder_, ec);
    }

    fs::path Path(const char* name) const { return folder_ / name; }

    static void WriteBytes(const fs::path& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static Bytes ReadBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A tree of several stream blocks: a long string and a sub-directory.
    static omDir SampleTree() {
        omDir tree;
        tree.SetInt("count", 42);
        tree.SetString("long", std::string(10000, 'x'));
        tree.GetOrCreateSubDir("sub").SetString("name", "value");
        return tree;
    }

    fs::path folder_;
};

TEST_F(DataConnection, TreeRoundTripsThroughAFile) {
    const fs::path path = Path("tree.ber");
    ASSERT_EQ(omWriteDirToPath(SampleTree(), path, nullptr), kDataOk);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tree.ber"});

    omDir read;
    ASSERT_EQ(omReadDirFromPath(path, read, nullptr), kDataOk);
    EXPECT_EQ(read.GetInt("count", 0), 42);
    EXPECT_EQ(std::string(read.GetString("long", "")), std::string(10000, 'x'));
    EXPECT_STREQ(read.GetSubDir("sub").GetString("name", ""), "value");
}

TEST_F(DataConnection, ReadResultsOfDamagedFiles) {
    const fs::path good = Path("good.ber");
    ASSERT_EQ(omWriteDirToPath(SampleTree(), good, nullptr), kDataOk);
    const Bytes stored = ReadBytes(good);
    const uint32_t otherFormatArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 1};
    const omObjectIdentifier otherFormat(otherFormatArcs);
    // A stream whose type table names the unregistered identifier 4.3.
    const Bytes unregistered = ber::Cat(
        {ber::VendorOid({2, 2}), ber::Int(1), ber::VendorOid({4, 3}), ber::Int(0), ber::Int(0)});

    struct Case {
        const char* name;
        Bytes bytes;
        const omObjectIdentifier* format;
        int expected;
    };
    const Case cases[] = {
        {"empty", {}, nullptr, kDataNothing},
        {"other format", stored, &otherFormat, kDataWrongFormat},
        {"unregistered type", unregistered, nullptr, kDataWrongFormat},
        {"cut in the middle", Bytes(stored.begin(), stored.begin() + stored.size() / 2), nullptr,
         kDataBadData},
        {"cut by one byte", Bytes(stored.begin(), stored.end() - 1), nullptr, kDataBadData},
        {"not a stored stream", Bytes(100, 0xFF), nullptr, kDataBadData},
        // A null root, which nothing writes: the read must not succeed with no tree.
        {"no tree", ber::File(ber::Header({}, {}), ber::Int(0)), nullptr, kDataNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Path("case.ber");
        WriteBytes(path, c.bytes);
        omDir handle;
        handle.SetInt("kept", 1);
        const omDirBaseContainer* before = handle.Get();
        EXPECT_EQ(omReadDirFromPath(path, handle, c.format), c.expected);
        EXPECT_EQ(handle.Get(), before);  // a failed read leaves the handle alone
    }
    omDir handle;
    EXPECT_EQ(omReadDirFromPath(Path("missing.ber"), handle, nullptr), kDataNoFile);
    EXPECT_EQ(omReadDirFromPath(folder_, handle, nullptr), kDataNoFile);
    EXPECT_EQ(omReadDirFromFile(nullptr, handle, nullptr, 0), kDataNoFile);
}

// Whatever makes a write fail, the file it was to replace stays as it was
// and no partial file is left beside it.
TEST_F(DataConnection, FailedWritesLeaveThePreviousFileWhole) {
    const fs::path path = Path("settings.ber");
    ASSERT_EQ(omWriteDirToPath(SampleTree(), path, nullptr), kDataOk);
    const Bytes previous = ReadBytes(path);

    EXPECT_EQ(omWriteDirToPath(omDir(), path, nullptr), kDataNothing);

    omDir unstored;
    unstored.SetInt("a", 1);
    omValRef value(new UnstoredValue);
    unstored.SetValue("b", value.Get());
    EXPECT_EQ(omWriteDirToPath(unstored, path, nullptr), kDataNoFile);

    {
        // The file system refuses the bytes after the first kilobyte.
        struct rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = omWriteDirToPath(SampleTree(), path, nullptr);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(result, kDataBadData);
    }

    EXPECT_EQ(ReadBytes(path), previous);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"settings.ber"});

    EXPECT_EQ(omWriteDirToPath(SampleTree(), Path("no/such/folder.ber"), nullptr), kDataNoFile);
    EXPECT_EQ(omWriteDirToPath(omDir(), Path("absent.ber"), nullptr), kDataNothing);
    EXPECT_FALSE(fs::exists(Path("absent.ber")));
}

TEST_F(DataConnection, UnwritableFolderLeavesThePreviousFileWhole) {
    const fs::path path = Path("settings.ber");
    ASSERT_EQ(omWriteDirToPath(SampleTree(), path, nullptr), kDataOk);
    const Bytes previous = ReadBytes(path);
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder_.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
    omDir tree;
    tree.SetInt("other", 2);
    EXPECT_EQ(omWriteDirToPath(tree, path, nullptr), kDataNoFile);
    EXPECT_EQ(ReadBytes(path), previous);
}

TEST_F(DataConnection, ReplacingKeepsPermissionsAndSymbolicLinks) {
    const fs::path real = Path("real.ber");
    ASSERT_EQ(omWriteDirToPath(SampleTree(), real, nullptr), kDataOk);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = Path("link.ber");
    fs::create_symlink(real, link);

    omDir tree;
    tree.SetInt("replaced", 1);
    ASSERT_EQ(omWriteDirToPath(tree, link, nullptr), kDataOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    omDir read;
    ASSERT_EQ(omReadDirFromPath(real, read, nullptr), kDataOk);
    EXPECT_EQ(read.GetInt("replaced", 0), 1);
}

}  // namespace
