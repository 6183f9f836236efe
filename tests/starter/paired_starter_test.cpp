// "pair": the starter serves only the program that started it over the
// socket it was handed, and acts only for the user root names or for its
// caller itself. Everything else is refused before any capture is opened.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "starter/starter_command.h"
#include "tests/plain_user.h"

namespace {

struct StarterRun {
    int code = -1;
    std::string said;
};

// Runs the starter with "pair <fd> <user>" from a child of the test, which
// first becomes `asUser` when that is not 0. `fd` is one made by the test.
StarterRun RunPaired(int fd, const std::string& descriptor, const std::string& user, uid_t asUser,
                     gid_t asGroup) {
    int errors[2];
    if (pipe(errors) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        if (fd >= 0) fcntl(fd, F_SETFD, 0);
        if (asUser != 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(asGroup, asGroup, asGroup) != 0 ||
             setresuid(asUser, asUser, asUser) != 0)) {
            _exit(99);
        }
        std::string program = WIREKEEP_PATH;
        std::string word = "pair";
        std::string fdText = descriptor;
        std::string userText = user;
        char* argv[] = {program.data(), word.data(), fdText.data(), userText.data(), nullptr};
        // Processes that leave root cannot be looked into by the leak checker.
        char noLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";
        char* envp[] = {noLeakCheck, nullptr};
        // The starter's parent is this child, not the maker of the socket.
        const pid_t starter = fork();
        if (starter == 0) {
            execve(program.c_str(), argv, envp);
            _exit(98);
        }
        int status = 0;
        waitpid(starter, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 97);
    }
    close(errors[1]);
    StarterRun run;
    char buffer[512];
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) run.said.append(buffer, n);
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(PairedStarter, RefusesAnythingButItsOwnProgramsConnectionAndUser) {
    const PlainUser user;
    if (!user.WhyNot().empty()) GTEST_SKIP() << user.WhyNot();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    int pipes[2];
    ASSERT_EQ(pipe2(pipes, O_CLOEXEC), 0);
    const std::string test = std::to_string(getpid());
    const std::string plain = std::to_string(user.Uid());
    struct Case {
        const char* name;
        int fd;
        std::string descriptor;
        std::string user;
        uid_t asUser;
        int code;
        std::string said;
    };
    const Case cases[] = {
        {"not a socket", pipes[1], std::to_string(pipes[1]), plain, 0, kStarterNoObjects,
         "is not a connection to the program"},
        {"no descriptor", -1, "x", plain, 0, kStarterNoObjects,
         "descriptor \"x\" is not a connection to the program"},
        {"a socket another process made", pair[1], std::to_string(pair[1]), plain, 0,
         kStarterNoObjects, "refused a connection from process " + test},
        {"no user id", pair[1], std::to_string(pair[1]), "-1", 0, kStarterFailed,
         "\"-1\" is no user id"},
        {"a user naming root", pair[1], std::to_string(pair[1]), "0", user.Uid(), kStarterFailed,
         "the user 0 is not the caller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StarterRun run = RunPaired(c.fd, c.descriptor, c.user, c.asUser, user.Gid());
        EXPECT_EQ(run.code, c.code) << run.said;
        EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
    }
    for (int fd : {pair[0], pair[1], pipes[0], pipes[1]}) close(fd);
}

}  // namespace
