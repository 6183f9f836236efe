#include "platform/process_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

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

// Makes the lock file of the folder at `path` and takes its lock
// without waiting; the descriptor, invalid with errno set when it cannot be
// made or locked, or when another program's clean-up removed the folder
// before it was locked (EAGAIN).
Descriptor MakeLock(const std::string& path) {
    const Descriptor folder(::open(path.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!folder.Valid()) return {};
    Descriptor lock(::openat(folder.Get(), ProcessFolder::kLockFileName,
                             O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.Valid() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return {};
    if (!NamesFile(folder.Get(), ProcessFolder::kLockFileName, lock.Get())) {
        errno = EAGAIN;
        return {};
    }
    return lock;
}

// Removes this user's folders whose owners no longer hold their lock. A
// folder without a lock file is left alone: its owner may be making it.
void RemoveStaleFolders(const std::filesystem::path& base, std::string_view prefix) {
    const Descriptor baseFolder(::open(base.c_str(), kFolderFlags));
    if (!baseFolder.Valid()) return;
    for (const FolderEntry& entry : FolderEntries(baseFolder.Get())) {
        if (!IsFolderName(entry.name, prefix)) continue;
        const Descriptor folder(
            ::openat(baseFolder.Get(), entry.name.c_str(), kFolderFlags | O_NOFOLLOW));
        struct stat info {};
        if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0 || !IsThisUsers(info)) continue;
        // Held until the folder is gone, so that no other clean-up takes it.
        const Descriptor lock = OpenStaleOwnFile(folder.Get(), ProcessFolder::kLockFileName);
        if (!lock.Valid()) continue;
        std::error_code ignored;
        std::filesystem::remove_all(base / entry.name, ignored);
    }
}

}  // namespace

bool ProcessFolder::Create(const std::filesystem::path& base, std::string_view prefix) {
    Remove();
    RemoveStaleFolders(base, prefix);
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        std::string pattern = (base / prefix).string() + std::to_string(getpid()) + "-" +
                              std::string(kRandomChars, 'X');
        // mkdtemp makes the folder with mode 0700.
        if (!mkdtemp(pattern.data())) return false;
        lock_ = MakeLock(pattern);
        if (lock_.Valid()) {
            path_ = std::move(pattern);
            return true;
        }
        const int error = errno;
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        if (error != EAGAIN && error != EWOULDBLOCK && error != ENOENT) {
            errno = error;
            return false;
        }
    }
    errno = EAGAIN;
    return false;
}

void ProcessFolder::Remove() {
    if (path_.empty()) return;
    // Removed while still locked, so that no other clean-up takes it meanwhile.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
    lock_.Reset();
}

}  // namespace platform
