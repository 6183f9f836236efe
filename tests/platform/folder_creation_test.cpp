#include "platform/folder_creation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class FolderCreationTest : public ::testing::Test {
  protected:
    FolderCreationTest() {
        std::string dir = (fs::temp_directory_path() / "vexa-folders-XXXXXX").string();
        folder_ = ::mkdtemp(dir.data());
    }
    ~FolderCreationTest() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// A folder named through a link whose target does not exist yet is made
// where the link points; what cannot be made says why.
TEST_F(FolderCreationTest, LinksToMissingFoldersAreFollowedAndFailuresTellTheirReason) {
    fs::create_symlink(folder_ / "elsewhere" / "reports", folder_ / "reports");
    EXPECT_TRUE(platform::MakeFolders(folder_ / "reports"));
    EXPECT_TRUE(fs::is_directory(folder_ / "elsewhere" / "reports"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "reports"));
    EXPECT_TRUE(platform::MakeFolders(folder_ / "reports" / "charts/"));
    EXPECT_TRUE(fs::is_directory(folder_ / "elsewhere" / "reports" / "charts"));

    fs::create_symlink("relative", folder_ / "rel");
    EXPECT_TRUE(platform::MakeFolders(folder_ / "rel" / "below"));
    EXPECT_TRUE(fs::is_directory(folder_ / "relative" / "below"));

    std::ofstream(folder_ / "file") << "x";
    fs::create_symlink("loop2", folder_ / "loop1");
    fs::create_symlink("loop1", folder_ / "loop2");
    fs::create_symlink(folder_ / "file", folder_ / "to-file");
    const struct {
        fs::path folder;
        int error;
    } kRefused[] = {
        {folder_ / "file", ENOTDIR},          {folder_ / "file" / "below", ENOTDIR},
        {folder_ / "to-file", ENOTDIR},       {folder_ / "loop1", ELOOP},
        {folder_ / "loop1" / "below", ELOOP}, {"", ENOENT},
    };
    for (const auto& c : kRefused) {
        errno = 0;
        EXPECT_FALSE(platform::MakeFolders(c.folder)) << c.folder;
        EXPECT_EQ(errno, c.error) << c.folder;
    }
}

// Under a umask that opens folders to the group (002, usual with a private
// group per user), folders made for the user alone are still 0700, through a
// link too; the others follow the umask.
TEST_F(FolderCreationTest, FoldersForTheUserAloneAreClosedToOthersWhateverTheUmask) {
    fs::create_symlink(folder_ / "target", folder_ / "settings");
    const mode_t saved = ::umask(002);
    EXPECT_TRUE(platform::MakeFolders(folder_ / "settings" / "vexa", true));
    EXPECT_TRUE(platform::MakeFolders(folder_ / "shared" / "reports"));
    ::umask(saved);
    const auto mode = [](const fs::path& p) {
        struct stat info {};
        return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(mode(folder_ / "target"), 0700u);
    EXPECT_EQ(mode(folder_ / "target" / "vexa"), 0700u);
    EXPECT_EQ(mode(folder_ / "shared" / "reports"), 0775u);
}

}  // namespace
