#include "platform/temporary_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/replaced_file.h"

namespace platform {

namespace {

constexpr std::string_view kMarker = ".~vexa";
constexpr size_t kRandomChars = 6;
constexpr int kCreateTries = 10;

// Whether `fd` is still the file that `path` names.
bool NamesFile(const std::filesystem::path& path, int fd) {
    struct stat byName {};
    struct stat open {};
    return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &open) == 0 &&
           byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

// The process's umask, read without changing it: umask() would change it
// for every thread for a moment.
unsigned CurrentUmask() {
    constexpr unsigned kCommonUmask = 022;  // where the kernel does not tell
    unsigned mask = kCommonUmask;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        }
        std::fclose(status);
    }
    return mask;
}

// A new or renamed name reaches the disk with its folder; best effort.
void SyncFolderOf(const std::filesystem::path& target) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

unsigned ReplacementMode(const std::filesystem::path& target, bool privateFile) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
    return (privateFile ? 0600u : 0666u) & ~CurrentUmask();
}

bool TemporaryFile::Create(const std::filesystem::path& target) {
    Remove();
    std::filesystem::path file;
    if (!ResolveReplacedFile(target, file)) return false;
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        std::string name = file.string();
        name += kMarker;
        name.append(kRandomChars, 'X');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return false;
        // A cleaner of another run may have taken the file before it was
        // locked: then it is gone from its name, and another is made.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(name, fd)) {
            fd_ = fd;
            path_ = name;
            target_ = file;
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool TemporaryFile::RenameOver() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0) return false;
    path_.clear();
    Close();
    SyncFolderOf(target_);
    return true;
}

bool TemporaryFile::LinkAsNew(const std::filesystem::path& target) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // link(2) fails with EEXIST rather than replace; the same name is never
    // half made.
    if (::link(path_.c_str(), target.c_str()) != 0) return false;
    SyncFolderOf(target);
    return true;
}

void TemporaryFile::Remove() {
    // Keeps errno: a failed step's reason outlives the clean-up after it.
    const int saved = errno;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    Close();
    errno = saved;
}

void TemporaryFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool IsTemporaryFileName(const std::string& name) {
    const size_t marker = name.rfind(kMarker);
    return marker != std::string::npos && marker > 0 &&
           name.size() == marker + kMarker.size() + kRandomChars;
}

size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
    size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (!IsTemporaryFileName(path.filename().string())) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // Held by a writer: it is in use. Free: its writer is gone. Another
        // user's (in a folder both may write) is theirs to clean.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(path, fd) &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

size_t RemoveStaleTemporaryFilesFor(const std::filesystem::path& target) {
    std::filesystem::path file = target;
    ResolveReplacedFile(target, file);
    return RemoveStaleTemporaryFiles(file.has_parent_path() ? file.parent_path()
                                                            : std::filesystem::path("."));
}

}  // namespace platform
