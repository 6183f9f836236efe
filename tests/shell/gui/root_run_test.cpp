// A start of the program itself as root on folders that are not root's alone
// (sudo -E, su without "-", a home everyone may write, a link or an ACL that
// lets a user in): it ends before the toolkit starts, and a toolkit module
// planted for it never runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/values/registry_key.h"
#include "platform/registry_store.h"
#include "tests/access_acl.h"
#include "tests/plain_user.h"
#include "tests/private_display.h"
#include "tests/program_environment.h"
#include "tests/run_program.h"
#include "tests/shell/gui/program_run.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void MakeFolder(const fs::path& folder, mode_t mode, uid_t owner = 0, gid_t group = 0) {
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    ASSERT_EQ(::chown(folder.c_str(), owner, group), 0);
}

// A start on folders of its own, where the toolkit names the probe both
// ways a user could: in the environment and in its settings file.
struct PlantedStart {
    fs::path home;
    fs::path probeReport;
    std::vector<std::string> env;
};

PlantedStart Planted(const fs::path& base, const fs::path& home, const PrivateDisplay& display) {
    const fs::path temp = base / "tmp";
    fs::create_directories(temp);
    PlantedStart start{home, base / "probe-report", HomeEnvironment(home, temp, display.Name())};
    start.env.push_back(std::string("GTK_MODULES=") + CAPABILITY_PROBE_PATH);
    start.env.push_back("VEXA_PROBE_REPORT=" + start.probeReport.string());
    return start;
}

void PlantToolkitSettings(const fs::path& config) {
    fs::create_directories(config / "gtk-3.0");
    std::ofstream(config / "gtk-3.0" / "settings.ini")
        << "[Settings]\ngtk-modules=" << CAPABILITY_PROBE_PATH << "\n";
}

TEST(RootRun, FoldersThatAreNotRootsAloneEndTheStartBeforeTheToolkit) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    PrivateDisplay display;
    std::string why;
    ASSERT_TRUE(display.Start(&why)) << why;
    const fs::path base = fs::path(TestHome()) / "root-run";
    const std::string who =
        std::string(PlainUser::kName) + " (uid " + std::to_string(user.Uid()) + ")";
    struct Case {
        const char* name;
        // Plants under the case's folder; returns the home the start is given.
        std::function<fs::path(const fs::path&)> plant;
        std::function<std::string(const fs::path&)> told;
        bool namesTheUser;
    };
    const Case cases[] = {
        {"the user's own home",
         [&](const fs::path& c) {
             MakeFolder(c / "home", 0755, user.Uid(), user.Gid());
             PlantToolkitSettings(c / "home" / ".config");
             return c / "home";
         },
         [&](const fs::path& c) {
             return "the home folder " + (c / "home").string() + ": it belongs to " + who;
         },
         true},
        {"a home everyone may write",
         [&](const fs::path& c) {
             MakeFolder(c / "home", 0777);
             PlantToolkitSettings(c / "home" / ".config");
             return c / "home";
         },
         [&](const fs::path& c) {
             return "the home folder " + (c / "home").string() +
                    ": others may write into it (mode 0777)";
         },
         false},
        {".config linked into the user's folder",
         [&](const fs::path& c) {
             MakeFolder(c / "home", 0700);
             MakeFolder(c / "users" / "config", 0700, user.Uid(), user.Gid());
             PlantToolkitSettings(c / "users" / "config");
             fs::create_directory_symlink(c / "users" / "config", c / "home" / ".config");
             return c / "home";
         },
         [&](const fs::path& c) {
             return "the settings folder " + (c / "home" / ".config" / "vexa").string() +
                    " leads through " + (c / "users" / "config").string() + ": it belongs to " +
                    who;
         },
         true},
        {"an ACL that lets the user change the settings",
         [&](const fs::path& c) {
             MakeFolder(c / "home" / ".config" / "vexa", 0700);
             PlantToolkitSettings(c / "home" / ".config");
             EXPECT_TRUE(GrantThroughAcl(c / "home" / ".config" / "vexa", user.Uid(), 07));
             return c / "home";
         },
         [&](const fs::path& c) {
             return "the settings folder " + (c / "home" / ".config" / "vexa").string() +
                    ": others may write into it (mode 0770)";
         },
         false},
        {"a data folder in the user's folder, named in the settings",
         [&](const fs::path& c) {
             MakeFolder(c / "home" / ".config" / "vexa", 0700);
             PlantToolkitSettings(c / "home" / ".config");
             MakeFolder(c / "users" / "data", 0700, user.Uid(), user.Gid());
             platform::RegistryStore store(c / "home" / ".config" / "vexa" / "registry");
             CRegistryKey settings;
             EXPECT_TRUE(settings.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings"));
             EXPECT_TRUE(settings.WriteString("UsrPath", (c / "users" / "data").string()));
             return c / "home";
         },
         [&](const fs::path& c) {
             return "the data folder named in the settings " + (c / "users" / "data").string() +
                    ": it belongs to " + who;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = base / c.name;
        fs::remove_all(folder);
        MakeFolder(folder, 0755);
        const PlantedStart start = Planted(folder, c.plant(folder), display);
        std::string said;
        EXPECT_EQ(RunProgram({VEXA_PROGRAM}, start.env, &said), 1) << said;
        EXPECT_EQ(
            said.find("vexa: run as root, vexa uses only folders that are root's alone, but "), 0u)
            << said;
        EXPECT_NE(said.find(c.told(folder)), std::string::npos) << said;
        EXPECT_EQ(said.find("Start vexa as " + who +
                            ", capturing through the capture starter (scripts/install-starter)") !=
                      std::string::npos,
                  c.namesTheUser)
            << said;
        EXPECT_NE(said.find("as root with root's own folders (sudo -H, su -)."), std::string::npos);
        EXPECT_FALSE(fs::exists(start.probeReport)) << "the planted module ran";
        EXPECT_FALSE(fs::exists(start.home / ".config" / "vexa" / "instance.lock"));
    }
    fs::remove_all(base);
}

// The descriptors of a process that are open to file `file`.
int DescriptorsOn(pid_t pid, const fs::path& file) {
    int count = 0;
    std::error_code ec;
    for (const fs::directory_entry& fd :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (fs::read_symlink(fd.path(), ec) == file) ++count;
    }
    return count;
}

// On root's own folders the start goes on: the toolkit starts (the module
// root's own toolkit settings name runs, which shows the probe would have
// told) and the run takes its settings. A module the environment names (a
// copy of the probe, so that each load leaves a report of its own) is not
// loaded: plain `su` keeps the calling user's environment. A descriptor its
// starter left open is not kept.
TEST(RootRun, RootsOwnFoldersStartAsBefore) {
    if (geteuid() != 0) GTEST_SKIP() << "a run as root needs root";
    PrivateDisplay display;
    std::string why;
    ASSERT_TRUE(display.Start(&why)) << why;
    const fs::path base = fs::path(TestHome()) / "root-run-own";
    fs::remove_all(base);
    MakeFolder(base / "home", 0700);
    PlantedStart start = Planted(base, base / "home", display);
    PlantToolkitSettings(base / "home" / ".config");
    const fs::path environmentProbe = base / "environment-probe.so";
    fs::copy_file(CAPABILITY_PROBE_PATH, environmentProbe);
    for (std::string& variable : start.env) {
        if (variable.starts_with("GTK_MODULES="))
            variable = "GTK_MODULES=" + environmentProbe.string();
    }
    const fs::path secret = base / "secret";
    std::ofstream(secret) << "root's alone";
    const int inherited = ::open(secret.c_str(), O_RDONLY);  // no O_CLOEXEC: it is inherited
    ASSERT_GE(inherited, 0);
    const pid_t run = StartProgram({}, base.string(), start.env, (base / "stderr.txt").string());
    ::close(inherited);
    ASSERT_GT(run, 0);
    const fs::path lock = base / "home" / ".config" / "vexa" / "instance.lock";
    const bool started =
        WaitFor([&] { return ReadText(lock).starts_with(std::to_string(run) + "\n"); },
                std::chrono::seconds(120));
    const int kept = started ? DescriptorsOn(run, secret) : -1;
    kill(run, SIGTERM);
    EXPECT_EQ(WaitForProgram(run, std::chrono::seconds(120)), 0);
    ASSERT_TRUE(started) << ReadText(base / "stderr.txt");
    const std::string report = ReadText(start.probeReport);
    size_t loads = 0;
    for (size_t at = report.find("raw "); at != std::string::npos;
         at = report.find("raw ", at + 1)) {
        ++loads;
    }
    EXPECT_EQ(loads, 1u) << report;
    EXPECT_NE(ReadText(base / "stderr.txt").find("GTK_MODULES not used"), std::string::npos);
    EXPECT_EQ(kept, 0);
    fs::remove_all(base);
}

}  // namespace
