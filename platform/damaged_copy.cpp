#include "platform/damaged_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_bytes_copy.h"
#include "platform/folder_entries.h"

namespace platform {

namespace {

std::filesystem::path CopyName(const std::filesystem::path& file, int number) {
    std::filesystem::path name = file;
    name += ".damaged";
    if (number > 0) name += "." + std::to_string(number);
    return name;
}

// Creates `copy` anew (O_EXCL: never an existing name, link or not) with the
// bytes of `file`, read through the one descriptor this process could open
// (a FIFO or device planted at the name is neither waited on nor copied). The
// copy is this process's user's. EEXIST in *error when the name is taken.
bool CopyTo(const std::filesystem::path& file, const std::filesystem::path& copy, int* error) {
    const int from = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) {
        *error = errno;
        return false;
    }
    struct stat original {};
    const bool regular = ::fstat(from, &original) == 0 && S_ISREG(original.st_mode);
    if (!regular) {
        *error = EINVAL;
        ::close(from);
        return false;
    }
    const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (to < 0) {
        *error = errno;
        ::close(from);
        return false;
    }
    const bool copied = CopyFileBytes(from, to);
    *error = copied ? 0 : EIO;
    ::close(from);
    if (::close(to) != 0 || !copied) {
        ::unlink(copy.c_str());
        return false;
    }
    return true;
}

// Makes the file moved aside private to the user, as a copy is made; a
// symbolic link moved aside is left alone (its target is not the user's copy).
void MakePrivate(const std::filesystem::path& copy) {
    const int fd = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) (void)::fchmod(fd, 0600);
    ::close(fd);
}

// Renames `file` to `copy` unless that name exists in any form.
bool MoveTo(const std::filesystem::path& file, const std::filesystem::path& copy, int* error) {
    if (!RenameNoReplace(AT_FDCWD, file, copy)) {
        *error = errno;
        return false;
    }
    MakePrivate(copy);
    return true;
}

}  // namespace

std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file, DamagedCopyMode mode) {
    for (int number = 0; number < kMaxDamagedCopies; ++number) {
        const std::filesystem::path copy = CopyName(file, number);
        int error = 0;
        const bool kept = mode == DamagedCopyMode::kCopy ? CopyTo(file, copy, &error)
                                                         : MoveTo(file, copy, &error);
        if (kept) return copy;
        if (error != EEXIST) return {};
    }
    return {};
}

}  // namespace platform
