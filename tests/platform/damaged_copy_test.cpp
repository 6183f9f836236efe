#include "platform/damaged_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::DamagedCopyMode;

class DamagedCopyTest : public ::testing::TestWithParam<DamagedCopyMode> {
  protected:
    DamagedCopyTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-damaged-XXXXXX").string();
        folder_ = ::mkdtemp(dir.data());
        file_ = folder_ / "settings";
    }
    ~DamagedCopyTest() override { fs::remove_all(folder_); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // The file stays for a copy and is gone after a move.
    void ExpectSourceAfterKeeping(const std::string& text) const {
        if (GetParam() == DamagedCopyMode::kCopy) {
            EXPECT_EQ(Read(file_), text);
        } else {
            EXPECT_FALSE(fs::exists(file_));
        }
    }

    fs::path folder_;
    fs::path file_;
};

// Each damage is kept under a name of its own: the first damaged settings
// are not lost to a second damage.
TEST_P(DamagedCopyTest, OlderCopiesAreKeptAndTheNextNumberIsTaken) {
    const fs::path first = folder_ / "settings.damaged";
    const fs::path second = folder_ / "settings.damaged.1";
    Write(file_, "first damage");
    EXPECT_EQ(platform::KeepDamagedCopy(file_, GetParam()), first);
    ExpectSourceAfterKeeping("first damage");
    Write(file_, "second damage");
    EXPECT_EQ(platform::KeepDamagedCopy(file_, GetParam()), second);
    ExpectSourceAfterKeeping("second damage");
    EXPECT_EQ(Read(first), "first damage");
    EXPECT_EQ(Read(second), "second damage");
}

// Whatever mode the damaged file had, the copy kept aside is the user's alone.
TEST_P(DamagedCopyTest, TheKeptCopyIsPrivate) {
    Write(file_, "damaged");
    ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
    const fs::path kept = platform::KeepDamagedCopy(file_, GetParam());
    ASSERT_FALSE(kept.empty());
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A link planted at the copy's name, to a file or to nowhere, is never
// written through nor replaced.
TEST_P(DamagedCopyTest, ALinkPlantedAtTheNameIsLeftAlone) {
    const fs::path victim = folder_ / "victim";
    Write(victim, "keep me");
    for (const fs::path& target : {victim, folder_ / "nowhere"}) {
        SCOPED_TRACE(target.filename().string());
        fs::remove_all(folder_ / "settings.damaged");
        fs::remove_all(folder_ / "settings.damaged.1");
        fs::create_symlink(target, folder_ / "settings.damaged");
        Write(file_, "damaged");
        EXPECT_EQ(platform::KeepDamagedCopy(file_, GetParam()), folder_ / "settings.damaged.1");
        EXPECT_TRUE(fs::is_symlink(folder_ / "settings.damaged"));
        EXPECT_EQ(Read(victim), "keep me");
        EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
        EXPECT_EQ(Read(folder_ / "settings.damaged.1"), "damaged");
    }
}

TEST_P(DamagedCopyTest, NoFreeNameOrNoFileKeepsNothing) {
    EXPECT_TRUE(platform::KeepDamagedCopy(file_, GetParam()).empty()) << "no file";
    Write(file_, "damaged");
    for (int n = 0; n < platform::kMaxDamagedCopies; ++n) {
        Write(folder_ / ("settings.damaged" + (n ? "." + std::to_string(n) : std::string())),
              "older");
    }
    EXPECT_TRUE(platform::KeepDamagedCopy(file_, GetParam()).empty());
    EXPECT_EQ(Read(file_), "damaged");
    EXPECT_EQ(Read(folder_ / "settings.damaged.99"), "older");
}

// The copy is made only of a regular file's bytes (a FIFO planted at the name
// is neither waited on nor copied), and stays this process's own even in a
// folder of another owner (root run in a user's folder).
TEST(DamagedCopy, ACopyIsMadeOfARegularFileAndStaysTheProcesssOwn) {
    std::string dir = (fs::temp_directory_path() / "vexa-damaged-XXXXXX").string();
    const fs::path folder = ::mkdtemp(dir.data());
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_TRUE(platform::KeepDamagedCopy(folder / "fifo", DamagedCopyMode::kCopy).empty());
    EXPECT_FALSE(fs::exists(folder / "fifo.damaged"));
    if (::geteuid() == 0) {
        std::ofstream(folder / "settings") << "damaged";
        ASSERT_EQ(::chown(folder.c_str(), 54321, 54321), 0);
        const fs::path kept =
            platform::KeepDamagedCopy(folder / "settings", DamagedCopyMode::kCopy);
        struct stat info {};
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Modes, DamagedCopyTest,
                         ::testing::Values(DamagedCopyMode::kCopy, DamagedCopyMode::kMove),
                         [](const auto& info) {
                             return info.param == DamagedCopyMode::kCopy ? "Copy" : "Move";
                         });

}  // namespace
