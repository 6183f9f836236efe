// Test program main of the end-to-end tests: the program's own application
// object starts as the program does, with its default settings, in user
// folders of its own, on a display of its own and over one replayed capture
// file (two for the suites ProgramTwoSources and ...FirstStart, one at its
// recorded pace under a long name for the suite PacedReplay, several under
// long and alike names for the suite DockNames, bursts more than a small ring
// holds at their recorded pace for the suite RingDrops, and the live adapters of a
// network namespace of its own for the suite LiveLink; some suites on a screen
// of their own, SuiteScreen); the tests drive it through its menus' commands
// until they end it with Exit.
//
// Every test ends the program, so each is a program run of its own: a run
// that selects several tests (none named, or a pattern) runs each of them as
// a process of its own and fails when one of them fails. A test may ask for
// the program to start again once it has ended (StartAgainAfterExit): the
// test it names then runs as that start, in the same user folders.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/values/registry_key.h"
#include "platform/registry_store.h"
#include "shell/app_registry.h"
#include "tests/platform/capture/test_network.h"
#include "tests/private_display.h"
#include "tests/program/program_test_app.h"
#include "tests/program/ring_drop_capture.h"
#include "tests/run_program.h"
#include "tests/scoped_tmpfs.h"
#include "tests/test_user_folders.h"

extern char** environ;

namespace {

// A whole program run of one test at most (its own waits are shorter).
constexpr std::chrono::minutes kTestRunCap{10};
// This test program, to run again.
constexpr const char* kSelf = "/proc/self/exe";
// Names the home of the run that ended, for the test that starts again in it.
constexpr const char* kStartedAgainHome = "VEXA_TEST_STARTED_AGAIN_IN";

std::vector<std::string> Environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

// The tests the run's filter selects ("Suite.Name"), as the test program
// lists them.
std::vector<std::string> SelectedTests() {
    std::string listing;
    const std::string filter = "--gtest_filter=" + GTEST_FLAG_GET(filter);
    RunProgram({kSelf, "--gtest_list_tests", filter}, Environment(), &listing);
    std::vector<std::string> tests;
    std::string suite;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] != ' ' && line.back() == '.' &&
            line.find(' ') == std::string::npos) {
            suite = line;
        } else if (!suite.empty() && line.starts_with("  ") && line.size() > 2 && line[2] != ' ') {
            tests.push_back(suite + line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return tests;
}

// Runs one test as a program run of its own, in the environment `envp`;
// true when it passed or was skipped.
bool RunAlone(const std::string& test, char* const* envp) {
    std::string self = kSelf;
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, kSelf, nullptr, nullptr, argv, envp) == 0) {
        const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                     kTestRunCap, [] { usleep(100 * 1000); });
        if (!ended) {
            std::fprintf(stderr, "%s did not end within its time; killed\n", test.c_str());
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    // 77: skipped (no display).
    return pid > 0 && WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 77);
}

// Runs each test as a program run of its own; 1 when any of them failed.
int RunEachOnItsOwn(const std::vector<std::string>& tests) {
    std::vector<std::string> failed;
    for (const std::string& test : tests) {
        if (!RunAlone(test, environ)) failed.push_back(test);
    }
    std::printf("%zu tests, each a program run of its own; %zu failed\n", tests.size(),
                failed.size());
    for (const std::string& test : failed) std::printf("  FAILED %s\n", test.c_str());
    return failed.empty() ? 0 : 1;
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
           MakeVethPairUp(kLiveLinkPeer, kLiveLinkAdapter);
}

// The test a test asked to run as the program's next start, or empty.
std::string& NextStart() {
    static std::string test;
    return test;
}

// Runs that test as a program run of its own in the user folders at
// `home`; 0 when it passed or was skipped.
int StartAgain(const std::string& test, const std::filesystem::path& home) {
    std::vector<std::string> env = Environment();
    env.push_back(std::string(kStartedAgainHome) + "=" + home.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    return RunAlone(test, envp.data()) ? 0 : 1;
}

}  // namespace

void StartAgainAfterExit(const std::string& test) { NextStart() = test; }

bool StartedAgain() { return std::getenv(kStartedAgainHome) != nullptr; }

bool& LiveLinkReady() {
    static bool ready = false;
    return ready;
}

std::string& TestHome() {
    static std::string home;
    return home;
}

std::string& FullDiskWhyNot() {
    static std::string why;
    return why;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    const std::vector<std::string> tests = SelectedTests();
    if (tests.size() != 1) return RunEachOnItsOwn(tests);
    const std::string suite = tests[0].substr(0, tests[0].find('.'));
    // The namespace is entered while the process has no thread and before
    // its display starts.
    if (suite == "LiveLink") LiveLinkReady() = EnterOwnNetwork();

    // Clicks at screen positions reach only this program's windows. Without
    // a server of its own, the tests run on the display they were given.
    PrivateDisplay display;
    std::string why;
    const char* screen = SuiteScreen(suite);
    const bool started = screen ? display.Start(&why, screen) : display.Start(&why);
    if (started) {
        setenv("DISPLAY", display.Name().c_str(), 1);
    } else {
        std::fprintf(stderr, "no display of its own: %s\n", why.c_str());
    }
    TestUserFolders folders;
    if (const char* home = std::getenv(kStartedAgainHome)) {
        // The folders of the run that ended, as that run left them.
        if (!folders.Reuse(home)) return 1;
    } else if (!folders.Create("vexa-program-test-")) {
        return 1;
    }
    TestHome() = folders.Home();
    std::filesystem::create_directories(folders.Home() / "out");
    // A user who chose the proposed data folder at an earlier start: nothing
    // else of the settings is there, so the program runs on its defaults.
    {
        platform::RegistryStore store(platform::RegistryStore::DefaultFile());
        CRegistryKey settings;
        if (!settings.Create(store.Root(), AppRegistryBasePath() + "\\Settings")) return 1;
        settings.WriteString(regval::kUsrPath, folders.DataFolder().string());
    }
    // The suite FullDiskStart starts on a settings disk that is full: the
    // data folder chosen before is all its settings file holds.
    std::optional<ScopedTmpfs> fullDisk;
    if (suite == "FullDiskStart") {
        fullDisk.emplace(folders.Home() / "config", 64 * 1024);
        if (!fullDisk->Mounted()) {
            FullDiskWhyNot() = fullDisk->WhyNot();
        } else {
            std::filesystem::create_directories(
                platform::RegistryStore::DefaultFile().parent_path());
            platform::RegistryStore store(platform::RegistryStore::DefaultFile());
            CRegistryKey settings;
            if (!settings.Create(store.Root(), AppRegistryBasePath() + "\\Settings")) return 1;
            settings.WriteString(regval::kUsrPath, folders.DataFolder().string());
            fullDisk->Fill();
        }
    }
    if (suite == "LiveLink") {
        // Live capture on the namespace's adapters only.
        unsetenv("VEXA_REPLAY");
        unsetenv("VEXA_REPLAY_PACE");
    } else if (suite == "DockNames") {
        // Every capture under a name of its own in the home folder.
        std::string replay;
        for (const auto& [name, file] : DockNamesReplays()) {
            const std::filesystem::path link = folders.Home() / name;
            std::filesystem::create_symlink(file, link);
            replay += (replay.empty() ? "" : ":") + link.string();
        }
        setenv("VEXA_REPLAY", replay.c_str(), 1);
        unsetenv("VEXA_REPLAY_PACE");
    } else if (suite == "RingDrops") {
        // Bursts a second apart, more than a small ring holds.
        const std::filesystem::path bursts = folders.Home() / "bursts.pcap";
        if (!ringdrops::Write(bursts.string())) return 1;
        setenv("VEXA_REPLAY", bursts.c_str(), 1);
        setenv("VEXA_REPLAY_PACE", "1", 1);
    } else if (suite == "PacedReplay") {
        // The capture at its recorded pace, under a name too long for the
        // Packet Sources window's default width.
        const std::filesystem::path longName = folders.Home() / kLongReplayName;
        std::filesystem::create_symlink(ReplayedCapture(), longName);
        setenv("VEXA_REPLAY", longName.c_str(), 1);
        setenv("VEXA_REPLAY_PACE", "1", 1);
    } else {
        // The tests of the suites ProgramTwoSources and ...FirstStart get a
        // second replayed file as a second adapter.
        std::string replay = ReplayedCapture();
        if (suite == "ProgramTwoSources" || suite.ends_with("FirstStart")) {
            replay += ":" + SecondReplayedCapture();
        }
        setenv("VEXA_REPLAY", replay.c_str(), 1);
        unsetenv("VEXA_REPLAY_PACE");
    }
    const int result = RunGuiTests<ProgramTestApp>(argc, argv);
    if (result != 0 || NextStart().empty()) return result;
    return StartAgain(NextStart(), folders.Home());
}
