// Test program main of the end-to-end tests: the program's own application
// object starts as the program does, with its default settings, in user
// folders of its own and over one replayed capture file (two for the suite
// ProgramTwoSources, one at its recorded pace under a long name for the suite
// PacedReplay, several under long and alike names for the suite DockNames,
// and the live adapters of a network namespace of its own for the suite
// LiveLink); the tests drive it through its menus' commands until they end it
// with Exit.

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/values/registry_key.h"
#include "platform/process_folder.h"
#include "platform/registry_store.h"
#include "shell/app_registry.h"
#include "tests/platform/capture/test_network.h"
#include "tests/program/program_test_app.h"

namespace {

// True when the run is one of the tests of the suite, which ctest runs one at
// a time.
bool RunsSuite(int argc, char** argv, std::string_view suite) {
    const std::string filter = "--gtest_filter=" + std::string(suite) + ".";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(filter)) return true;
    }
    return false;
}

// Writes text into a file of /proc, as the namespace set-up needs.
bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// Moves the whole process, while it has no thread yet, into a user and
// network namespace of its own, where it is root and may capture; the veth
// pair of the suite LiveLink is made there. False when this machine allows
// no such namespace.
bool EnterOwnNetwork() {
    const std::string uidMap = "0 " + std::to_string(geteuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(getegid()) + " 1";
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    WriteProcFile("/proc/self/setgroups", "deny");
    return WriteProcFile("/proc/self/uid_map", uidMap) &&
           WriteProcFile("/proc/self/gid_map", gidMap) &&
           CreateVethPair(kLiveLinkPeer, kLiveLinkAdapter) && SetInterfaceUp(kLiveLinkPeer) &&
           SetInterfaceUp(kLiveLinkAdapter);
}

}  // namespace

bool& LiveLinkReady() {
    static bool ready = false;
    return ready;
}

std::string& TestHome() {
    static std::string home;
    return home;
}

int main(int argc, char** argv) {
    // The folder goes when main returns, or at a later run when this one was
    // killed or crashed.
    platform::ProcessFolder folder;
    if (!folder.Create("/tmp", "vexa-program-test-")) return 1;
    TestHome() = folder.Path();
    const std::filesystem::path home = TestHome();
    for (const char* sub : {"run", "data/vexa", "config", "out"}) {
        std::filesystem::create_directories(home / sub);
    }
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    // A user who chose the proposed data folder at an earlier start: nothing
    // else of the settings is there, so the program runs on its defaults.
    {
        platform::RegistryStore store(platform::RegistryStore::DefaultFile());
        CRegistryKey settings;
        if (!settings.Create(store.Root(), AppRegistryBasePath() + "\\Settings")) return 1;
        settings.WriteString(regval::kUsrPath, (home / "data" / "vexa").string());
    }
    if (RunsSuite(argc, argv, "LiveLink")) {
        // Live capture on the namespace's adapters only.
        unsetenv("VEXA_REPLAY");
        unsetenv("VEXA_REPLAY_PACE");
        LiveLinkReady() = EnterOwnNetwork();
    } else if (RunsSuite(argc, argv, "DockNames")) {
        // Every capture under a name of its own in the home folder.
        std::string replay;
        for (const auto& [name, file] : DockNamesReplays()) {
            const std::filesystem::path link = home / name;
            std::filesystem::create_symlink(file, link);
            replay += (replay.empty() ? "" : ":") + link.string();
        }
        setenv("VEXA_REPLAY", replay.c_str(), 1);
        unsetenv("VEXA_REPLAY_PACE");
    } else if (RunsSuite(argc, argv, "PacedReplay")) {
        // The capture at its recorded pace, under a name too long for the
        // Packet Sources window's default width.
        const std::filesystem::path longName = home / kLongReplayName;
        std::filesystem::create_symlink(ReplayedCapture(), longName);
        setenv("VEXA_REPLAY", longName.c_str(), 1);
        setenv("VEXA_REPLAY_PACE", "1", 1);
    } else {
        // The tests of the suite ProgramTwoSources, each run on its own as
        // ctest runs every test, get a second replayed file as a second adapter.
        std::string replay = ReplayedCapture();
        if (RunsSuite(argc, argv, "ProgramTwoSources")) replay += ":" + SecondReplayedCapture();
        setenv("VEXA_REPLAY", replay.c_str(), 1);
        unsetenv("VEXA_REPLAY_PACE");
    }
    return RunGuiTests<ProgramTestApp>(argc, argv);
}
