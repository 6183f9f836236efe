#include "platform/process_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/descriptor.h"
#include "platform/folder_entries.h"
#include "platform/own_entry.h"
#include "platform/path_walk.h"
#include "platform/process_id_text.h"
#include "platform/stale_own_file.h"
#include "platform/temporary_file.h"

namespace platform {

namespace {

// A folder removed by another program's clean-up between its making and its
// locking is made again, a few times at most.
constexpr int kCreateTries = 8;

// Whether a folder name has the form "<prefix><pid>-XXXXXX".
bool IsFolderName(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    long pid = 0;
    return dash != std::string_view::npos && name.size() - dash == kRandomChars + 1 &&
           ParseProcessId(name.substr(0, dash), &pid);
}

// Makes the lock file of the folder `folder` and takes its lock without
// waiting; the descriptor, invalid with errno set when it cannot be made or
// locked, or when another program's clean-up removed the folder before it
// was locked (EAGAIN).
Descriptor MakeLock(int folder) {
    Descriptor lock(::openat(folder, ProcessFolder::kLockFileName,
                             O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.Valid() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return {};
    if (!NamesFile(folder, ProcessFolder::kLockFileName, lock.Get())) {
        errno = EAGAIN;
        return {};
    }
    return lock;
}

// Removes this user's folders in `base` whose owners no longer hold their
// lock. A folder without a lock file is left alone: its owner may be making
// it.
void RemoveStaleFolders(int base, std::string_view prefix) {
    for (const FolderEntry& entry : FolderEntries(base)) {
        if (!IsFolderName(entry.name, prefix)) continue;
        const Descriptor folder(::openat(base, entry.name.c_str(), kFolderFlags | O_NOFOLLOW));
        struct stat info {};
        if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0 || !IsThisUsers(info)) continue;
        // Held until the folder is gone, so that no other clean-up takes it.
        const Descriptor lock = OpenStaleOwnFile(folder.Get(), ProcessFolder::kLockFileName);
        if (lock.Valid()) RemoveOpenFolder(base, entry.name, folder.Get());
    }
}

}  // namespace

bool ProcessFolder::Create(const std::filesystem::path& base, std::string_view prefix) {
    Remove();
    base_.Reset(::open(base.c_str(), kFolderFlags));
    if (!base_.Valid()) return false;
    RemoveStaleFolders(base_.Get(), prefix);
    const std::string pid = std::to_string(getpid());
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        // Made in the folder held, whatever its path names by now; mkdtemp
        // makes it with mode 0700.
        std::string made = DescriptorPath(base_.Get()) + "/" + std::string(prefix) + pid + "-" +
                           std::string(kRandomChars, 'X');
        if (!mkdtemp(made.data())) break;
        const std::string name = std::filesystem::path(made).filename();
        folder_.Reset(::openat(base_.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
        if (folder_.Valid()) lock_ = MakeLock(folder_.Get());
        if (lock_.Valid()) {
            name_ = name;
            path_ = (base / name).string();
            return true;
        }
        const int error = errno;
        if (folder_.Valid()) RemoveOpenFolder(base_.Get(), name, folder_.Get());
        folder_.Reset();
        if (error != EAGAIN && error != EWOULDBLOCK && error != ENOENT) {
            errno = error;
            break;
        }
        errno = EAGAIN;
    }
    const int error = errno;
    base_.Reset();
    errno = error;
    return false;
}

void ProcessFolder::Remove() {
    // Removed while still locked, so that no other clean-up takes it meanwhile.
    if (folder_.Valid()) RemoveOpenFolder(base_.Get(), name_, folder_.Get());
    path_.clear();
    name_.clear();
    lock_.Reset();
    folder_.Reset();
    base_.Reset();
}

}  // namespace platform
