#include "platform/stale_own_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/folder_entries.h"
#include "platform/own_entry.h"

namespace platform {

Descriptor OpenStaleOwnFile(int folder, const std::string& name, int access) {
    Descriptor file(::openat(folder, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // Another user's file (in a folder both may write) is theirs to settle.
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !IsThisUsers(info) || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 ||
        !NamesFile(folder, name, file.Get())) {
        return {};
    }
    return file;
}

}  // namespace platform
