#include "platform/replaced_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace platform {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Opens `path` as a folder, relative to `base` when it is relative.
bool OpenFolder(int base, const std::filesystem::path& path, Descriptor& folder) {
    const int fd = ::openat(base, path.empty() ? "." : path.c_str(), kFolderFlags);
    if (fd < 0) return false;
    folder.Reset(fd);
    return true;
}

// The name of the file a path names in its folder; none for a path that
// names a folder ("a/", "a/..").
bool LastName(const std::filesystem::path& path, std::string& name) {
    const std::filesystem::path last = path.filename();
    if (last.empty() || last == "." || last == "..") {
        errno = EISDIR;
        return false;
    }
    name = last.string();
    return true;
}

// Moves `file` onto the file the system reached through the link `name`
// (open as `reached`): its folder and name, checked to be that same file.
bool TakeReached(ReplacedFile& file, int reached, const struct stat& link) {
    struct stat info {};
    if (::fstat(reached, &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!RootMayWriteThrough(link, info.st_uid)) {
        errno = EACCES;
        return false;
    }
    const std::filesystem::path where = FolderPath(reached);
    if (where.empty()) return false;
    Descriptor folder;
    std::string name;
    if (!OpenFolder(AT_FDCWD, FolderOf(where), folder) || !LastName(where, name)) return false;
    struct stat named {};
    if (::fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
        errno = EAGAIN;  // renamed while it was looked up
        return false;
    }
    file.folder = std::move(folder);
    file.name = std::move(name);
    file.exists = true;
    file.info = info;
    return true;
}

// Takes one step through the dangling link `file.name`: to the folder and
// name its text gives, relative to the link's folder.
bool StepThroughDanglingLink(ReplacedFile& file, const struct stat& link) {
    std::string text;
    if (!ReadLinkAt(file.folder.Get(), file.name, text)) return false;
    const std::filesystem::path named = text;
    Descriptor folder;
    std::string name;
    if (!LastName(named, name) || !OpenFolder(file.folder.Get(), FolderOf(named), folder)) {
        return false;
    }
    struct stat info {};
    if (::fstat(folder.Get(), &info) != 0) return false;
    if (!RootMayWriteThrough(link, info.st_uid)) {
        errno = EACCES;
        return false;
    }
    file.folder = std::move(folder);
    file.name = std::move(name);
    return true;
}

}  // namespace

bool ReadLinkAt(int folder, const std::string& name, std::string& text) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) == buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    buffer.resize(static_cast<size_t>(length));
    text = std::move(buffer);
    return true;
}

bool MayFollow(int folder, const struct stat& link) {
    if (link.st_uid == ::geteuid()) return true;
    struct stat info {};
    if (::fstat(folder, &info) != 0) return false;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (info.st_mode & kShared) != kShared || info.st_uid == link.st_uid;
}

bool RootMayWriteThrough(const struct stat& link, uid_t reachedOwner) {
    return ::geteuid() != 0 || link.st_uid == 0 || link.st_uid == reachedOwner;
}

std::filesystem::path FolderPath(int folder) {
    std::string path;
    if (!ReadLinkAt(AT_FDCWD, "/proc/self/fd/" + std::to_string(folder), path)) return {};
    return path;
}

bool FindReplacedFile(const std::filesystem::path& path, ReplacedFile& file) {
    file = ReplacedFile();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (!LastName(path, file.name) || !OpenFolder(AT_FDCWD, FolderOf(path), file.folder)) {
        return false;
    }
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat entry {};
        if (::fstatat(file.folder.Get(), file.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            // No such name: the write makes it.
            return errno == ENOENT;
        }
        if (!S_ISLNK(entry.st_mode)) {
            if (S_ISDIR(entry.st_mode)) {
                errno = EISDIR;
                return false;
            }
            file.exists = true;
            file.info = entry;
            return true;
        }
        file.throughLink = true;
        if (!MayFollow(file.folder.Get(), entry)) {
            errno = EACCES;
            return false;
        }
        // The system follows the whole chain to a file that is there.
        const Descriptor reached(
            ::openat(file.folder.Get(), file.name.c_str(), O_PATH | O_CLOEXEC));
        if (reached.Valid()) return TakeReached(file, reached.Get(), entry);
        if (errno != ENOENT) return false;
        // A dangling link: a step at a time, each link under the same rules.
        if (!StepThroughDanglingLink(file, entry)) return false;
    }
    errno = ELOOP;
    return false;
}

bool ResolveReplacedFile(const std::filesystem::path& path, std::filesystem::path& file) {
    ReplacedFile found;
    if (!FindReplacedFile(path, found)) return false;
    if (!found.throughLink) {
        file = path;
        return true;
    }
    const std::filesystem::path folder = FolderPath(found.folder.Get());
    if (folder.empty()) return false;
    file = folder / found.name;
    return true;
}

}  // namespace platform
