// A start as root on a plain user's home (sudo -E, su without "-"): the real
// program, on a display of the test's own that the user may reach.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plain_user.h"
#include "tests/platform/capture/test_network.h"
#include "tests/private_display.h"
#include "tests/shell/gui/program_run.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of a line "Name:\t..." of /proc/<pid>/status.
std::string StatusLine(pid_t pid, const std::string& name) {
    std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name + ":\t")) return line.substr(name.size() + 2);
    }
    return {};
}

// The children of a process.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::istringstream list(
        ReadText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    std::vector<pid_t> children;
    for (pid_t child; list >> child;) children.push_back(child);
    return children;
}

// The run starts its capture starter and becomes the user before it touches
// the home: it runs with the user's ids and groups and nothing of root's, so a
// toolkit module that the user names loads with no capability, while the
// adapters of its network namespace are captured through the starter; what it
// makes in the home is the user's, a registry linked to a root-only file is
// neither read nor changed, and a runtime folder linked to a folder of root's
// is refused with the reason and left as it was.
TEST(RootRun, ARootStartOnAUsersHomeRunsAsThatUserWithNothingOfRootsLeft) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    PrivateDisplay display;
    std::string why;
    ASSERT_TRUE(display.Start(&why)) << why;
    const fs::path base = fs::temp_directory_path() / ("vexa-root-run-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path home = base / "home";
    const fs::path settings = home / ".config" / "vexa";
    fs::create_directories(settings);
    for (const fs::path& folder : {home, home / ".config", settings}) {
        ASSERT_EQ(::chown(folder.c_str(), user.Uid(), user.Gid()), 0);
    }
    // What the user plants: links to a file and a folder of root's.
    const fs::path secret = base / "secret";
    fs::create_directories(secret);
    ASSERT_EQ(::chmod(secret.c_str(), 0700), 0);
    std::ofstream(secret / "registry") << "root's alone";
    const fs::path victim = base / "victim";
    fs::create_directories(victim);
    ASSERT_EQ(::chmod(victim.c_str(), 0755), 0);
    const fs::path temp = base / "tmp";
    fs::create_directories(temp);
    ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
    const fs::path runtime = temp / ("vexa-" + std::to_string(user.Uid()));
    fs::create_symlink(secret / "registry", settings / "registry");
    fs::create_directory_symlink(victim, runtime);
    for (const fs::path& link : {settings / "registry", runtime}) {
        ASSERT_EQ(::lchown(link.c_str(), user.Uid(), user.Gid()), 0);
    }
    // A toolkit module of the user's, named as sudo -E keeps it.
    const fs::path module = home / "probe.so";
    fs::copy_file(CAPABILITY_PROBE_PATH, module);
    ASSERT_EQ(::chown(module.c_str(), user.Uid(), user.Gid()), 0);
    const fs::path probed = home / "probe-report";

    const std::vector<std::string> env = {
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=",
        "XDG_DATA_HOME=",
        "XDG_RUNTIME_DIR=",
        "TMPDIR=" + temp.string(),
        "DISPLAY=" + display.Name(),
        "XAUTHORITY=",
        "VEXA_REPLAY=",
        "GTK_MODULES=" + module.string(),
        "VEXA_PROBE_REPORT=" + probed.string(),
    };
    const fs::path errors = base / "stderr.txt";
    // The run and its starter see only the adapters of a namespace of the test.
    pid_t run = -1;
    bool linked = false;
    if (!RunInOwnNetworkNamespace([&] {
            linked = CreateVethPair("vxsend", "vxrecv") && SetInterfaceUp("vxsend") &&
                     SetInterfaceUp("vxrecv");
            if (linked) run = StartProgram({}, base.string(), env, errors.string());
        })) {
        fs::remove_all(base);
        GTEST_SKIP() << "no network namespace can be made here";
    }
    ASSERT_TRUE(linked);
    ASSERT_GT(run, 0);
    const bool locked = WaitFor(
        [&] {
            return ReadText(settings / "instance.lock").starts_with(std::to_string(run) + "\n");
        },
        std::chrono::seconds(120));
    std::string uid;
    std::string gid;
    std::string groups;
    std::vector<std::string> rights;
    std::vector<pid_t> children;
    if (locked) {
        uid = StatusLine(run, "Uid");
        gid = StatusLine(run, "Gid");
        groups = StatusLine(run, "Groups");
        for (const char* name : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb", "NoNewPrivs"}) {
            rights.push_back(std::string(name) + " " + StatusLine(run, name));
        }
        children = ChildrenOf(run);
    }
    // The starter gives up root once it opened the captures.
    const std::string u = std::to_string(user.Uid());
    const std::string userIds = u + "\t" + u + "\t" + u + "\t" + u;
    std::string starterUid;
    std::string starterEffective;
    if (children.size() == 1) {
        WaitFor([&] { return StatusLine(children[0], "Uid") == userIds; },
                std::chrono::seconds(120));
        starterUid = StatusLine(children[0], "Uid");
        starterEffective = StatusLine(children[0], "CapEff");
    }
    kill(run, SIGTERM);
    EXPECT_NE(WaitForProgram(run, std::chrono::seconds(120)), -1) << "it ends on SIGTERM";
    const std::string said = ReadText(errors);
    ASSERT_TRUE(locked) << said;

    const std::string g = std::to_string(user.Gid());
    EXPECT_EQ(uid, userIds);
    EXPECT_EQ(gid, g + "\t" + g + "\t" + g + "\t" + g);
    EXPECT_NE((" " + groups).find(" " + std::to_string(user.SecondGid()) + " "), std::string::npos)
        << groups;
    EXPECT_EQ((" " + groups).find(" 0 "), std::string::npos) << groups;
    const std::string none = "0000000000000000";
    EXPECT_EQ(rights,
              (std::vector<std::string>{"CapInh " + none, "CapPrm " + none, "CapEff " + none,
                                        "CapBnd " + none, "CapAmb " + none, "NoNewPrivs 1"}));
    // The module loaded, and could neither open a raw socket nor mark one.
    const std::string report = ReadText(probed);
    EXPECT_NE(report.find("raw " + std::to_string(EPERM) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("mark " + std::to_string(EPERM) + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("CapEff:\t" + none + "\n"), std::string::npos) << report;
    // Its starter serves it, as the user too once the captures are open.
    ASSERT_EQ(children.size(), 1u) << said;
    EXPECT_EQ(starterUid, userIds);
    EXPECT_EQ(starterEffective, none);
    EXPECT_EQ(said.find("capture"), std::string::npos) << said;

    EXPECT_EQ(ReadText(secret / "registry"), "root's alone");
    EXPECT_EQ(fs::read_symlink(settings / "registry"), secret / "registry");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home)) {
        struct stat status {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, user.Uid()) << entry.path();
        EXPECT_EQ(entry.path().filename().string().find("registry.damaged"), std::string::npos);
    }
    EXPECT_NE(said.find("vexa: Cannot use the folder " + runtime.string() +
                        " for the instance lock: it is a symbolic link"),
              std::string::npos)
        << said;
    struct stat status {};
    ASSERT_EQ(::stat(victim.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_TRUE(fs::is_empty(victim));
    fs::remove_all(base);
}

}  // namespace
