#pragma once

// A save in place cut short: a child process starts to write `made` over the
// file at `path` in place and is killed once half of those bytes are in it.

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/in_place_write.h"
#include "platform/temporary_file.h"

// Whether the child was killed as planned.
inline bool CutInPlaceSave(const std::filesystem::path& path, const std::string& made) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        platform::TemporaryFile temp;
        if (!temp.Create(path) || ::write(temp.Fd(), made.data(), made.size()) < 0 ||
            !temp.TakeOverAttributes()) {
            ::_exit(1);
        }
        platform::PutTemporaryInPlace(temp, [&](int, const struct stat&) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            (void)!::pwrite(fd, made.data(), made.size() / 2, 0);
            ::raise(SIGKILL);
        });
        ::_exit(2);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}
