// The starter's private folder: private, gone with its object, and folders
// that killed programs left behind are removed by the next program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/capture/starter_client.h"
#include "tests/platform/ended_process.h"

namespace fs = std::filesystem;

namespace {

TEST(PrivateRuntimeFolder, RemovesWhatEndedProgramsLeftAndKeepsTheRest) {
    char pattern[] = "/tmp/runtime-base-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path base = pattern;
    const std::string savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = savedRuntime ? savedRuntime : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", pattern, 1);

    const fs::path stale = base / ("vexa-" + std::to_string(EndedProcess()) + "-Ab3dEf");
    const fs::path running = base / ("vexa-" + std::to_string(getpid()) + "-Zz9yXw");
    const fs::path foreign = base / "vexa-someone";
    const fs::path notAFolder = base / ("vexa-" + std::to_string(EndedProcess()) + "-qQqQqQ");
    for (const fs::path& folder : {stale, running, foreign}) {
        fs::create_directory(folder);
        std::ofstream(folder / "om1") << "left";
        std::ofstream(folder / platform::ProcessFolder::kLockFileName) << "";
    }
    std::ofstream(notAFolder) << "a file";
    // A running program holds the lock of its folder.
    const int held =
        open((running / platform::ProcessFolder::kLockFileName).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

    std::string error;
    {
        auto folder = platform::PrivateRuntimeFolder::Make(&error);
        ASSERT_TRUE(folder) << error;
        EXPECT_EQ(fs::path(folder->Path()).parent_path(), base);
        EXPECT_EQ(fs::path(folder->Path())
                      .filename()
                      .string()
                      .rfind("vexa-" + std::to_string(getpid()) + "-", 0),
                  0u);
        struct stat st {};
        ASSERT_EQ(lstat(folder->Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_FALSE(fs::exists(stale)) << "left by a program that ended";
        EXPECT_TRUE(fs::exists(running)) << "a running program's folder stays";
        EXPECT_TRUE(fs::exists(foreign));
        EXPECT_TRUE(fs::exists(notAFolder));
        ASSERT_TRUE(fs::exists(folder->Path()));
        const std::string path = folder->Path();
        folder.reset();
        EXPECT_FALSE(fs::exists(path)) << "gone with its object";
    }

    close(held);
    if (savedTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", savedTmp.c_str(), 1);
    if (savedRuntime) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::remove_all(base);
}

}  // namespace
