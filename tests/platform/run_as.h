#pragma once

// Steps of a test run as other users, and system calls made to fail, for
// the tests of what a run does with the files of others. Only root may act
// as another user: the callers skip otherwise.

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

// Two users with no account, and a group both are members of.
inline constexpr uid_t kUserA = 54321;
inline constexpr uid_t kUserB = 54322;
inline constexpr uid_t kUserC = 54323;  // not a member of the shared group
inline constexpr gid_t kSharedGroup = 54330;

// The data folder (XDG_DATA_HOME) of `user`'s runs in this test program,
// apart from root's: what a run keeps there stays for the user's later runs.
inline std::filesystem::path DataFolderOf(uid_t user) {
    return std::filesystem::temp_directory_path() / ("vexa-run-as-" + std::to_string(::getpid())) /
           std::to_string(user);
}

// Runs `work` in a child process as `user` (its own group, and but for
// kUserC a member of the shared group, with DataFolderOf as its data
// folder); its exit status (0: all went well), 200 when it did not exit.
template <typename Work>
int RunAs(uid_t user, Work work) {
    const std::filesystem::path data = DataFolderOf(user);
    const pid_t child = ::fork();
    if (child < 0) return 201;
    if (child == 0) {
        std::error_code ignored;
        std::filesystem::create_directories(data, ignored);
        const gid_t groups[] = {kSharedGroup};
        if (::chown(data.c_str(), user, user) != 0 || ::chmod(data.c_str(), 0700) != 0 ||
            ::setenv("XDG_DATA_HOME", data.c_str(), 1) != 0 ||
            ::setgroups(user == kUserC ? 0 : 1, groups) != 0 || ::setgid(user) != 0 ||
            ::setuid(user) != 0) {
            ::_exit(100);
        }
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// From now on in this process, the system call `number` fails with `error`
// without being made.
inline bool FailSystemCall(long number, int error) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
