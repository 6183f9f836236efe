/*
 * When the process runs as root, a file or folder it has just made is handed to the owner and
 * group of the folder it was made in, unless that folder is root's; any other run leaves it as it
 * is.
 */
#include "platform/new_entry_owner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool NewEntryOwner(const std::filesystem::path& folder, uid_t& owner, gid_t& group) {
    if (::geteuid() != 0) return false;
    struct stat info {};
    // An empty folder path means the working folder.
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    if (::stat(where.c_str(), &info) != 0 || info.st_uid == 0) return false;
    owner = info.st_uid;
    group = info.st_gid;
    return true;
}

void GiveNewEntryOwner(const std::filesystem::path& made, int fd,
                       const std::filesystem::path& parent) {
    uid_t owner = 0;
    gid_t group = 0;
    if (!NewEntryOwner(parent, owner, group)) return;
    // A failed chown would otherwise overwrite the errno that the caller may still be reporting.
    const int saved = errno;
    // A folder just made is named, never followed: lchown.
    (void)(fd >= 0 ? ::fchown(fd, owner, group) : ::lchown(made.c_str(), owner, group));
    errno = saved;
}

}  // namespace platform
