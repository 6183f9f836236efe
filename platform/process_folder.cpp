#include "platform/process_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/process_id_text.h"

namespace platform {

namespace {

constexpr size_t kRandomChars = 6;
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

// Opens the lock file of `folder` and takes its lock without waiting; the
// descriptor, or -1 when there is no such file or another process holds it.
int TakeLock(const std::filesystem::path& folder, int openFlags) {
    const int fd = open((folder / ProcessFolder::kLockFileName).c_str(),
                        openFlags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the descriptor still is the lock file of `folder` (another
// program's clean-up may have removed the folder before it was locked).
bool StillInPlace(int fd, const std::filesystem::path& folder) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 &&
           lstat((folder / ProcessFolder::kLockFileName).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes this user's folders whose owners no longer hold their lock. A
// folder without a lock file is left alone: its owner may be making it.
void RemoveStaleFolders(const std::filesystem::path& base, std::string_view prefix) {
    std::error_code ec;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(base, ec)) {
        struct stat st {};
        if (!IsFolderName(entry.path().filename().string(), prefix) ||
            lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid()) {
            continue;
        }
        const int fd = TakeLock(entry.path(), 0);
        if (fd < 0) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
        close(fd);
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
        const int fd = TakeLock(pattern, O_CREAT | O_EXCL);
        if (fd >= 0 && StillInPlace(fd, pattern)) {
            path_ = std::move(pattern);
            lockFd_ = fd;
            return true;
        }
        const int error = fd < 0 ? errno : EAGAIN;
        if (fd >= 0) close(fd);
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
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
}

}  // namespace platform
