#include "platform/temporary_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/folder_entries.h"
#include "platform/own_entry.h"
#include "platform/path_walk.h"
#include "platform/replaced_file.h"
#include "platform/stale_own_file.h"

namespace platform {

namespace {

constexpr int kCreateTries = 10;
constexpr std::string_view kRandomAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

unsigned NewFileMode(bool privateFile) { return (privateFile ? 0600u : 0666u) & ~CurrentUmask(); }

// The longest name the folder's file system takes.
size_t LongestName(int folder) {
    struct statfs info {};
    return ::fstatfs(folder, &info) == 0 && info.f_namelen > 0 ? static_cast<size_t>(info.f_namelen)
                                                               : NAME_MAX;
}

// `name` cut to at most `room` bytes, never inside a UTF-8 character.
std::string CutToFit(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

std::string RandomChars() {
    std::array<unsigned char, kRandomChars> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // Only uniqueness matters: O_EXCL refuses a name that is taken.
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(std::rand());
    }
    std::string chars;
    for (const unsigned char byte : bytes) chars += kRandomAlphabet[byte % kRandomAlphabet.size()];
    return chars;
}

// The folder a path's file is in, opened for reading its names.
Descriptor OpenFolderToRead(const std::filesystem::path& folder) {
    return Descriptor(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

std::string MarkedName(int folder, const std::string& forName, std::string_view suffix) {
    const size_t longest = LongestName(folder);
    // Always a part of the name before the suffix: a name of the suffix alone
    // is nobody's.
    const size_t room = longest > suffix.size() ? longest - suffix.size() : 1;
    std::string name = CutToFit(forName, room);
    if (name.empty()) name = forName.substr(0, 1);
    name += suffix;
    return name;
}

std::string RandomMarkedName(int folder, const std::string& forName, std::string_view marker) {
    return MarkedName(folder, forName, std::string(marker) + RandomChars());
}

bool CreateMarkedFile(int folder, const std::string& forName, std::string_view marker,
                      Descriptor& file, std::string& name) {
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        std::string candidate = RandomMarkedName(folder, forName, marker);
        Descriptor made(::openat(folder, candidate.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!made.Valid()) {
            if (errno == EEXIST) continue;
            return false;
        }
        // A cleaner of another run may have taken the file before it was
        // locked: then it is gone from its name, and another is made.
        if (::flock(made.Get(), LOCK_EX | LOCK_NB) == 0 &&
            NamesFile(folder, candidate, made.Get())) {
            file = std::move(made);
            name = std::move(candidate);
            return true;
        }
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::Create(const std::filesystem::path& target) {
    Remove();
    inPlace_ = false;
    ReplacedFile found;
    if (!FindReplacedFile(target, found)) return false;
    Descriptor file;
    std::string name;
    if (!CreateMarkedFile(found.folder.Get(), found.name, kMarker, file, name)) return false;
    const std::filesystem::path folder =
        found.throughLink ? FolderPath(found.folder.Get())
                          : (target.has_parent_path() ? target.parent_path() : "");
    file_ = std::move(file);
    folder_ = std::move(found.folder);
    name_ = std::move(name);
    targetName_ = std::move(found.name);
    path_ = folder / name_;
    target_ = found.throughLink ? folder / targetName_ : target;
    return true;
}

bool TemporaryFile::CreateIn(int folder, const std::string& name) {
    Remove();
    inPlace_ = false;
    Descriptor held(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!held.Valid()) return false;
    Descriptor file;
    std::string made;
    if (!CreateMarkedFile(held.Get(), name, kMarker, file, made)) return false;
    const std::filesystem::path path = FolderPath(held.Get());
    file_ = std::move(file);
    folder_ = std::move(held);
    name_ = std::move(made);
    targetName_ = name;
    path_ = path / name_;
    target_ = path / targetName_;
    return true;
}

bool TemporaryFile::TakeOverAttributes(bool privateFile) {
    inPlace_ = false;
    struct stat ours {};
    if (!file_.Valid() || ::fstat(file_.Get(), &ours) != 0) {
        if (!file_.Valid()) errno = EBADF;
        return false;
    }
    struct stat old {};
    if (::fstatat(folder_.Get(), targetName_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return false;
        return ::fchmod(file_.Get(), NewFileMode(privateFile)) == 0;
    }
    // Whatever took the name since Create lends the file nothing.
    if (!S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : ENXIO;
        return false;
    }
    struct stat folder {};
    if (::fstat(folder_.Get(), &folder) != 0) return false;
    const bool ownFolder = IsThisUsers(folder);
    // A file made never carries a set-id or sticky bit.
    const mode_t permissions = old.st_mode & 0777;
    const bool keepsOwner = (old.st_uid == ours.st_uid && old.st_gid == ours.st_gid) ||
                            ::fchown(file_.Get(), old.st_uid, old.st_gid) == 0;
    // The saver's own file, and a leftover of a run as root in the saver's
    // own folder, are the saver's to replace.
    if (IsThisUsers(old) || (old.st_uid == 0 && ownFolder)) {
        if (!keepsOwner && !ownFolder) {
            // Another's folder: the file keeps its group, written in place.
            inPlace_ = true;
            return true;
        }
        return ::fchmod(file_.Get(), permissions) == 0;
    }
    // Another user's file: a new file in its place must keep its owner and
    // its hard links. Where it cannot, the bytes go into the old file, and
    // only where the saver may write that file.
    if (keepsOwner && old.st_nlink <= 1) return ::fchmod(file_.Get(), permissions) == 0;
    if (::faccessat(folder_.Get(), targetName_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) !=
        0) {
        return false;
    }
    inPlace_ = true;
    return true;
}

bool TemporaryFile::TakeNewFileAttributes() {
    inPlace_ = false;
    return ::fchmod(file_.Get(), NewFileMode(false)) == 0;
}

bool TemporaryFile::PutInPlace() {
    if (!file_.Valid() || name_.empty()) {
        errno = EBADF;
        return false;
    }
    if (inPlace_) {
        errno = EINVAL;
        return false;
    }
    if (::renameat(folder_.Get(), name_.c_str(), folder_.Get(), targetName_.c_str()) != 0) {
        return false;
    }
    name_.clear();
    path_.clear();
    // The file has its name; whether the name is on disk is told too.
    const bool synced = SyncFolder(folder_.Get(), file_.Get());
    file_.Reset();
    return synced;
}

bool TemporaryFile::LinkAsNew(const std::filesystem::path& target) {
    int links = 0;
    Descriptor folder;
    std::string name;
    return WalkToName(AT_FDCWD, target, links, folder, name) && LinkInto(folder.Get(), name);
}

bool TemporaryFile::LinkAsNewBeside(const std::string& name) {
    return LinkInto(folder_.Get(), name);
}

bool TemporaryFile::LinkInto(int folder, const std::string& name) {
    if (!file_.Valid() || name_.empty()) {
        errno = EBADF;
        return false;
    }
    // link(2) fails with EEXIST rather than replace; the same name is never
    // half made.
    if (::linkat(folder_.Get(), name_.c_str(), folder, name.c_str(), 0) != 0) return false;
    return SyncFolder(folder, file_.Get());
}

void TemporaryFile::Remove() {
    // Keeps errno: a failed step's reason outlives the clean-up after it.
    const int saved = errno;
    if (!name_.empty() && file_.Valid() && NamesFile(folder_.Get(), name_, file_.Get())) {
        ::unlinkat(folder_.Get(), name_.c_str(), 0);
    }
    name_.clear();
    path_.clear();
    file_.Reset();
    errno = saved;
}

bool IsTemporaryFileName(const std::string& name) {
    const size_t marker = name.rfind(kMarker);
    return marker != std::string::npos && marker > 0 &&
           name.size() == marker + kMarker.size() + kRandomChars;
}

size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
    const Descriptor opened = OpenFolderToRead(folder);
    if (!opened.Valid()) return 0;
    size_t removed = 0;
    for (const FolderEntry& entry : FolderEntries(opened.Get())) {
        if (!IsTemporaryFileName(entry.name)) continue;
        // Held by a writer: it is in use. Free: its writer is gone.
        const Descriptor stale = OpenStaleOwnFile(opened.Get(), entry.name);
        if (stale.Valid() && ::unlinkat(opened.Get(), entry.name.c_str(), 0) == 0) ++removed;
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
