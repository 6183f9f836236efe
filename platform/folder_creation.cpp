#include "platform/folder_creation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/descriptor.h"
#include "platform/replaced_file.h"

namespace platform {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool MakeAt(int base, const std::filesystem::path& folder, int& links, Descriptor& made);

// Makes the folder `name` in `parent` (or reaches it, through a link the
// system follows), held open as `made`.
bool MakeOne(int parent, const std::string& name, int& links, Descriptor& made) {
    made.Reset(::openat(parent, name.c_str(), kFolderFlags));
    if (made.Valid()) return true;
    if (errno != ENOENT) return false;
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return false;
    struct stat entry {};
    if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(entry.st_mode)) {
        // The folder made (or made meanwhile by another), never a link that
        // took its name since.
        made.Reset(::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW));
        return made.Valid();
    }
    if (!S_ISLNK(entry.st_mode)) {
        errno = ENOTDIR;  // a file stands where the folder should be
        return false;
    }
    // A link to a folder that does not exist yet: the folder it names is
    // made, as writing through the link would need, where the system would
    // follow the link.
    if (++links > kMaxLinks) {
        errno = ELOOP;
        return false;
    }
    if (!MayFollow(parent, entry) || !RootMayWriteThrough(entry, 0)) {
        errno = EACCES;
        return false;
    }
    std::string text;
    return ReadLinkAt(parent, name, text) && MakeAt(parent, text, links, made);
}

// Makes `folder` (relative to `base` when relative), part by part.
bool MakeAt(int base, const std::filesystem::path& folder, int& links, Descriptor& made) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    Descriptor current(::openat(base, folder.is_absolute() ? "/" : ".", kFolderFlags));
    if (!current.Valid()) return false;
    for (const std::filesystem::path& part : folder.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        Descriptor next;
        if (!MakeOne(current.Get(), name, links, next)) return false;
        current = std::move(next);
    }
    made = std::move(current);
    return true;
}

}  // namespace

bool MakeFolders(const std::filesystem::path& folder) {
    int links = 0;
    Descriptor made;
    return MakeAt(AT_FDCWD, folder, links, made);
}

}  // namespace platform
