#include "platform/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/path_walk.h"

namespace platform {

namespace {

// The nearest folder above `folder` on its file system that the process
// may read; none (errno set) when there is no such folder.
Descriptor ReadableFolderOnSameFileSystem(int folder) {
    struct stat own {};
    if (::fstat(folder, &own) != 0) return Descriptor();
    Descriptor current(::openat(folder, "..", kFolderFlags));
    struct stat below = own;
    struct stat info {};
    while (current.Valid() && ::fstat(current.Get(), &info) == 0 && info.st_dev == own.st_dev &&
           info.st_ino != below.st_ino) {
        Descriptor readable(::openat(current.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (readable.Valid()) return readable;
        below = info;
        current.Reset(::openat(current.Get(), "..", kFolderFlags));
    }
    errno = EACCES;
    return Descriptor();
}

}  // namespace

std::vector<FolderEntry> FolderEntries(int folder) {
    std::vector<FolderEntry> entries;
    DIR* names = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!names) return entries;
    while (const dirent* entry = ::readdir(names)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), entry->d_ino});
    }
    ::closedir(names);
    return entries;
}

bool NamesFile(int folder, const std::string& name, int fd) {
    struct stat byName {};
    struct stat open {};
    return ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

bool RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a new link fails on a taken name too,
    // and the old name goes once the new one is there.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

bool RemoveOpenFolder(int parent, const std::string& name, int folder) {
    bool removed = true;
    for (const FolderEntry& entry : FolderEntries(folder)) {
        if (::unlinkat(folder, entry.name.c_str(), 0) == 0) continue;
        // Only a folder is removed otherwise; O_NOFOLLOW keeps a link that
        // took its name since from being followed.
        const Descriptor sub(
            errno == EISDIR ? ::openat(folder, entry.name.c_str(), kFolderFlags | O_NOFOLLOW) : -1);
        if (!sub.Valid() || !RemoveOpenFolder(folder, entry.name, sub.Get())) removed = false;
    }
    if (!removed) return false;
    if (!NamesFile(parent, name, folder)) {
        errno = ENOENT;
        return false;
    }
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

bool SyncFolder(int folder, int onSameFileSystem) {
    // An O_PATH descriptor cannot be synced: the folder is opened for it.
    const Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.Valid()) return ::fsync(readable.Get()) == 0;
    if (errno != EACCES) return false;
    // A folder the process may write but not read: its whole file system
    // is put on disk instead.
    if (onSameFileSystem >= 0) return ::syncfs(onSameFileSystem) == 0;
    const Descriptor other = ReadableFolderOnSameFileSystem(folder);
    return other.Valid() && ::syncfs(other.Get()) == 0;
}

}  // namespace platform
