#pragma once

// Starts the program itself (VEXA_PROGRAM) as a process of its own, while the
// test's application goes on taking events.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/gui_test_runner.h"

extern char** environ;

// Starts the program in `folder` with the test's environment, the variables
// of `env` ("NAME=value") replacing theirs; its standard error goes to
// `errorFile` when one is named. Returns its process id, or -1.
// Starts the command `args` (its program's path first) with the environment
// `envp`; its standard error goes to `errorFile` when one is named. Returns
// its process id, or -1.
inline pid_t SpawnCommand(std::vector<std::string> args, char* const* envp,
                          const std::string& errorFile = {}) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

inline pid_t StartProgram(const std::vector<std::string>& params, const std::string& folder,
                          const std::vector<std::string>& env = {},
                          const std::string& errorFile = {}) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& v) {
            return v.compare(0, name.size(), name) == 0;
        });
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{VEXA_PROGRAM};
    args.insert(args.end(), params.begin(), params.end());
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const pid_t pid = SpawnCommand(std::move(args), envp.data(), errorFile);
    std::filesystem::current_path(previous);
    return pid;
}

// Waits for the process to end, taking the test application's events the
// while; its exit status, or -1 when it did not end normally or in time (it
// is then killed).
inline int WaitForProgram(pid_t pid, std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    if (pid <= 0) return -1;
    int status = 0;
    const auto ended = [&] { return waitpid(pid, &status, WNOHANG) != 0; };
    if (!WaitFor(ended, limit)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunProgram(const std::vector<std::string>& params, const std::string& folder,
                      const std::vector<std::string>& env = {}) {
    return WaitForProgram(StartProgram(params, folder, env));
}
