// A start of the program itself that finds its folders held by another
// process: it ends at once when a signal cuts its wait short, and hands
// nothing to another user's process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "shell/gui/single_instance.h"
#include "tests/plain_user.h"
#include "tests/private_display.h"
#include "tests/program_environment.h"
#include "tests/shell/gui/other_user.h"
#include "tests/shell/gui/program_run.h"
#include "tests/shell/gui/vexa_test_app.h"

namespace {

// Runtime, settings and data folders of a start of its own under `home`.
std::vector<std::string> OwnFolders(const std::filesystem::path& home) {
    for (const char* sub : {"run", "config", "data"}) {
        std::filesystem::create_directories(home / sub);
    }
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    return {"XDG_RUNTIME_DIR=" + (home / "run").string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_DATA_HOME=" + (home / "data").string(), "VEXA_REPLAY="};
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ctrl+C ends a start that waits for an ending program at once; it says so
// and opens nothing.
TEST(LaterStart, ASignalEndsAStartThatWaitsForAnEndingProgram) {
    const std::filesystem::path home = std::filesystem::path(TestHome()) / "waiting-start";
    const std::vector<std::string> env = OwnFolders(home);
    SingleInstance ending(home / "run" / "vexa");
    std::string error;
    ASSERT_EQ(ending.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    ASSERT_TRUE(ending.Listen([](std::shared_ptr<PendingHandOver> handOver) {
        handOver->Refuse(InstanceAnswer::kEnding);
    }));
    const std::filesystem::path errors = home / "stderr.txt";
    const pid_t start = StartProgram({"waits.kpz"}, home.string(), env, errors.string());
    ASSERT_GT(start, 0);
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(errors).find("is ending: this start waits") != std::string::npos;
    })) << ReadFile(errors);
    ASSERT_EQ(kill(start, SIGINT), 0);
    EXPECT_EQ(WaitForProgram(start), 1);
    EXPECT_NE(ReadFile(errors).find("ended while it waited for the running vexa: nothing was "
                                    "opened"),
              std::string::npos)
        << ReadFile(errors);
}

// A later start without a UTF-8 locale hands its file name over as the
// system's bytes; one whose current folder was removed cannot name its
// relative file in full: it says so, hands nothing over and ends with
// status 1.
TEST(LaterStart, FileNamesGoOverAsTheirBytesOrNotAtAll) {
    const std::filesystem::path home = std::filesystem::path(TestHome()) / "named-starts";
    std::vector<std::string> env = OwnFolders(home);
    env.insert(env.end(), {"LANG=C", "LC_ALL=C", "LC_CTYPE="});
    SingleInstance running(home / "run" / "vexa");
    std::string error;
    ASSERT_EQ(running.Acquire({}, &error), SingleInstance::Outcome::kFirst) << error;
    std::mutex mutex;
    std::vector<InstanceMessage> received;
    ASSERT_TRUE(running.Listen([&](std::shared_ptr<PendingHandOver> handOver) {
        std::lock_guard lock(mutex);
        received.push_back(handOver->Message());
        if (handOver->Claim()) handOver->Finish();
    }));

    const std::string name = (home / "M\xC3\xBCller \xE6\x97\xA5\xE6\x9C\xAC.kpz").string();
    EXPECT_EQ(RunProgram({name}, home.string(), env), 0);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].params, std::vector<std::string>{name});
    }

    // The shell enters the folder, removes it and starts the program there.
    const std::filesystem::path gone = home / "gone";
    std::filesystem::create_directories(gone);
    const std::filesystem::path errors = home / "gone-stderr.txt";
    std::vector<std::string> args = {"/bin/sh", "-c",
                                     "cd \"$1\" && rmdir \"$1\" && shift && exec env \"$@\"", "sh",
                                     gone.string()};
    args.insert(args.end(), env.begin(), env.end());
    args.insert(args.end(), {VEXA_PROGRAM, "k095.kpz"});
    const pid_t start = SpawnCommand(args, environ, errors.string());
    ASSERT_GT(start, 0);
    EXPECT_EQ(WaitForProgram(start), 1);
    EXPECT_NE(ReadFile(errors).find("\"k095.kpz\" cannot be named in full"), std::string::npos)
        << ReadFile(errors);
    std::lock_guard lock(mutex);
    EXPECT_EQ(received.size(), 1u) << "nothing more was handed over";
}

// Another user's process holds a settings folder shared with this user and
// answers as a running vexa does: the start sends it nothing, says whose the
// folder is and ends with status 1.
TEST(LaterStart, ASettingsFolderHeldByAnotherUsersProcessGetsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a process of another user";
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                       ("vexa-foreign-settings-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    std::filesystem::permissions(base, std::filesystem::perms(0755));
    const std::vector<std::string> env = OwnFolders(base);
    const std::filesystem::path settings = base / "config" / "vexa";
    const std::filesystem::path theirs = base / "theirs";
    for (const std::filesystem::path& folder : {settings, theirs}) {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(chown(folder.c_str(), kOtherUid, kOtherUid), 0);
    }
    const std::string socket = (theirs / "instance.sock").string();
    const std::string lockFile = (settings / "instance.lock").string();
    const std::string lockText = "1\n" + socket + "\n";
    const std::string answer = SingleInstance::EncodeAnswer({4242, ":9"});
    OtherUserProcess listener;
    ASSERT_TRUE(listener.Start(ForeignListenerBody(socket, lockFile, lockText, answer)));

    const std::filesystem::path errors = base / "stderr.txt";
    EXPECT_EQ(WaitForProgram(StartProgram({"secret.kpz"}, base.string(), env, errors.string())), 1);
    // Run as root, the start ends before it looks at the lock.
    const std::string said = ReadFile(errors);
    EXPECT_NE(said.find("the settings folder " + settings.string() + ": it belongs to"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("vexa: handed over"), std::string::npos) << said;
    EXPECT_EQ(listener.Stop(), 0) << "bytes the other user's process was sent";
    std::filesystem::remove_all(base);
}

// A plain user's settings folder holds a lock file of another user, made as
// the program makes it (0600, so this user cannot open it) and held by a
// process of theirs: the start says who holds it and ends with status 1.
TEST(LaterStart, ALockHeldByAnotherUserEndsThePlainUsersStart) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    PrivateDisplay display;
    std::string why;
    ASSERT_TRUE(display.Start(&why)) << why;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("vexa-held-by-other-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    const std::filesystem::path home = base / "home";
    const std::filesystem::path settings = home / ".config" / "vexa";
    const std::filesystem::path temp = base / "tmp";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(temp);
    std::filesystem::permissions(base, std::filesystem::perms(0755));
    ASSERT_EQ(chmod(temp.c_str(), 01777), 0);
    for (const std::filesystem::path& folder : {home, home / ".config", settings}) {
        ASSERT_EQ(chown(folder.c_str(), user.Uid(), user.Gid()), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    }
    // Made as the program makes it; the other user's process takes the lock
    // on it (the folders above are closed to that user).
    const std::string lockFile = (settings / "instance.lock").string();
    const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(fchown(lock, kOtherUid, kOtherUid), 0);
    OtherUserProcess holder;
    const bool held = holder.Start([lock](int stopFd, int readyFd) -> long {
        if (flock(lock, LOCK_EX) != 0) return -2;
        [[maybe_unused]] const ssize_t ready = write(readyFd, "r", 1);
        char byte;
        [[maybe_unused]] const ssize_t stop = read(stopFd, &byte, 1);
        return 0;
    });
    close(lock);
    ASSERT_TRUE(held);

    const std::vector<std::string> env = HomeEnvironment(home, temp, display.Name());
    const std::filesystem::path errors = base / "stderr.txt";
    // Started as the plain user: a run as root on the user's folders would
    // not start at all.
    std::vector<std::string> args = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user.Uid()),
                                     "--regid=" + std::to_string(user.Gid()), "--init-groups",
                                     "/usr/bin/env"};
    args.insert(args.end(), env.begin(), env.end());
    args.push_back(VEXA_PROGRAM);
    const pid_t start = SpawnCommand(args, environ, errors.string());
    ASSERT_GT(start, 0);
    EXPECT_EQ(WaitForProgram(start, std::chrono::seconds(120)), 1);
    const std::string said = ReadFile(errors);
    EXPECT_NE(said.find("another user's process holds the settings in " + settings.string()),
              std::string::npos)
        << said;
    EXPECT_EQ(holder.Stop(), 0);
    std::filesystem::remove_all(base);
}

}  // namespace
