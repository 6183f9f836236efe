// A run as root that stays root (its home is root's) but took over a user's
// environment (su without "-"): the user's runtime folder is not its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/values/registry_key.h"
#include "platform/registry_store.h"
#include "tests/plain_user.h"
#include "tests/shell/gui/program_run.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

namespace fs = std::filesystem;

// It makes nothing in the user's runtime folder (nor does the toolkit): its
// lock and socket go to a folder of its own. Its socket goes at its end (here a signal's) from the
// folder it made it in, even when that folder's name was swapped for a link
// meanwhile; what the link names keeps its own entry of that name.
TEST(RuntimeFolderRun, ARootRunWithAUsersEnvironmentLeavesTheUsersRuntimeFolderAlone) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    const fs::path base = fs::path(TestHome()) / "root-with-users-runtime";
    fs::remove_all(base);
    for (const char* sub : {"home", "user-run", "tmp", "victim"})
        fs::create_directories(base / sub);
    const fs::path userRun = base / "user-run";
    ASSERT_EQ(::chown(userRun.c_str(), user.Uid(), user.Gid()), 0);
    ASSERT_EQ(::chmod(userRun.c_str(), 0700), 0);
    ASSERT_EQ(::chmod((base / "tmp").c_str(), 0700), 0);
    const fs::path home = base / "home";
    {
        // Its user data folder is stored, so the start asks for none.
        platform::RegistryStore store(home / ".config" / "vexa" / "registry");
        CRegistryKey settings;
        ASSERT_TRUE(settings.Create(store.Root(), "Software\\Ombrel\\Vexa\\Settings"));
        ASSERT_TRUE(settings.WriteString("UsrPath", (home / "data").string()));
    }
    const std::vector<std::string> env = {
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=",
        "XDG_DATA_HOME=",
        "XDG_RUNTIME_DIR=" + userRun.string(),
        "TMPDIR=" + (base / "tmp").string(),
        "VEXA_REPLAY=",
    };
    // The run's own runtime folder, for it and the toolkit, and the
    // program's folder in it.
    const fs::path own = base / "tmp" / ("vexa-" + std::to_string(geteuid())) / "vexa";
    const fs::path errors = base / "stderr.txt";
    const pid_t run = StartProgram({}, base.string(), env, errors.string());
    ASSERT_GT(run, 0);
    const bool listening =
        WaitFor([&] { return fs::is_socket(own / "instance.sock"); }, std::chrono::seconds(120));
    if (listening) {
        fs::rename(own, base / "moved");
        fs::create_directory_symlink(base / "victim", own);
        std::ofstream(base / "victim" / "instance.sock") << "the victim's";
    }
    kill(run, SIGTERM);
    EXPECT_EQ(WaitForProgram(run, std::chrono::seconds(120)), 0);
    std::ifstream said(errors);
    ASSERT_TRUE(listening) << std::string(std::istreambuf_iterator<char>(said), {});

    EXPECT_TRUE(fs::is_empty(userRun));
    EXPECT_TRUE(fs::exists(base / "moved" / "instance.lock"));
    EXPECT_FALSE(fs::exists(base / "moved" / "instance.sock")) << "gone at the signal's end";
    EXPECT_TRUE(fs::is_regular_file(base / "victim" / "instance.sock"));
    fs::remove_all(base);
}

}  // namespace
