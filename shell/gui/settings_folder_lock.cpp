/*
 * Takes an exclusive, non-blocking flock on a lock file in the settings folder and keeps its
 * descriptor for the object's life; closing it in the destructor releases the lock. The winner
 * writes its process id and socket path into the file. A loser reads that text into holder_
 * through ReadHolder. When the folder or file is refused, HeldByAnotherUser tells a lock that
 * another user holds apart from a plain failure, without opening the file. RealFolder follows the
 * user's own symbolic link before the folder is opened.
 */
#include "shell/gui/settings_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/folder_creation.h"
#include "platform/held_lock.h"
#include "platform/own_entry.h"
#include "platform/process_id_text.h"
#include "platform/threads.h"
#include "shell/gui/single_instance.h"

namespace {

// What the holder writes: its process id and its socket, each on a line.
constexpr size_t kMaxHolderBytes = 4096;
// A holder that has just taken the lock writes itself in right after.
constexpr int kReadTries = 20;
// Together, 20 tries 50 ms apart give a new holder about a second to write itself in.
constexpr std::chrono::milliseconds kReadRetry{50};

}  // namespace

// Closing the descriptor drops the flock, which frees the folder for another program.
SettingsFolderLock::~SettingsFolderLock() {
    if (fd_ >= 0) close(fd_);
}

SettingsFolderLock::Result SettingsFolderLock::Take(const std::filesystem::path& socket,
                                                    std::string* error) {
    // The settings are the user's own (a run as root refuses others'), so
    // what is made here is theirs.
    const std::filesystem::path folder = RealFolder();
    // One that cannot be made shows when the folder is opened.
    platform::MakeFolders(folder.parent_path(), true);
    std::string why;
    // The file is opened relative to this held descriptor, so it lands in the very folder that was
    // checked, even if the folder's name changes afterwards.
    const int folderFd = platform::OpenOwnFolder(folder, true, S_IWGRP | S_IWOTH, &why,
                                                 platform::GroupBits::kUserWhenPrivateGroup);
    if (folderFd < 0) {
        *error = "Cannot use the folder " + folder_.string() + " for its lock: " + why;
        // A refused entry may still be a live lock held by another user, which is reported apart
        // from a failure.
        return HeldByAnotherUser() ? Result::kForeign : Result::kFailed;
    }
    fd_ = platform::OpenOwnFile(folderFd, SingleInstance::kLockFileName, O_RDWR | O_CREAT, &why);
    // Only the lock file's descriptor is needed from here on.
    close(folderFd);
    if (fd_ < 0) {
        *error = "Cannot use " + LockPath().string() + ": " + why;
        return HeldByAnotherUser() ? Result::kForeign : Result::kFailed;
    }
    // With LOCK_NB a held lock fails at once with EWOULDBLOCK instead of waiting; any other errno
    // is a real failure.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        close(fd_);
        // Reset so that the destructor neither closes the descriptor again nor treats the lock as
        // held.
        fd_ = -1;
        if (lockError != EWOULDBLOCK) {
            *error = "Cannot lock " + LockPath().string() + ": " + std::strerror(lockError);
            return Result::kFailed;
        }
        ReadHolder();
        return Result::kHeld;
    }
    // For pid 1234 and socket /s this is "1234\n/s\n", which ReadHolder expects.
    const std::string text = std::to_string(getpid()) + "\n" + socket.string() + "\n";
    // Truncating first keeps a longer earlier holder's text from trailing after this one.
    if (ftruncate(fd_, 0) != 0 ||
        pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        // The lock holds all the same; only a later program cannot name this one.
        *error = "Cannot write " + LockPath().string() + ": " + std::strerror(errno);
    }
    return Result::kTaken;
}

// lstat does not follow a link. The lock counts as foreign only for a regular file that is not
// this user's and that some process has locked, found by its device and inode.
bool SettingsFolderLock::HeldByAnotherUser() const {
    struct stat status {};
    return lstat(LockPath().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           !platform::IsThisUsers(status) && platform::IsFileLocked(status.st_dev, status.st_ino);
}

// Only a link owned by this user is resolved. Anything else, or a failed canonical(), returns
// folder_ as it is, so that OpenOwnFolder can refuse it.
std::filesystem::path SettingsFolderLock::RealFolder() const {
    struct stat status {};
    if (lstat(folder_.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) ||
        !platform::IsThisUsers(status)) {
        return folder_;
    }
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(folder_, ec);
    return ec ? folder_ : target;
}

std::filesystem::path SettingsFolderLock::LockPath() const {
    return folder_ / SingleInstance::kLockFileName;
}

void SettingsFolderLock::ReadHolder() {
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        // Each try reopens the file and reads from offset 0, so a holder still writing is seen
        // afresh. O_NOFOLLOW refuses a link.
        const int fd = open(LockPath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        char buffer[kMaxHolderBytes];
        const ssize_t n = fd < 0 ? -1 : pread(fd, buffer, sizeof buffer, 0);
        if (fd >= 0) close(fd);
        // A failed open or read gives an empty view: no newline is found, and the loop tries
        // again.
        const std::string_view text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        const size_t pidEnd = text.find('\n');
        const size_t socketEnd =
            pidEnd == std::string_view::npos ? pidEnd : text.find('\n', pidEnd + 1);
        if (socketEnd != std::string_view::npos &&
            platform::ParseProcessId(text.substr(0, pidEnd), &holder_.pid)) {
            // For "1234\n/s\n", pidEnd is 4 and socketEnd is 7, so the socket is substr(5, 2),
            // that is "/s".
            holder_.socket = std::string(text.substr(pidEnd + 1, socketEnd - pidEnd - 1));
            return;
        }
        // After every try fails, holder_ is left unchanged.
        platform::SleepFor(kReadRetry);
    }
}
