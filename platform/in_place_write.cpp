#include "platform/in_place_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/file_bytes_copy.h"
#include "platform/folder_entries.h"
#include "platform/replaced_file.h"
#include "platform/stale_own_file.h"
#include "platform/temporary_file.h"

namespace platform {

namespace {

// The name of a kept copy: the file's name, ".~vexa-", the file's inode in 16
// hex digits, "-" and the random part of the name of the temporary file the
// new bytes come from (which ends in ".~vexa" and those characters).
constexpr std::string_view kKeptMarker = ".~vexa-";
constexpr std::string_view kNewBytesMarker = ".~vexa";
constexpr size_t kInodeDigits = 16;
constexpr size_t kRandomDigits = 6;
constexpr size_t kKeptSuffixSize = kKeptMarker.size() + kInodeDigits + 1 + kRandomDigits;

struct KeptName {
    std::string base;  // the file's name, cut as MarkedName cuts it
    ino_t inode;
    std::string random;  // of the new bytes' file
};

std::optional<KeptName> ParseKeptName(const std::string& name) {
    if (name.size() <= kKeptSuffixSize) return std::nullopt;
    const size_t marker = name.size() - kKeptSuffixSize;
    const std::string_view suffix = std::string_view(name).substr(marker);
    if (suffix.substr(0, kKeptMarker.size()) != kKeptMarker ||
        suffix[kKeptMarker.size() + kInodeDigits] != '-') {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : suffix.substr(kKeptMarker.size(), kInodeDigits)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return KeptName{name.substr(0, marker), static_cast<ino_t>(value),
                    std::string(suffix.substr(suffix.size() - kRandomDigits))};
}

std::string MakeKeptName(int folder, const std::string& file, ino_t inode,
                         std::string_view random) {
    char digits[kInodeDigits + 1];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, static_cast<uint64_t>(inode));
    return MarkedName(folder, file, std::string(kKeptMarker) + digits + "-" + std::string(random));
}

// The part of the kept copies' names of `file` before their suffix.
std::string KeptBase(int folder, const std::string& file) {
    std::string name = MarkedName(folder, file, std::string(kKeptSuffixSize, '-'));
    name.resize(name.size() - kKeptSuffixSize);
    return name;
}

// The name in `folder` of the open file `fd`, checked to name it; empty when
// it has none there.
std::string NameInFolder(int folder, int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), path, sizeof path - 1);
    if (size <= 0) return {};
    const std::string full(path, static_cast<size_t>(size));
    std::string name = full.substr(full.rfind('/') + 1);
    return NamesFile(folder, name, fd) ? name : std::string();
}

// Gives `from` the name `to` only while no entry has it.
bool RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a new link fails on a taken name too.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

// The name in `folder` of the regular file `inode` on `device` that begins
// with `start` (a number freed by a deleted file may come to another); empty
// when none.
std::string NameOfInode(int folder, dev_t device, ino_t inode, std::string_view start) {
    for (const FolderEntry& entry : FolderEntries(folder)) {
        if (entry.inode != inode || std::string_view(entry.name).substr(0, start.size()) != start) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_dev == device && info.st_ino == inode) {
            return entry.name;
        }
    }
    return {};
}

// The temporary file of the current user, held by no run, that the new bytes
// of a write in place came from; invalid when it is gone.
Descriptor OpenNewBytes(int folder, std::string_view random) {
    const std::string ending = std::string(kNewBytesMarker) + std::string(random);
    for (const FolderEntry& entry : FolderEntries(folder)) {
        if (IsTemporaryFileName(entry.name) && entry.name.size() > ending.size() &&
            entry.name.compare(entry.name.size() - ending.size(), ending.size(), ending) == 0) {
            if (Descriptor file = OpenStaleOwnFile(folder, entry.name); file.Valid()) return file;
        }
    }
    return {};
}

// Whether `target` holds nothing but what a write in place of `newBytes`
// over `oldBytes` leaves, cut short at any moment (or a restore of the old
// bytes over that, cut short in turn). Such a write goes over the file from
// its start, so that every byte of the file is the old or the new byte at
// its place (or, past the old end, a zero of the room set aside), and its
// length lies between the old and the new. Nothing is recorded while the
// write runs: the bytes themselves identify the state, which any other
// write (a rewrite keeping the inode, or a new file given the freed inode
// number) changes; they are read only when a write was cut.
bool HoldsOnlyCutWrite(int target, int oldBytes, int newBytes) {
    struct stat file {};
    struct stat old {};
    struct stat made {};
    if (::fstat(target, &file) != 0 || ::fstat(oldBytes, &old) != 0 ||
        ::fstat(newBytes, &made) != 0) {
        return false;
    }
    const off_t size = file.st_size;
    if (size < std::min(old.st_size, made.st_size) || size > std::max(old.st_size, made.st_size)) {
        return false;
    }
    constexpr size_t kChunk = 65536;
    std::vector<char> now(kChunk);
    std::vector<char> before(kChunk);
    std::vector<char> after(kChunk);
    const auto readAt = [](int fd, char* into, size_t want, off_t offset, off_t end) {
        // Past the end of a file, nothing of it can match.
        const size_t inFile =
            offset >= end ? 0 : static_cast<size_t>(std::min<off_t>(want, end - offset));
        size_t got = 0;
        while (got < inFile) {
            const ssize_t n =
                ::pread(fd, into + got, inFile - got, offset + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    };
    for (off_t offset = 0; offset < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - offset, kChunk));
        if (!readAt(target, now.data(), want, offset, size) ||
            !readAt(oldBytes, before.data(), want, offset, old.st_size) ||
            !readAt(newBytes, after.data(), want, offset, made.st_size)) {
            return false;
        }
        for (size_t i = 0; i < want; ++i) {
            const off_t at = offset + static_cast<off_t>(i);
            const bool isOld = at < old.st_size ? now[i] == before[i] : now[i] == 0;
            const bool isNew = at < made.st_size && now[i] == after[i];
            if (!isOld && !isNew) return false;
        }
        offset += static_cast<off_t>(want);
    }
    return true;
}

// Puts the bytes of the kept copy `name` (open and locked as `kept`) back
// into its file while that holds only what the cut write left, and deletes
// the copy; the file's name, empty when it was not put back.
std::string Restore(int folder, const std::string& name, int kept, const KeptName& parsed) {
    struct stat copy {};
    if (::fstat(kept, &copy) != 0) return {};
    const std::string file = NameOfInode(folder, copy.st_dev, parsed.inode, parsed.base);
    if (file.empty()) return {};
    const Descriptor newBytes = OpenNewBytes(folder, parsed.random);
    const Descriptor target(
        ::openat(folder, file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // A write in place of the file under way holds it locked.
    if (!newBytes.Valid() || !target.Valid() || ::fstat(target.Get(), &info) != 0 ||
        info.st_ino != parsed.inode || info.st_dev != copy.st_dev ||
        ::flock(target.Get(), LOCK_EX | LOCK_NB) != 0 ||
        !HoldsOnlyCutWrite(target.Get(), kept, newBytes.Get()) ||
        !CopyFileBytes(kept, target.Get())) {
        return {};
    }
    ::unlinkat(folder, name.c_str(), 0);
    SyncFolder(folder);
    return file;
}

}  // namespace

bool WriteInPlace(int folder, const std::string& name, int target, int from,
                  const OldBytesKept& kept) {
    struct stat info {};
    if (::fstat(target, &info) != 0) return false;
    const std::string fromName = NameInFolder(folder, from);
    if (!IsTemporaryFileName(fromName)) {
        errno = EINVAL;
        return false;
    }
    // Held while the bytes change: another write in place waits its turn, and
    // a restore of a cut one leaves the file alone.
    if (::flock(target, LOCK_EX | LOCK_NB) != 0) {
        errno = errno == EWOULDBLOCK ? EBUSY : errno;
        return false;
    }
    Descriptor copy;
    std::string copyName;
    if (!CreateMarkedFile(folder, name, ".~vexa", copy, copyName)) return false;
    const std::string keptName =
        MakeKeptName(folder, name, info.st_ino, fromName.substr(fromName.size() - kRandomDigits));
    // Readable by whoever may read the file, for a user who puts it back by
    // hand: the file's group where the writer is one of it.
    (void)::fchown(copy.Get(), static_cast<uid_t>(-1), info.st_gid);
    if (!CopyFileBytes(target, copy.Get()) || ::fchmod(copy.Get(), info.st_mode & 0666) != 0 ||
        !RenameNoReplace(folder, copyName, keptName)) {
        const int error = errno == EEXIST ? EBUSY : errno;
        if (NamesFile(folder, copyName, copy.Get())) ::unlinkat(folder, copyName.c_str(), 0);
        errno = error;
        return false;
    }
    SyncFolder(folder);
    if (kept) kept(copy.Get(), info);
    if (!CopyFileBytes(from, target)) {
        const int error = errno;
        if (CopyFileBytes(copy.Get(), target)) {
            ::unlinkat(folder, keptName.c_str(), 0);
            SyncFolder(folder);
        }
        errno = error;
        return false;
    }
    ::unlinkat(folder, keptName.c_str(), 0);
    SyncFolder(folder);
    return true;
}

std::vector<std::string> RestoreUnfinishedInPlaceWrites(int folder) {
    std::vector<std::string> restored;
    for (const FolderEntry& entry : FolderEntries(folder)) {
        const std::optional<KeptName> parsed = ParseKeptName(entry.name);
        if (!parsed) continue;
        const Descriptor kept = OpenStaleOwnFile(folder, entry.name);
        if (!kept.Valid()) continue;
        std::string file = Restore(folder, entry.name, kept.Get(), *parsed);
        if (!file.empty()) restored.push_back(std::move(file));
    }
    return restored;
}

InPlaceWriteLeftovers SettleInPlaceWritesOf(const std::filesystem::path& file) {
    InPlaceWriteLeftovers leftovers;
    ReplacedFile found;
    std::filesystem::path named;
    if (!FindReplacedFile(file, found) || !ResolveReplacedFile(file, named)) return leftovers;
    const int folder = found.folder.Get();
    const std::vector<std::string> restored = RestoreUnfinishedInPlaceWrites(folder);
    leftovers.restored = std::find(restored.begin(), restored.end(), found.name) != restored.end();
    const std::string base = KeptBase(folder, found.name);
    const std::filesystem::path beside = named.has_parent_path() ? named.parent_path() : "";
    for (const FolderEntry& entry : FolderEntries(folder)) {
        const std::optional<KeptName> parsed = ParseKeptName(entry.name);
        if (parsed && parsed->base == base) leftovers.kept.push_back(beside / entry.name);
    }
    std::sort(leftovers.kept.begin(), leftovers.kept.end());
    return leftovers;
}

}  // namespace platform
