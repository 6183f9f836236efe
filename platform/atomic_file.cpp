#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/temporary_file.h"

namespace platform {

namespace {

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         bool privateFile, int* error) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (error) *error = ec.value();
        return false;
    }

    TemporaryFile temp;
    // The temporary file is 0600. Each step sets errno only when it fails,
    // and nothing runs after the step that failed.
    const bool written =
        temp.Create(path) && ::fchmod(temp.Fd(), ReplacementMode(path, privateFile)) == 0 &&
        WriteAll(temp.Fd(), content) && ::fsync(temp.Fd()) == 0 && temp.RenameOver(path);
    if (!written && error) *error = errno;
    // On failure the temporary file goes with `temp`.
    return written;
}

}  // namespace platform
