#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/wait_until.h"

// Runs a program to its end with exactly the environment `env`; what it
// writes to both streams goes to *output. Returns its exit code, -1 when it
// could not start, did not end normally or not within `cap` (it is then
// killed).
inline int RunProgram(std::vector<std::string> args, std::vector<std::string> env,
                      std::string* output, std::chrono::milliseconds cap = kWaitCap) {
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    // The output ends when the program (and whatever it started) closes it.
    const auto closed = [&] {
        pollfd fd{pipes[0], POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(pipes[0], buffer, sizeof buffer);
        if (n > 0) output->append(buffer, static_cast<size_t>(n));
        return n <= 0;
    };
    const bool ended = started == 0 && WaitUntil(closed, cap, [] {});
    close(pipes[0]);
    if (started != 0) return -1;
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
