// "inst" and "uninst" on a copy of the starter, as root only, in a folder
// that only root can change, with a capture group of the test's own that is
// deleted afterwards.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "starter/starter_command.h"
#include "tests/run_program.h"

namespace fs = std::filesystem;

namespace {

// Processes that leave root cannot be looked into by the leak checker.
const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

std::string FdCapabilities(int fd) {
    cap_t caps = cap_get_fd(fd);
    if (!caps) return "";
    char* text = cap_to_text(caps, nullptr);
    std::string result = text ? text : "";
    cap_free(text);
    cap_free(caps);
    return result;
}

std::string FileCapabilities(const fs::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string caps = fd >= 0 ? FdCapabilities(fd) : "";
    if (fd >= 0) close(fd);
    return caps;
}

bool OnlyRootChanges(const fs::path& folder) {
    for (fs::path p = folder;; p = p.parent_path()) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return false;
        }
        if (p == p.parent_path()) return true;
    }
}

// A folder only root can change, with a copy of the starter, and a capture
// group name of the test's own; both go at the end.
class InstallFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "setting file capabilities needs root";
        for (const char* base : {"/run", "/var/lib", "/opt"}) {
            if (!OnlyRootChanges(base)) continue;
            std::string pattern = std::string(base) + "/vexa-starter-XXXXXX";
            if (!mkdtemp(pattern.data())) continue;
            folder_ = pattern;
            break;
        }
        if (folder_.empty()) GTEST_SKIP() << "no folder here that only root can change";
        fs::permissions(folder_, fs::perms(0755));
        starter_ = folder_ / "Wirekeep";
        fs::copy_file(WIREKEEP_PATH, starter_);
        group_ = "vxcap" + std::to_string(getpid());
        ASSERT_EQ(getgrnam(group_.c_str()), nullptr);
    }

    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
        if (getgrnam(group_.c_str())) {
            std::string ignored;
            RunProgram({"/usr/sbin/groupdel", group_}, {}, &ignored);
        }
    }

    int Starter(const std::string& words, std::string* output = nullptr) {
        std::string ignored;
        return RunProgram({starter_.string(), words, "\"" + folder_.string() + "\""},
                          {"VEXA_CAPTURE_GROUP=" + group_, kNoLeakCheck},
                          output ? output : &ignored);
    }

    // Skips when this file system keeps no file capabilities.
    bool CapabilitiesKept() { return !FileCapabilities(starter_).empty(); }

    fs::path folder_;
    fs::path starter_;
    std::string group_;
};

TEST_F(InstallFixture, InstallLimitsTheStarterToTheCaptureGroup) {
    std::string output;
    ASSERT_EQ(Starter("inst", &output), kStarterDone) << output;
    if (!CapabilitiesKept()) GTEST_SKIP() << "this file system keeps no file capabilities";
    const group* made = getgrnam(group_.c_str());
    ASSERT_NE(made, nullptr) << "the missing group was made";
    const gid_t gid = made->gr_gid;
    EXPECT_NE(output.find("usermod -aG " + group_ + " USER"), std::string::npos) << output;
    struct stat st {};
    ASSERT_EQ(stat(starter_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(FileCapabilities(starter_), "cap_net_admin,cap_net_raw=ep");

    // Another folder is not the starter's own: nothing is changed there.
    std::string ignored;
    EXPECT_EQ(RunProgram({starter_.string(), "uninst", "/tmp"}, {kNoLeakCheck}, &ignored),
              kStarterFailed);
    EXPECT_EQ(FileCapabilities(starter_), "cap_net_admin,cap_net_raw=ep");

    const passwd* nobody = getpwnam("nobody");
    if (nobody && nobody->pw_uid != 0) {
        const std::string uid = std::to_string(nobody->pw_uid);
        const std::string primary = std::to_string(nobody->pw_gid);
        // Outside the group: the starter cannot even be run, and the program
        // says that capture is limited to the group and how to join it.
        output.clear();
        EXPECT_EQ(RunProgram({STARTER_CALLER_PATH, "installed", uid, primary, starter_.string()},
                             {kNoLeakCheck}, &output),
                  11);
        EXPECT_NE(output.find("limited to the members of the group " + group_), std::string::npos)
            << output;
        EXPECT_NE(output.find("sudo usermod -aG " + group_ + " nobody"), std::string::npos)
            << output;
        // A member captures through it without a password.
        output.clear();
        const int member = RunProgram({STARTER_CALLER_PATH, "installed", uid, primary,
                                       starter_.string(), std::to_string(gid)},
                                      {kNoLeakCheck}, &output);
        if (member != 77) {
            EXPECT_EQ(member, 0) << output;
        }
    }

    EXPECT_EQ(Starter("UNINSTALL"), kStarterDone);
    EXPECT_EQ(FileCapabilities(starter_), "");
    ASSERT_EQ(stat(starter_.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "back to everyone, for pkexec";
    EXPECT_EQ(Starter("uninst"), kStarterDone) << "nothing to remove is no failure";
}

TEST_F(InstallFixture, NothingThatOthersMayChangeGetsCapabilities) {
    // The starter itself, then its folder, writable by others.
    fs::permissions(starter_, fs::perms(0777));
    EXPECT_EQ(Starter("inst"), kStarterFailed);
    EXPECT_EQ(FileCapabilities(starter_), "");
    fs::permissions(starter_, fs::perms(0755));
    fs::permissions(folder_, fs::perms(0777));
    EXPECT_EQ(Starter("inst"), kStarterFailed);
    EXPECT_EQ(FileCapabilities(starter_), "");
}

// The file at the starter's path is swapped with another program again and
// again while "inst" runs: the capabilities land on the starter or nowhere,
// never on the other program.
TEST_F(InstallFixture, SwappedFileGetsNoCapabilities) {
    const fs::path other = folder_ / "other";
    fs::copy_file("/bin/true", other);
    const int otherFd = open(other.c_str(), O_RDONLY | O_CLOEXEC);
    const int starterFd = open(starter_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(otherFd, 0);
    ASSERT_GE(starterFd, 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load()) {
            renameat2(AT_FDCWD, starter_.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
        }
    });
    int installed = 0;
    for (int run = 0; run < 40; ++run) {
        if (Starter("inst") == kStarterDone) ++installed;
        ASSERT_EQ(FdCapabilities(otherFd), "") << "run " << run;
    }
    stop.store(true);
    swapper.join();
    if (installed > 0 && FdCapabilities(starterFd).empty()) {
        GTEST_SKIP() << "this file system keeps no file capabilities";
    }
    close(otherFd);
    close(starterFd);
}

}  // namespace
