/*
 * Checks the path helpers on Linux: splitting off the directory part, dropping one trailing slash,
 * finding the running program's folder and creating nested directories.
 */
#include "foundation/values/path_utils.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(PathUtils, SplitsLinuxPaths) {
    struct Case {
        const char* path;
        const char* directory;
        const char* stripped;
    };
    // The directory part drops the last component but keeps "/" for root-level paths; only one
    // trailing slash is removed per call.
    const Case cases[] = {
        {"/home/u/a.txt", "/home/u", "/home/u/a.txt"},
        {"rel/dir/", "rel/dir", "rel/dir"},
        {"a.txt", "", "a.txt"},
        {"/a.txt", "/", "/a.txt"},
        {"/", "/", "/"},
        {"", "", ""},
        {"dir//", "dir/", "dir/"},         // one slash at a time
        {"C:\\dir\\f", "", "C:\\dir\\f"},  // "\" is a file-name character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDirectoryPart(c.path), c.directory);
        EXPECT_EQ(StripTrailingSlash(c.path), c.stripped);
    }
}

TEST(PathUtils, ModuleDirectoryIsTheTestProgramsFolder) {
    // /proc/self/exe links to the running test binary.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetModuleDirectory(), self.parent_path().string());
}

TEST(PathUtils, CreateDirectoryPathMakesMissingParents) {
    std::string dir = (fs::temp_directory_path() / "vexa-paths-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, giving a fresh folder that is removed at the end.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path root = dir;
    EXPECT_TRUE(CreateDirectoryPath((root / "a/b/c/").string()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_TRUE(CreateDirectoryPath((root / "a/b").string()));  // exists already
    EXPECT_TRUE(CreateDirectoryPath("/"));
    // An empty path fails, as do a path naming a regular file and one that runs through it.
    EXPECT_FALSE(CreateDirectoryPath(""));
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(CreateDirectoryPath((root / "file").string()));
    EXPECT_FALSE(CreateDirectoryPath((root / "file/below").string()));
    fs::remove_all(root);
}

}  // namespace
