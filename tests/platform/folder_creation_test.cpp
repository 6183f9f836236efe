#include "platform/folder_creation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
