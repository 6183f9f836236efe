#include "platform/folder_creation.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/new_entry_owner.h"
#include "platform/replaced_file.h"

namespace platform {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

bool IsFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Make(std::filesystem::path folder, int links) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    if (links > kMaxLinks) {
        errno = ELOOP;
        return false;
    }
    if (IsFolder(folder)) return true;
    // "a/b/" is the folder "a/b".
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    const std::filesystem::path parent = folder.parent_path();
    // The recursion ends at the root, at a relative path's first part, or at
    // a parent that already exists.
    if (!parent.empty() && parent != folder && !Make(parent, links)) return false;
    if (::mkdir(folder.c_str(), 0777) == 0) {
        GiveNewEntryOwner(folder, -1, parent);
        return true;
    }
    if (errno != EEXIST) return false;
    if (IsFolder(folder)) return true;  // made meanwhile by someone else
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::filesystem::path named;
        if (!ResolveReplacedFile(folder, named)) return false;
        return Make(named, links + 1);
    }
    errno = ENOTDIR;  // a file stands where the folder should be
    return false;
}

}  // namespace

bool MakeFolders(const std::filesystem::path& folder) { return Make(folder, 0); }

}  // namespace platform
