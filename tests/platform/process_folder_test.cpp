// Folders of running processes: a folder goes with its object, and the next
// one of the same prefix removes those whose owners no longer hold their lock.
#include "platform/process_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/plain_user.h"
#include "tests/platform/ended_process.h"

namespace fs = std::filesystem;

namespace {

// A folder of the prefix with a lock file that this test locks, as its
// owner would; -1 when it cannot be made.
int MakeLockedFolder(const fs::path& folder) {
    fs::create_directory(folder);
    const int fd = open((folder / platform::ProcessFolder::kLockFileName).c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(ProcessFolder, RemovesOnlyTheFoldersOfItsPrefixWhoseLockIsFree) {
    platform::ProcessFolder base;
    ASSERT_TRUE(base.Create(fs::temp_directory_path(), "vexa-process-folder-test-"));
    const std::string ended = std::to_string(EndedProcess());
    const std::string self = std::to_string(getpid());
    const fs::path root(base.Path());
    // Left by a program that was killed: its lock file is there, unlocked.
    const fs::path stale = root / ("run-" + ended + "-Ab3dEf");
    // The id of a process that ended here is a running program's id in
    // another PID namespace: its lock is what counts.
    const fs::path otherNamespace = root / ("run-" + ended + "-Qq1wEr");
    // Our own id, but nobody holds the lock: a leftover all the same.
    const fs::path reused = root / ("run-" + self + "-Zz9yXw");
    // No lock file: a folder being made, or not one of ours.
    const fs::path unlocked = root / ("run-" + ended + "-Mm5nBv");
    const fs::path otherPrefix = root / ("walk-" + ended + "-Ab3dEf");
    const fs::path longerPrefix = root / ("run-app-" + ended + "-Ab3dEf");
    for (const fs::path& folder : {stale, reused, otherPrefix, longerPrefix}) {
        fs::create_directory(folder);
        std::ofstream(folder / platform::ProcessFolder::kLockFileName) << "";
    }
    fs::create_directory(unlocked);
    std::ofstream(unlocked / "left") << "left";
    const int held = MakeLockedFolder(otherNamespace);
    ASSERT_GE(held, 0);

    std::string made;
    {
        platform::ProcessFolder folder;
        ASSERT_TRUE(folder.Create(base.Path(), "run-"));
        made = folder.Path();
        EXPECT_EQ(fs::path(made).filename().string().rfind("run-" + self + "-", 0), 0u);
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_FALSE(fs::exists(stale)) << "left by a program that was killed";
        EXPECT_FALSE(fs::exists(reused));
        EXPECT_TRUE(fs::exists(otherNamespace)) << "a running program's folder stays";
        EXPECT_TRUE(fs::exists(unlocked));
        EXPECT_TRUE(fs::exists(otherPrefix));
        EXPECT_TRUE(fs::exists(longerPrefix));

        // The new folder is locked while it lives: a clean-up of another
        // program leaves it.
        platform::ProcessFolder other;
        ASSERT_TRUE(other.Create(base.Path(), "run-"));
        EXPECT_TRUE(fs::is_directory(made));
    }
    EXPECT_FALSE(fs::exists(made)) << "gone with its object";
    close(held);
    platform::ProcessFolder after;
    ASSERT_TRUE(after.Create(base.Path(), "run-"));
    EXPECT_FALSE(fs::exists(otherNamespace)) << "its lock was given up";

    const std::string path = base.Path();
    after.Remove();
    base.Remove();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(platform::ProcessFolder().Create(path, "run-")) << "no base folder";
}

// What another program or user plants where the clean-up looks: only this
// user's stale folders go, each with what it holds but nothing a link in it
// leads to.
TEST(ProcessFolder, RemovesStaleFoldersWithoutFollowingWhatWasPlanted) {
    platform::ProcessFolder base;
    ASSERT_TRUE(base.Create(fs::temp_directory_path(), "vexa-process-folder-test-"));
    const fs::path root(base.Path());
    const std::string ended = std::to_string(EndedProcess());
    const auto staleFolder = [&](const fs::path& folder) {
        fs::create_directories(folder / "sub" / "deeper");
        std::ofstream(folder / platform::ProcessFolder::kLockFileName) << "";
        std::ofstream(folder / "sub" / "deeper" / "file") << "x";
    };
    // Files that must survive, and links to them from the stale folders.
    const fs::path kept = root / "kept";
    staleFolder(kept);
    const fs::path stale = root / ("run-" + ended + "-Ab3dEf");
    staleFolder(stale);
    fs::create_directory_symlink(kept, stale / "link");
    fs::create_directory_symlink(kept, stale / "sub" / "link");
    // A stale-looking name that is a link to another folder.
    const fs::path swapped = root / ("run-" + ended + "-Lk9mNb");
    fs::create_directory_symlink(kept, swapped);
    // A stale-looking folder of another user.
    const PlainUser other;
    const fs::path othersFolder = root / ("run-" + ended + "-Ot4hEr");
    if (other.WhyNot().empty()) {
        staleFolder(othersFolder);
        for (const char* name : {"", ".lock", "sub", "sub/deeper", "sub/deeper/file"}) {
            ASSERT_EQ(lchown((othersFolder / name).c_str(), other.Uid(), other.Gid()), 0);
        }
    }

    platform::ProcessFolder folder;
    ASSERT_TRUE(folder.Create(base.Path(), "run-"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_TRUE(fs::is_symlink(swapped)) << "a link is not a folder of ours";
    for (const fs::path& file :
         {kept / platform::ProcessFolder::kLockFileName, kept / "sub" / "deeper" / "file"}) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    if (other.WhyNot().empty()) {
        EXPECT_TRUE(fs::exists(othersFolder / "sub" / "deeper" / "file"));
    } else {
        std::printf("another user's folder not tried: %s\n", other.WhyNot().c_str());
    }
}

}  // namespace
