// "inst" and "uninst" run on a copy of the starter, as root only.
#include <gtest/gtest.h>
#include <sys/capability.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "starter/starter_command.h"

namespace fs = std::filesystem;

namespace {

int RunStarter(const fs::path& starter, const std::string& arguments) {
    const std::string command = starter.string() + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FileCapabilities(const fs::path& file) {
    cap_t caps = cap_get_file(file.c_str());
    if (!caps) return "";
    char* text = cap_to_text(caps, nullptr);
    std::string result = text ? text : "";
    cap_free(text);
    cap_free(caps);
    return result;
}

TEST(StarterInstall, GivesAndTakesItsOwnCapabilities) {
    if (geteuid() != 0) GTEST_SKIP() << "setting file capabilities needs root";
    char pattern[] = "/tmp/vexa-starter-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path folder = pattern;
    fs::permissions(folder, fs::perms(0755));
    const fs::path starter = folder / "Wirekeep";
    fs::copy_file(WIREKEEP_PATH, starter);

    ASSERT_EQ(RunStarter(starter, "inst \"" + folder.string() + "\""), kStarterDone);
    const std::string installed = FileCapabilities(starter);
    if (installed.empty()) {
        fs::remove_all(folder);
        GTEST_SKIP() << "this file system keeps no file capabilities";
    }
    EXPECT_EQ(installed, "cap_net_admin,cap_net_raw=ep");

    // Another folder is not the starter's own: nothing is changed there.
    EXPECT_EQ(RunStarter(starter, "uninst /tmp"), kStarterFailed);
    EXPECT_EQ(FileCapabilities(starter), installed);

    EXPECT_EQ(RunStarter(starter, "UNINSTALL \"" + folder.string() + "\""), kStarterDone);
    EXPECT_EQ(FileCapabilities(starter), "");
    EXPECT_EQ(RunStarter(starter, "uninst \"" + folder.string() + "\""), kStarterDone)
        << "nothing to remove is no failure";

    // A starter others may rewrite gets no capabilities.
    fs::permissions(starter, fs::perms(0777));
    EXPECT_EQ(RunStarter(starter, "inst \"" + folder.string() + "\""), kStarterFailed);
    EXPECT_EQ(FileCapabilities(starter), "");
    fs::remove_all(folder);
}

}  // namespace
