#include "platform/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/path_walk.h"

namespace platform {

std::filesystem::path FolderPath(int folder) {
    std::string path;
    if (!ReadLinkAt(AT_FDCWD, DescriptorPath(folder), path)) return {};
    return path;
}

bool FindReplacedFile(const std::filesystem::path& path, ReplacedFile& file) {
    file = ReplacedFile();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    int links = 0;
    // Every link followed to the file, among the folders or at the last name.
    FollowedLinks followed;
    if (!WalkToName(AT_FDCWD, path, links, file.folder, file.name, &followed)) return false;
    for (;;) {
        struct stat entry {};
        if (::fstatat(file.folder.Get(), file.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return false;
            // No such name: the write makes it, in a folder whose owner the
            // links followed may lead to.
            struct stat folder {};
            return ::fstat(file.folder.Get(), &folder) == 0 &&
                   RootMayWriteThroughAll(followed, folder.st_uid);
        }
        if (S_ISLNK(entry.st_mode)) {
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return false;
            }
            if (!MayFollow(file.folder.Get(), entry)) {
                errno = EACCES;
                return false;
            }
            std::string text;
            Descriptor folder;
            std::string name;
            if (!ReadLinkAt(file.folder.Get(), file.name, text) ||
                !WalkToName(file.folder.Get(), text, links, folder, name, &followed)) {
                return false;
            }
            file.folder = std::move(folder);
            file.name = std::move(name);
            file.throughLink = true;
            followed.push_back(entry);
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // A FIFO, socket or device is nobody's saved file: it is not
        // replaced, nor are its permissions taken over.
        if (!S_ISREG(entry.st_mode)) {
            errno = ENXIO;
            return false;
        }
        return RootMayWriteThroughAll(followed, entry.st_uid);
    }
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
