/*
 * Starts the capture starter program, tied to this process by a seqpacket socket pair and by a
 * pipe that carries its standard error. Start passes the starter's socket end by number on the
 * command line together with the served uid, starts it with an empty environment and keeps this
 * side's ends. The pid and the descriptors stay with the PairedStarter until TakeProcess and
 * TakeConnection hand them on; whatever is left is closed by the destructor, which then reaps the
 * child.
 */
#include "platform/capture/paired_starter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

std::string CannotStart(const std::string& program, int error) {
    return "cannot start the capture starter " + program + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<PairedStarter> PairedStarter::Start(const std::string& program, uid_t served,
                                                    std::string* error) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        *error = CannotStart(program, errno);
        return nullptr;
    }
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
        *error = CannotStart(program, errno);
        close(pair[0]);
        close(pair[1]);
        return nullptr;
    }
    // The starter's end stays open across its start; the process has no
    // other thread yet that could start a program meanwhile.
    const int flags = fcntl(pair[1], F_GETFD);
    // Only the starter's socket end loses close-on-exec; this side's ends and the pipe's read end
    // stay closed in the starter.
    const bool inherited = flags >= 0 && fcntl(pair[1], F_SETFD, flags & ~FD_CLOEXEC) == 0;
    std::string name = program;
    std::string word = "pair";
    std::string descriptor = std::to_string(pair[1]);
    std::string user = std::to_string(served);
    // The starter receives its own name, the word "pair", the socket descriptor number and the uid
    // it serves.
    char* argv[] = {name.data(), word.data(), descriptor.data(), user.data(), nullptr};
    // Nothing of the environment reaches a process that runs as root.
    char* envp[] = {nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives the starter's stderr a copy of the pipe's write end without close-on-exec, so its
    // error output reaches errors[0].
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    pid_t pid = -1;
    // When clearing close-on-exec failed, errno from fcntl becomes the status and nothing is
    // started.
    const int status =
        inherited ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp) : errno;
    posix_spawn_file_actions_destroy(&actions);
    // The starter's ends are closed here whether or not the start worked, so afterwards only the
    // starter holds them.
    close(pair[1]);
    close(errors[1]);
    if (status != 0) {
        *error = CannotStart(program, status);
        close(pair[0]);
        close(errors[0]);
        return nullptr;
    }
    return std::unique_ptr<PairedStarter>(new PairedStarter(pid, pair[0], errors[0]));
}

PairedStarter::~PairedStarter() {
    if (connection_ >= 0) close(connection_);
    if (errors_ >= 0) close(errors_);
    if (pid_ > 0) {
        int status = 0;
        // Blocks until the starter has exited; the wait is repeated when a signal interrupts it.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::unique_ptr<StarterProcess> PairedStarter::TakeProcess() {
    if (pid_ <= 0) return nullptr;
    // The pid and the error pipe are handed on together, and afterwards this object neither closes
    // the pipe nor waits for the child.
    std::unique_ptr<StarterProcess> process = StarterProcess::Adopt(pid_, errors_);
    pid_ = -1;
    errors_ = -1;
    return process;
}

std::unique_ptr<StarterConnection> PairedStarter::TakeConnection() {
    if (connection_ < 0) return nullptr;
    // After this the connection belongs to the caller; a second call returns null.
    std::unique_ptr<StarterConnection> connection = StarterConnection::Adopt(connection_);
    connection_ = -1;
    return connection;
}

}  // namespace platform
