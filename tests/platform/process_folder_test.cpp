// Folders of running processes: a folder goes with its object, and the next
// one of the same prefix removes those whose processes ended.
#include "platform/process_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/ended_process.h"

namespace fs = std::filesystem;

namespace {

TEST(ProcessFolder, RemovesOnlyTheFoldersOfItsPrefixWhoseProcessesEnded) {
    platform::ProcessFolder base;
    ASSERT_TRUE(base.Create(fs::temp_directory_path(), "vexa-process-folder-test-"));
    const std::string ended = std::to_string(EndedProcess());
    const fs::path stale = fs::path(base.Path()) / ("run-" + ended + "-Ab3dEf");
    const fs::path running = fs::path(base.Path()) / ("run-" + std::to_string(getpid()) + "-Zz9yXw");
    const fs::path otherPrefix = fs::path(base.Path()) / ("walk-" + ended + "-Ab3dEf");
    const fs::path longerPrefix = fs::path(base.Path()) / ("run-app-" + ended + "-Ab3dEf");
    for (const fs::path& folder : {stale, running, otherPrefix, longerPrefix}) {
        fs::create_directory(folder);
        std::ofstream(folder / "left") << "left";
    }

    std::string made;
    {
        platform::ProcessFolder folder;
        ASSERT_TRUE(folder.Create(base.Path(), "run-"));
        made = folder.Path();
        EXPECT_EQ(fs::path(made).filename().string().rfind("run-" + std::to_string(getpid()) + "-", 0),
                  0u);
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_FALSE(fs::exists(stale)) << "left by a process that ended";
        EXPECT_TRUE(fs::exists(running)) << "a running process's folder stays";
        EXPECT_TRUE(fs::exists(otherPrefix));
        EXPECT_TRUE(fs::exists(longerPrefix));
    }
    EXPECT_FALSE(fs::exists(made)) << "gone with its object";

    const std::string path = base.Path();
    base.Remove();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(platform::ProcessFolder().Create(path, "run-")) << "no base folder";
}

}  // namespace
