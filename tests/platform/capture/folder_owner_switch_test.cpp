#include "platform/capture/folder_owner_switch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/capture_privilege.h"
#include "platform/damaged_copy.h"
#include "tests/plain_user.h"

namespace {

namespace fs = std::filesystem;
using platform::FolderOwner;

// Folders under a root-only base: one for each owner the cases need.
class FolderOwnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "only root gives folders to other users";
        std::string dir = (fs::temp_directory_path() / "vexa-owner-XXXXXX").string();
        base_ = ::mkdtemp(dir.data());
        // The user of a switched run reaches the folders given to it.
        ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
    }
    void TearDown() override {
        if (!base_.empty()) fs::remove_all(base_);
    }
    fs::path Folder(const std::string& name, uid_t owner) {
        const fs::path folder = base_ / name;
        fs::create_directories(folder);
        EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
        return folder;
    }

    fs::path base_;
};

// Whose folders a root run acts on: any folder along any path counts, by
// itself and by what it links to.
TEST_F(FolderOwnerTest, EveryFolderAlongThePathsCounts) {
    const uid_t user = 54321;
    const uid_t other = 54322;
    const fs::path rootHome = Folder("root-home", 0);
    const fs::path userHome = Folder("user-home", user);
    // A settings folder that an earlier root run made in the user's home.
    const fs::path rootMadeConfig = Folder("user-home/.config", 0);
    const fs::path otherHome = Folder("other-home", other);
    fs::create_directory_symlink(rootHome, userHome / "to-root");
    ASSERT_EQ(::lchown((userHome / "to-root").c_str(), user, user), 0);
    fs::create_directory_symlink(userHome, base_ / "root-link-to-user");
    struct Case {
        const char* name;
        std::vector<fs::path> folders;
        FolderOwner::Kind kind;
    };
    const Case cases[] = {
        {"root's own", {rootHome, rootHome / "missing"}, FolderOwner::Kind::kRoot},
        {"a user's home", {userHome}, FolderOwner::Kind::kUser},
        {"root's folder in a user's home", {rootHome, rootMadeConfig}, FolderOwner::Kind::kUser},
        {"a missing folder of a user's home", {userHome / "a" / "b"}, FolderOwner::Kind::kUser},
        {"a user's link to root's folder", {userHome / "to-root"}, FolderOwner::Kind::kUser},
        {"root's link to a user's folder", {base_ / "root-link-to-user"}, FolderOwner::Kind::kUser},
        {"two users", {userHome, otherHome / ".config"}, FolderOwner::Kind::kConflict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderOwner owner = platform::OwnerOfFolders(c.folders);
        EXPECT_EQ(owner.kind, c.kind);
        if (c.kind == FolderOwner::Kind::kUser) {
            EXPECT_EQ(owner.uid, user);
        }
        if (c.kind == FolderOwner::Kind::kConflict) {
            EXPECT_NE(owner.why.find(userHome.string() + " belongs to uid 54321"),
                      std::string::npos)
                << owner.why;
            EXPECT_NE(owner.why.find(otherHome.string() + " belongs to uid 54322"),
                      std::string::npos)
                << owner.why;
        }
    }
}

// What a forked child saw after its switch, one "name value" per line.
std::string RunInChild(const std::function<std::string()>& body) {
    int pipes[2];
    if (::pipe(pipes) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipes[0]);
        const std::string said = body();
        const ssize_t written = ::write(pipes[1], said.data(), said.size());
        ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(pipes[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    ::close(pipes[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

std::string Line(const std::string& name, long long value) {
    return name + " " + std::to_string(value) + "\n";
}

// A root run on a plain user's home becomes that user, with the user's groups
// and no capability, and can no longer reach what only root may: not a
// root-only file, and not through a link the user planted either. Without a
// starter fit to run as root it says why and still switches.
TEST_F(FolderOwnerTest, ARootRunOnAUsersHomeBecomesTheUserWithNothingOfRootsLeft) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    const fs::path home = Folder("home", user.Uid());
    const fs::path secretFolder = Folder("secret", 0);
    ASSERT_EQ(::chmod(secretFolder.c_str(), 0700), 0);
    std::ofstream(secretFolder / "registry") << "root's alone";
    fs::create_directories(home / ".config" / "vexa");
    for (const fs::path& made : {home / ".config", home / ".config" / "vexa"}) {
        ASSERT_EQ(::chown(made.c_str(), user.Uid(), user.Gid()), 0);
    }
    const fs::path planted = home / ".config" / "vexa" / "registry";
    fs::create_symlink(secretFolder / "registry", planted);
    ASSERT_EQ(::lchown(planted.c_str(), user.Uid(), user.Gid()), 0);

    const std::string said = RunInChild([&] {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        const platform::RootRunOutcome run = platform::SwitchToFolderOwner("no-starter");
        std::string out = Line("result", static_cast<int>(run.kind)) + run.starterNote + "\n";
        uid_t r, e, s;
        gid_t rg, eg, sg;
        ::getresuid(&r, &e, &s);
        ::getresgid(&rg, &eg, &sg);
        out += Line("uid", r) + Line("euid", e) + Line("suid", s);
        out += Line("gid", rg) + Line("egid", eg) + Line("sgid", sg);
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count; ++i) out += Line("group", groups[i]);
        out += Line("capture", platform::ProcessMayCapture());
        // What capturing needs of the kernel: a raw packet socket.
        const int packets = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        out += Line("packets", packets >= 0 ? 0 : errno);
        if (packets >= 0) ::close(packets);
        const int fd = ::open((secretFolder / "registry").c_str(), O_RDONLY);
        out += Line("secret", fd >= 0 ? 0 : errno);
        out += Line("copied",
                    !platform::KeepDamagedCopy(planted, platform::DamagedCopyMode::kCopy).empty());
        std::ofstream(home / "made") << "by the run";
        return out;
    });
    const auto has = [&](const std::string& line) {
        return said.find(line + "\n") != std::string::npos;
    };
    ASSERT_TRUE(has("result 1")) << said;
    for (const char* id : {"uid", "euid", "suid"}) {
        EXPECT_TRUE(has(id + (" " + std::to_string(user.Uid())))) << said;
    }
    for (const char* id : {"gid", "egid", "sgid"}) {
        EXPECT_TRUE(has(id + (" " + std::to_string(user.Gid())))) << said;
    }
    EXPECT_TRUE(has("group " + std::to_string(user.SecondGid()))) << said;
    EXPECT_FALSE(has("group 0")) << "root's group is gone: " << said;
    EXPECT_TRUE(has("capture 0")) << said;
    EXPECT_TRUE(has("packets " + std::to_string(EPERM))) << said;
    EXPECT_TRUE(
        has("the capture starter is not started as root: cannot find no-starter: No such "
            "file or directory"))
        << said;
    EXPECT_TRUE(has("secret " + std::to_string(EACCES))) << said;
    EXPECT_TRUE(has("copied 0")) << said;
    EXPECT_FALSE(fs::exists(home / ".config" / "vexa" / "registry.damaged"));
    struct stat made {};
    ASSERT_EQ(::stat((home / "made").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, user.Uid());
    EXPECT_EQ(made.st_gid, user.Gid());
}

// Folders of two users, a folder of a uid without an account, or a process
// that already runs another thread (which would keep root's capabilities):
// the run is refused and stays as it was, saying why.
TEST_F(FolderOwnerTest, ARootRunThatCannotActForOneUserIsRefused) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    const fs::path first = Folder("first", 54321);
    const fs::path second = Folder("second", 54322);
    const fs::path plain = Folder("plain", user.Uid());
    struct Case {
        const char* name;
        fs::path home;
        const char* config;
        bool otherThread;
        const char* expected;
    };
    const Case cases[] = {
        {"two users", first, second.c_str(), false, "belong to more than one user"},
        {"no account", first, nullptr, false, "cannot become that user: uid 54321 has no account"},
        {"another thread", plain, nullptr, true,
         "cannot become that user: it already runs more than one thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = RunInChild([&] {
            ::setenv("HOME", c.home.c_str(), 1);
            if (c.config) {
                ::setenv("XDG_CONFIG_HOME", c.config, 1);
            } else {
                ::unsetenv("XDG_CONFIG_HOME");
            }
            ::unsetenv("XDG_DATA_HOME");
            std::promise<void> end;
            std::thread other;
            if (c.otherThread) other = std::thread([&] { end.get_future().wait(); });
            const platform::RootRunOutcome run = platform::SwitchToFolderOwner("/bin/true");
            if (other.joinable()) {
                end.set_value();
                other.join();
            }
            return Line("result", static_cast<int>(run.kind)) + Line("euid", ::geteuid()) +
                   Line("starter", run.starter != nullptr) + run.why;
        });
        EXPECT_NE(said.find("result 2\neuid 0\nstarter 0\n"), std::string::npos) << said;
        EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    }
}

// Whose folders a root run uses is decided by where they lead, and the run
// then uses them as resolved: a link and ".." in the spelling, a relative
// HOME (taken from the current folder), a folder not made yet, and a relative
// XDG folder (ignored).
TEST_F(FolderOwnerTest, TheFoldersCountWhereTheyLeadAndAreUsedSo) {
    const uid_t user = 54321;
    const fs::path rootFolder = Folder("root", 0);
    const fs::path userHome = Folder("home", user);
    const fs::path inside = Folder("home/inside", user);
    // The user's link, in a folder of root's, into her home.
    const fs::path link = rootFolder / "lnk";
    fs::create_directory_symlink(inside, link);
    ASSERT_EQ(::lchown(link.c_str(), user, user), 0);
    const std::string linkText = link.string();
    struct Case {
        const char* name;
        std::string home;
        const char* config;
        fs::path folder;  // the current folder
        std::string used;
        std::string configUsed;
        FolderOwner::Kind kind;
    };
    const Case cases[] = {
        {"a link and ..", (link / "..").string(), nullptr, "/", userHome.string(), "",
         FolderOwner::Kind::kUser},
        {"relative", ".", nullptr, inside, inside.string(), "", FolderOwner::Kind::kUser},
        {"relative with ..", "../..", nullptr, inside, base_.string(), "",
         FolderOwner::Kind::kRoot},
        {"not made yet", (link / ".." / "new" / "deeper").string(), nullptr, "/",
         (userHome / "new" / "deeper").string(), "", FolderOwner::Kind::kUser},
        {"relative config", rootFolder.string(), "home", base_, rootFolder.string(), "",
         FolderOwner::Kind::kRoot},
        {"config through the link", rootFolder.string(), linkText.c_str(), "/", rootFolder.string(),
         inside.string(), FolderOwner::Kind::kUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = RunInChild([&] {
            ::setenv("HOME", c.home.c_str(), 1);
            if (c.config) {
                ::setenv("XDG_CONFIG_HOME", c.config, 1);
            } else {
                ::unsetenv("XDG_CONFIG_HOME");
            }
            ::unsetenv("XDG_DATA_HOME");
            if (::chdir(c.folder.c_str()) != 0) return std::string("no folder");
            platform::ResolveFoldersOfTheUser();
            const FolderOwner owner = platform::OwnerOfFolders(platform::FoldersOfTheUser());
            const char* config = std::getenv("XDG_CONFIG_HOME");
            return "HOME " + std::string(std::getenv("HOME")) + "\n" + "XDG_CONFIG_HOME " +
                   (config ? config : "") + "\n" + Line("kind", static_cast<int>(owner.kind));
        });
        EXPECT_EQ(said, "HOME " + c.used + "\nXDG_CONFIG_HOME " + c.configUsed + "\n" +
                            Line("kind", static_cast<int>(c.kind)));
    }
}

// Root inside an unprivileged user namespace sees the folders of the host's
// users as owned by the overflow id: they are nobody this run could act for,
// and it starts as root.
TEST_F(FolderOwnerTest, OwnersNotMappedIntoTheUserNamespaceDoNotMakeARunSwitch) {
    const fs::path userHome = Folder("home", 54321);
    const std::string said = RunInChild([&] {
        if (::unshare(CLONE_NEWUSER) != 0) return std::string("skip");
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 0 1";
        std::ofstream("/proc/self/gid_map") << "0 0 1";
        ::setenv("HOME", userHome.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        struct stat seen {};
        ::stat(userHome.c_str(), &seen);
        const platform::RootRunOutcome run = platform::SwitchToFolderOwner("/bin/true");
        return Line("owner", seen.st_uid) + Line("result", static_cast<int>(run.kind)) +
               Line("euid", ::geteuid()) + run.why;
    });
    if (said == "skip") GTEST_SKIP() << "no user namespace can be made here";
    std::string overflow;
    std::ifstream("/proc/sys/kernel/overflowuid") >> overflow;
    EXPECT_EQ(said, "owner " + overflow + "\nresult 0\neuid 0\n");
}

}  // namespace
