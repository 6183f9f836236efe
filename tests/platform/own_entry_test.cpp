/*
 * Checks the two opening helpers against whatever may stand at a name. OpenOwnFolder must open
 * only a real folder owned by the effective user, with none of the given mode bits set, and may
 * make a missing folder when asked. OpenOwnFile, working relative to an open folder descriptor,
 * must open only a regular file of this user that others cannot write. Each case checks both the
 * descriptor and the reason written into the string, and then checks that refused entries, and
 * what a link pointed to, are unchanged.
 */
#include "platform/own_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class OwnEntryTest : public ::testing::Test {
  protected:
    OwnEntryTest() {
        // mkdtemp fills in the XXXXXX in place and returns the same buffer, so the string must
        // stay writable and alive until base_ is set from it.
        std::string dir = (fs::temp_directory_path() / "vexa-own-XXXXXX").string();
        base_ = ::mkdtemp(dir.data());
    }
    ~OwnEntryTest() override { fs::remove_all(base_); }

    fs::path base_;
};

// What stands at the folder's name decides: only a real folder of this user
// that others may not enter is opened, and nothing about a refused one is
// changed.
TEST_F(OwnEntryTest, AFolderThatIsNotTheUsersAloneIsRefusedAndLeftAsItIs) {
    const fs::path victim = base_ / "victim";
    fs::create_directory(victim);
    // The victim is set to a known 0755 so the later checks can show that no chmod or chown ever
    // went through the link to it.
    ASSERT_EQ(::chmod(victim.c_str(), 0755), 0);
    struct Case {
        const char* name;
        mode_t mode;           // 0: a link to the victim
        uid_t owner;           // -1: this user's
        const char* expected;  // empty: opened
    };
    // An owner id other than this user's, which the expected reason must quote back digit for
    // digit.
    const uid_t foreign = 54321;
    const Case cases[] = {
        {"private", 0700, uid_t(-1), ""},
        {"link", 0, uid_t(-1), "it is a symbolic link"},
        {"group-readable", 0750, uid_t(-1), "others may enter or change it (mode 0750)"},
        {"other-writable", 0703, uid_t(-1), "others may enter or change it (mode 0703)"},
        {"foreign", 0700, foreign, "it belongs to uid 54321, not to this user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = base_ / c.name;
        // Mode 0 marks the link case: the name is a directory symlink to the victim, so following
        // it would reach a folder the user does own.
        if (c.mode == 0) {
            fs::create_directory_symlink(victim, folder);
        } else {
            fs::create_directory(folder);
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        }
        // Only root can hand a folder to another uid, so the foreign case is dropped for other
        // users, and also when chown fails.
        if (c.owner != uid_t(-1) &&
            (::geteuid() != 0 || ::chown(folder.c_str(), c.owner, -1) != 0)) {
            continue;  // only root gives a folder away
        }
        // Each entry is tried with and without create, so asking to make the folder must not let
        // an existing bad entry through.
        for (const bool create : {false, true}) {
            std::string why;
            // These are the bits that must be clear. For example, 0750 has 0050 set and is
            // refused, 0703 has 0003 set and is refused, and 0700 passes.
            const int fd = platform::OpenOwnFolder(folder, create, S_IRWXG | S_IRWXO, &why);
            if (fd >= 0) ::close(fd);
            if (*c.expected == '\0') {
                EXPECT_GE(fd, 0) << why;
            } else {
                EXPECT_LT(fd, 0);
                // A substring match, so the reason may carry more words around the expected
                // phrase.
                EXPECT_NE(why.find(c.expected), std::string::npos) << why;
            }
        }
        struct stat status {};
        ASSERT_EQ(::stat(victim.c_str(), &status), 0);
        // If any case had followed the link and changed the mode, the victim would no longer read
        // 0755.
        EXPECT_EQ(status.st_mode & 07777, 0755u) << "nothing changed through a link";
    }
    // Nothing was made inside the victim through the link either.
    EXPECT_TRUE(fs::is_empty(victim));
}

// A missing folder is made private; a missing parent is not made.
TEST_F(OwnEntryTest, AMissingFolderIsMadeForTheUserAlone) {
    std::string why;
    const int fd = platform::OpenOwnFolder(base_ / "made", true, S_IRWXG | S_IRWXO, &why);
    ASSERT_GE(fd, 0) << why;
    ::close(fd);
    // The folder that was made has exactly owner read, write and enter, which is 0700.
    EXPECT_EQ(fs::status(base_ / "made").permissions(), fs::perms::owner_all);
    EXPECT_LT(platform::OpenOwnFolder(base_ / "none" / "made", true, S_IRWXG | S_IRWXO, &why), 0);
    // A missing parent fails with the system's ENOENT text, which shows that parents are not made
    // on the way.
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_LT(platform::OpenOwnFolder(base_ / "absent", false, S_IRWXG | S_IRWXO, &why), 0);
    // Without create, a missing name fails and stays missing.
    EXPECT_FALSE(fs::exists(base_ / "absent"));
}

// A file is opened only as a regular file of this user that others may not
// change; a link at its name, to a file or to nowhere, is neither followed
// nor made.
TEST_F(OwnEntryTest, AFileThatIsNotTheUsersAloneIsRefused) {
    // The file helper takes a folder descriptor, so names are looked up inside this open folder.
    const int folder = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const fs::path target = base_ / "target";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, base_ / "link");
    // A dangling link: with O_CREAT, following it would create the missing target.
    fs::create_symlink(base_ / "nowhere", base_ / "dangling");
    ::mkfifo((base_ / "fifo").c_str(), 0600);
    std::ofstream(base_ / "shared") << "";
    ::chmod((base_ / "shared").c_str(), 0620);
    // Read access for others is accepted here, because for files only others' write bits lead to a
    // refusal.
    std::ofstream(base_ / "readable") << "";
    ::chmod((base_ / "readable").c_str(), 0644);
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"link", "it is a symbolic link"},
        {"dangling", "it is a symbolic link"},
        {"fifo", "it is not a regular file"},
        {"shared", "others may change it (mode 0620)"},
        {"readable", ""},
        {"new", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        // O_CREAT is passed for every case, so the "new" case shows that a missing plain name is
        // made.
        const int fd = platform::OpenOwnFile(folder, c.name, O_RDWR | O_CREAT, &why);
        if (fd >= 0) ::close(fd);
        if (*c.expected == '\0') {
            EXPECT_GE(fd, 0) << why;
        } else {
            EXPECT_LT(fd, 0);
            // For files the whole reason must match exactly.
            EXPECT_EQ(why, c.expected);
        }
    }
    // The dangling link's target was never created.
    EXPECT_FALSE(fs::exists(base_ / "nowhere"));
    std::ifstream in(target);
    // The linked target keeps its bytes, so it was neither opened for writing through the link nor
    // truncated.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    if (::geteuid() == 0) {
        std::ofstream(base_ / "foreign") << "";
        ASSERT_EQ(::chmod((base_ / "foreign").c_str(), 0600), 0);
        ASSERT_EQ(::chown((base_ / "foreign").c_str(), 54321, -1), 0);
        std::string why;
        // Without O_CREAT, and with a private mode, only the owner check can refuse this file.
        EXPECT_LT(platform::OpenOwnFile(folder, "foreign", O_RDWR, &why), 0);
        EXPECT_NE(why.find("it belongs to uid 54321"), std::string::npos) << why;
    }
    ::close(folder);
}

}  // namespace
