#include "shell/gui/settings_folder_lock.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/access_acl.h"

namespace {

// The first program on a settings folder holds it and names itself in it; a
// second finds it held and learns who holds it; once the first has gone the
// folder is free again. A folder that cannot be made is a failure, not a
// holder.
TEST(SettingsFolderLock, OneHolderAtATimeNamedToTheOthers) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("vexa-settings-lock-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    const std::filesystem::path folder = base / "config" / "vexa";
    std::string error;

    auto first = std::make_unique<SettingsFolderLock>(folder);
    ASSERT_EQ(first->Take("/run/user/1/vexa/instance.sock", &error),
              SettingsFolderLock::Result::kTaken)
        << error;
    SettingsFolderLock second(folder);
    EXPECT_EQ(second.Take({}, &error), SettingsFolderLock::Result::kHeld);
    EXPECT_EQ(second.HolderOf().pid, static_cast<long>(getpid()));
    EXPECT_EQ(second.HolderOf().socket, "/run/user/1/vexa/instance.sock");

    first.reset();
    SettingsFolderLock third(folder);
    EXPECT_EQ(third.Take({}, &error), SettingsFolderLock::Result::kTaken) << error;

    std::ofstream(base / "file") << "a file where the settings folder should be";
    SettingsFolderLock blocked(base / "file" / "vexa");
    EXPECT_EQ(blocked.Take({}, &error), SettingsFolderLock::Result::kFailed);
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    std::filesystem::remove_all(base);
}

// A settings folder or lock file that is not the user's alone is refused
// with the reason, and nothing is written through it: the program then does
// not start.
TEST(SettingsFolderLock, ANameThatIsNotTheUsersAloneIsRefusedAndLeftAsItIs) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("vexa-settings-refused-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "victim");
    const fs::path victimFile = base / "victim" / "file";
    std::ofstream(victimFile) << "keep";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* expected;
        bool rootOnly;
    };
    const Case cases[] = {
        {"another user's folder link",
         [&](const fs::path& f) {
             fs::create_directory_symlink(base / "victim", f);
             ::lchown(f.c_str(), 54321, 54321);
         },
         "for its lock: it is a symbolic link", true},
        {"folder writable by a group of others",
         [](const fs::path& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0775);
             ::chown(f.c_str(), -1, 54321);
         },
         "for its lock: others may change it (mode 0775)", true},
        {"other-writable folder",
         [](const fs::path& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0757);
         },
         "for its lock: others may change it (mode 0757)", false},
        {"lock link",
         [&](const fs::path& f) {
             fs::create_directory(f);
             fs::create_symlink(victimFile, f / "instance.lock");
         },
         "instance.lock: it is a symbolic link", false},
        {"foreign lock",
         [](const fs::path& f) {
             fs::create_directory(f);
             std::ofstream(f / "instance.lock") << "";
             ::chown((f / "instance.lock").c_str(), 54321, 54321);
         },
         "instance.lock: it belongs to uid 54321, not to this user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && geteuid() != 0) continue;
        const fs::path folder = base / c.name;
        c.plant(folder);
        SettingsFolderLock lock(folder);
        std::string error;
        EXPECT_EQ(lock.Take("/run/user/1/vexa/instance.sock", &error),
                  SettingsFolderLock::Result::kFailed);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::ifstream in(victimFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    EXPECT_FALSE(fs::exists(base / "victim" / "instance.lock"));
    fs::remove_all(base);
}

// A folder of the user's private group that the group may change holds the
// lock, but not once an access ACL lets another user change it too: with an
// ACL the group bits are its mask, not the private group's rights.
TEST(SettingsFolderLock, AnAclThatLetsAnotherUserInRefusesThePrivateGroupsFolder) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("vexa-settings-acl-" + std::to_string(getpid()));
    fs::remove_all(base);
    const fs::path folder = base / "vexa";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    if (!GrantThroughAcl(folder, 54321, 07)) {
        fs::remove_all(base);
        GTEST_SKIP() << "this file system keeps no access ACL: " << std::strerror(errno);
    }
    SettingsFolderLock lock(folder);
    std::string error;
    EXPECT_EQ(lock.Take({}, &error), SettingsFolderLock::Result::kFailed);
    // Told as an ACL where the group would count as the user's alone.
    const struct group* own = ::getgrgid(::getegid());
    const bool privateGroup = own &&
                              std::string(own->gr_name) == ::getpwuid(::geteuid())->pw_name &&
                              own->gr_mem[0] == nullptr;
    EXPECT_NE(error.find(privateGroup ? "its access ACL lets other users or groups change it"
                                      : "others may change it (mode 0770)"),
              std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(folder / "instance.lock"));
    fs::remove_all(base);
}

// The folders that are the user's own hold the lock: one the lock makes
// (for the user alone, whatever the umask, with its missing parents), one of
// the user's private group that the group may change, and the folder that
// the user's own link names, where the settings are really read.
TEST(SettingsFolderLock, TheUsersOwnFoldersHoldTheLock) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("vexa-settings-own-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "dotfiles" / "vexa");
    struct group* own = ::getgrgid(::getegid());
    const bool privateGroup = own &&
                              std::string(own->gr_name) == ::getpwuid(::geteuid())->pw_name &&
                              own->gr_mem[0] == nullptr;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        fs::path lockFolder;  // empty: the folder itself
        bool needsPrivateGroup;
    };
    const Case cases[] = {
        {"made", [](const fs::path&) {}, {}, false},
        {"private group",
         [](const fs::path& f) {
             fs::create_directories(f);
             ::chmod(f.c_str(), 0775);
         },
         {},
         true},
        {"own link",
         [&](const fs::path& f) {
             fs::create_directories(f.parent_path());
             fs::create_directory_symlink(base / "dotfiles" / "vexa", f);
         },
         base / "dotfiles" / "vexa", false},
    };
    const mode_t umaskBefore = ::umask(002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPrivateGroup && !privateGroup) continue;
        const fs::path folder = base / c.name / ".config" / "vexa";
        c.plant(folder);
        SettingsFolderLock lock(folder);
        std::string error;
        EXPECT_EQ(lock.Take("/run/user/1/vexa/instance.sock", &error),
                  SettingsFolderLock::Result::kTaken)
            << error;
        EXPECT_TRUE(
            fs::is_regular_file((c.lockFolder.empty() ? folder : c.lockFolder) / "instance.lock"));
    }
    ::umask(umaskBefore);
    for (const fs::path& made : {base / "made" / ".config", base / "made" / ".config" / "vexa"}) {
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
    }
    fs::remove_all(base);
}

}  // namespace
