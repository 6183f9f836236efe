#include "platform/in_place_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/temporary_file.h"

namespace platform {

namespace {

// The name of a kept copy: ".~vexa-" and the inode of the file, 16 hex digits.
constexpr std::string_view kKeptMarker = ".~vexa-";
constexpr size_t kInodeDigits = 16;

std::string KeptName(int folder, const std::string& file, ino_t inode) {
    char digits[kInodeDigits + 1];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, static_cast<uint64_t>(inode));
    return MarkedName(folder, file, std::string(kKeptMarker) + digits);
}

bool KeptInode(const std::string& name, ino_t& inode) {
    const size_t marker = name.rfind(kKeptMarker);
    if (marker == std::string::npos || marker == 0 ||
        name.size() != marker + kKeptMarker.size() + kInodeDigits) {
        return false;
    }
    uint64_t value = 0;
    for (const char c : std::string_view(name).substr(marker + kKeptMarker.size())) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    inode = static_cast<ino_t>(value);
    return true;
}

bool WriteAllAt(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// Gives `from` the name `to` only while no entry has it.
bool RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a new link fails on a taken name too.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

// The name in `folder` of the regular file `inode` on `device` that begins
// with `start` (a number freed by a deleted file may come to another); empty
// when none.
std::string NameOfInode(int folder, dev_t device, ino_t inode, std::string_view start) {
    DIR* names = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!names) return {};
    std::string found;
    while (const dirent* entry = ::readdir(names)) {
        if (entry->d_ino != inode ||
            std::string_view(entry->d_name).substr(0, start.size()) != start) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_dev == device && info.st_ino == inode) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(names);
    return found;
}

// Puts the bytes of the kept copy `name` (open and locked as `kept`) back
// into its file and deletes the copy.
bool Restore(int folder, const std::string& name, int kept, ino_t inode) {
    struct stat copy {};
    if (::fstat(kept, &copy) != 0) return false;
    const std::string file = NameOfInode(folder, copy.st_dev, inode,
                                         std::string_view(name).substr(0, name.rfind(kKeptMarker)));
    if (file.empty()) return false;
    const Descriptor target(
        ::openat(folder, file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!target.Valid() || ::fstat(target.Get(), &info) != 0 || info.st_ino != inode ||
        info.st_dev != copy.st_dev || !CopyFileBytes(kept, target.Get())) {
        return false;
    }
    ::unlinkat(folder, name.c_str(), 0);
    SyncFolder(folder);
    return true;
}

}  // namespace

bool CopyFileBytes(int from, int to) {
    struct stat info {};
    if (::fstat(from, &info) != 0) return false;
    const off_t size = info.st_size;
    // Room for every byte before the first one changes: a full disk or quota
    // fails here, before anything is written.
    if (size > 0 && ::fallocate(to, 0, 0, size) != 0 && errno != EOPNOTSUPP) return false;
    char buffer[65536];
    for (off_t offset = 0; offset < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - offset, sizeof buffer));
        const ssize_t got = ::pread(from, buffer, want, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAllAt(to, buffer, static_cast<size_t>(got), offset)) return false;
        offset += got;
    }
    return ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
}

bool WriteInPlace(int folder, const std::string& name, int target, int from,
                  const OldBytesKept& kept) {
    struct stat info {};
    if (::fstat(target, &info) != 0) return false;
    Descriptor copy;
    std::string copyName;
    if (!CreateMarkedFile(folder, name, ".~vexa", copy, copyName)) return false;
    const std::string keptName = KeptName(folder, name, info.st_ino);
    // Readable by whoever may read the file, for a user who puts it back by hand.
    if (!CopyFileBytes(target, copy.Get()) || ::fchmod(copy.Get(), info.st_mode & 0666) != 0 ||
        !RenameNoReplace(folder, copyName, keptName)) {
        const int error = errno == EEXIST ? EBUSY : errno;
        if (NamesFile(folder, copyName, copy.Get())) ::unlinkat(folder, copyName.c_str(), 0);
        errno = error;
        return false;
    }
    SyncFolder(folder);
    if (kept) kept(copy.Get(), info);
    if (!CopyFileBytes(from, target)) {
        const int error = errno;
        if (CopyFileBytes(copy.Get(), target)) {
            ::unlinkat(folder, keptName.c_str(), 0);
            SyncFolder(folder);
        }
        errno = error;
        return false;
    }
    ::unlinkat(folder, keptName.c_str(), 0);
    SyncFolder(folder);
    return true;
}

bool IsKeptOldBytesName(const std::string& name) {
    ino_t inode = 0;
    return KeptInode(name, inode);
}

size_t RestoreUnfinishedInPlaceWrites(int folder) {
    DIR* names = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!names) return 0;
    size_t restored = 0;
    while (const dirent* entry = ::readdir(names)) {
        const std::string name = entry->d_name;
        ino_t inode = 0;
        if (!KeptInode(name, inode)) continue;
        const Descriptor kept(
            ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        // As for temporary files: the current user's, held by no run.
        if (kept.Valid() && ::fstat(kept.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid() && ::flock(kept.Get(), LOCK_EX | LOCK_NB) == 0 &&
            NamesFile(folder, name, kept.Get()) && Restore(folder, name, kept.Get(), inode)) {
            ++restored;
        }
    }
    ::closedir(names);
    return restored;
}

}  // namespace platform
