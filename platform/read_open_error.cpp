/*
 * Opens the path for reading once to learn the errno it fails with; a folder counts as EISDIR.
 */
#include "platform/read_open_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int ReadOpenError(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    }
    ::close(fd);
    return error;
}

}  // namespace platform
