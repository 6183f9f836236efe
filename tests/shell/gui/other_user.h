#pragma once

// A process of another user, for the tests of what a start and a running
// program hand each other: only root may become another user.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "shell/gui/single_instance.h"

inline constexpr uid_t kOtherUid = 65534;

// Runs `body` in a child process that has become the user kOtherUid. The
// body reports readiness on `readyFd` and returns once `stopFd` becomes
// readable (Stop); what it returns is what Stop returns. It must keep to
// system calls: the child of a process with threads may do nothing else.
class OtherUserProcess {
  public:
    using Body = std::function<long(int stopFd, int readyFd)>;

    ~OtherUserProcess() { Stop(); }

    // False when the child could not start or become the other user.
    bool Start(const Body& body) {
        int stop[2], ready[2], result[2];
        if (pipe(stop) != 0 || pipe(ready) != 0 || pipe(result) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(stop[1]);
            close(ready[0]);
            close(result[0]);
            if (setgroups(0, nullptr) != 0 || setgid(kOtherUid) != 0 || setuid(kOtherUid) != 0) {
                _exit(2);
            }
            const long value = body(stop[0], ready[1]);
            [[maybe_unused]] const ssize_t n = write(result[1], &value, sizeof value);
            _exit(0);
        }
        close(stop[0]);
        close(ready[1]);
        close(result[1]);
        stopFd_ = stop[1];
        readyFd_ = ready[0];
        resultFd_ = result[0];
        if (pid_ < 0) return false;
        char byte = 0;
        return read(readyFd_, &byte, 1) == 1;
    }

    // Ends the child; what its body returned, or -1.
    long Stop() {
        if (pid_ <= 0) return -1;
        close(stopFd_);
        long value = -1;
        if (read(resultFd_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) value = -1;
        waitpid(pid_, nullptr, 0);
        close(readyFd_);
        close(resultFd_);
        pid_ = -1;
        return value;
    }

  private:
    pid_t pid_ = -1;
    int stopFd_ = -1;
    int readyFd_ = -1;
    int resultFd_ = -1;
};

// The body of a process that listens on `socket` (and holds `lockFile`
// naming it, when one is named) as a running vexa does, answering every
// connection that it took the command line; it returns how many bytes it
// was sent. The strings must outlive the child's start.
inline OtherUserProcess::Body ForeignListenerBody(const std::string& socket,
                                                  const std::string& lockFile,
                                                  const std::string& lockText,
                                                  const std::string& answer) {
    return [&socket, &lockFile, &lockText, &answer](int stopFd, int readyFd) -> long {
        if (!lockFile.empty()) {
            const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
            if (lock < 0 || flock(lock, LOCK_EX) != 0 ||
                write(lock, lockText.data(), lockText.size()) < 0) {
                return -2;
            }
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 8) != 0) {
            return -3;
        }
        [[maybe_unused]] const ssize_t ready = write(readyFd, "r", 1);
        long received = 0;
        for (;;) {
            pollfd fds[2] = {{listener, POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents != 0) return received;
            const int connection = accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            char buffer[4096];
            for (;;) {
                pollfd in[2] = {{connection, POLLIN, 0}, {stopFd, POLLIN, 0}};
                if (poll(in, 2, -1) < 0 || in[1].revents != 0) break;
                const ssize_t n = read(connection, buffer, sizeof buffer);
                if (n <= 0) break;
                received += n;
            }
            send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(connection);
        }
    };
}
