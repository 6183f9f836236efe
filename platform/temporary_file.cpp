#include "platform/temporary_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/new_entry_owner.h"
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

bool WriteAllAt(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// Replaces the bytes of `to` with those of `from`.
bool CopyInto(int from, int to) {
    struct stat info {};
    if (::fstat(from, &info) != 0) return false;
    const off_t size = info.st_size;
    // Room for every byte before the first one changes: a full disk or quota
    // leaves the old file whole.
    if (size > 0 && ::fallocate(to, 0, 0, size) != 0 && errno != EOPNOTSUPP) return false;
    char buffer[65536];
    for (off_t offset = 0; offset < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - offset, sizeof buffer));
        const ssize_t got = ::pread(from, buffer, want, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAllAt(to, buffer, static_cast<size_t>(got), offset)) return false;
        offset += got;
    }
    return ::ftruncate(to, size) == 0 && ::fsync(to) == 0;
}

}  // namespace

unsigned ReplacementMode(const std::filesystem::path& target, bool privateFile) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
    return (privateFile ? 0600u : 0666u) & ~CurrentUmask();
}

bool TemporaryFile::Create(const std::filesystem::path& target) {
    Remove();
    inPlace_ = false;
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

bool TemporaryFile::TakeOverAttributes(bool privateFile) {
    inPlace_ = false;
    struct stat ours {};
    if (fd_ < 0 || ::fstat(fd_, &ours) != 0) {
        if (fd_ < 0) errno = EBADF;
        return false;
    }
    struct stat old {};
    if (::stat(target_.c_str(), &old) != 0) {
        GiveNewEntryOwner(path_, fd_, target_.parent_path());
        return ::fchmod(fd_, ReplacementMode(target_, privateFile)) == 0;
    }
    // The owner first: a change of owner clears the set-id bits.
    if (S_ISREG(old.st_mode) && (old.st_uid != ours.st_uid || old.st_gid != ours.st_gid) &&
        ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
        inPlace_ = true;
        return true;
    }
    return ::fchmod(fd_, old.st_mode & 07777) == 0;
}

bool TemporaryFile::PutInPlace() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (inPlace_) return WriteIntoTarget();
    if (std::rename(path_.c_str(), target_.c_str()) != 0) return false;
    path_.clear();
    Close();
    SyncFolderOf(target_);
    return true;
}

bool TemporaryFile::WriteIntoTarget() {
    const int out = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0) return false;
    bool ok = CopyInto(fd_, out);
    int error = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        errno = error;
        return false;
    }
    Remove();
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

size_t RemoveStaleTemporaryFilesOf(const std::filesystem::path& file) {
    const auto folderOf = [](const std::filesystem::path& path) {
        return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    };
    size_t removed = RemoveStaleTemporaryFiles(folderOf(file));
    std::filesystem::path named;
    if (ResolveReplacedFile(file, named) && folderOf(named) != folderOf(file)) {
        removed += RemoveStaleTemporaryFiles(folderOf(named));
    }
    return removed;
}

}  // namespace platform
