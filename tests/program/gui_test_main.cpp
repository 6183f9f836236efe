// Test program main of the end-to-end tests: the program's own application
// object starts as the program does, with its default settings, in user
// folders of its own and over one replayed capture file (two for the suite
// ProgramTwoSources, one at its recorded pace under a long name for the suite
// PacedReplay); the tests drive it through its menus' commands until they end
// it with Exit.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/values/registry_key.h"
#include "platform/process_folder.h"
#include "platform/registry_store.h"
#include "shell/app_registry.h"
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

}  // namespace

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
    if (RunsSuite(argc, argv, "PacedReplay")) {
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
