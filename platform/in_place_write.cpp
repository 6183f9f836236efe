#include "platform/in_place_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cut_write_record.h"
#include "platform/file_bytes_copy.h"
#include "platform/folder_entries.h"
#include "platform/own_entry.h"
#include "platform/path_walk.h"
#include "platform/replaced_file.h"
#include "platform/stale_own_file.h"
#include "platform/user_folders.h"
#include "platform/write_all.h"

namespace platform {

namespace {

// Records are named after this and six random characters.
constexpr std::string_view kRecordName = "cut";
constexpr std::string_view kRecordMarker = ".";
constexpr size_t kChunk = 65536;

// Opens this user's record folder, made for the user alone when `make`; only
// a folder of the user's that nobody else may change counts.
Descriptor OpenRecordFolder(bool make) {
    int links = 0;
    Descriptor folder;
    if (!WalkToFolder(AT_FDCWD, CutWriteRecordFolder(),
                      make ? MissingFolders::kMakePrivate : MissingFolders::kFail, links, folder)) {
        return {};
    }
    struct stat info {};
    if (::fstat(folder.Get(), &info) != 0) return {};
    if (!IsThisUsers(info) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        errno = EACCES;
        return {};
    }
    return folder;
}

// Opens the copy `copy` in `folder` when it is still this user's file as
// recorded, with the bytes recorded; invalid otherwise.
Descriptor OpenRecordedCopy(int folder, const RecordedCopy& copy) {
    Descriptor file(
        ::openat(folder, copy.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    uint64_t digest = 0;
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !IsThisUsers(info) || info.st_dev != copy.device || info.st_ino != copy.inode ||
        !DigestOf(file.Get(), digest) || digest != copy.digest) {
        return {};
    }
    return file;
}

// Deletes the copy `copy` in `folder` while the name is still the copy made.
// Before the copies were made the record names them only: then a regular
// file of this user's at the name is the one made.
void RemoveRecordedCopy(int folder, const RecordedCopy& copy) {
    struct stat info {};
    if (::fstatat(folder, copy.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    const bool made = copy.inode == 0 ? S_ISREG(info.st_mode) && IsThisUsers(info)
                                      : info.st_dev == copy.device && info.st_ino == copy.inode;
    if (made) ::unlinkat(folder, copy.name.c_str(), 0);
}

// The folder the record's copies were made in, while its path still leads
// to it.
Descriptor OpenRecordedFolder(const CutWriteRecord& record) {
    int links = 0;
    Descriptor folder;
    struct stat info {};
    if (!WalkToFolder(AT_FDCWD, record.folder, MissingFolders::kFail, links, folder) ||
        ::fstat(folder.Get(), &info) != 0 ||
        IdentityOf(folder.Get(), info) != record.folderIdentity) {
        return {};
    }
    return folder;
}

// Ends a record: "done" on disk first, then its copies in `copies` go, then
// the record.
void FinishRecord(int records, const std::string& recordName, int record,
                  const CutWriteRecord& parsed, int copies) {
    if (parsed.step != kStepDone && !AppendStep(record, kStepDone)) return;
    RemoveRecordedCopy(copies, parsed.oldBytes);
    RemoveRecordedCopy(copies, parsed.newBytes);
    SyncFolder(copies);
    ::unlinkat(records, recordName.c_str(), 0);
    SyncFolder(records);
}

enum class FileState { kOld, kNew, kCut, kOther };

// What the file `target` holds against the old and new bytes of a write in
// place. The write takes room for the new length first (which leaves the
// old length where the new one is shorter), writes the new bytes over the
// file from its start and cuts it to the new length last, so a cut write
// leaves the old or the new length and at every place the old byte, the new
// byte, or (past the old end) a zero of the room taken. A put-back of the
// old bytes cut short in turn leaves the same.
FileState StateOf(int target, int oldBytes, int newBytes, off_t oldLength, off_t newLength) {
    struct stat file {};
    if (::fstat(target, &file) != 0) return FileState::kOther;
    const off_t size = file.st_size;
    if (size != oldLength && size != newLength) return FileState::kOther;
    std::vector<char> now(kChunk);
    std::vector<char> before(kChunk);
    std::vector<char> after(kChunk);
    const auto readAt = [](int fd, char* into, size_t want, off_t offset, off_t end) {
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
    bool allOld = size == oldLength;
    bool allNew = size == newLength;
    for (off_t offset = 0; offset < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(size - offset, kChunk));
        if (!readAt(target, now.data(), want, offset, size) ||
            !readAt(oldBytes, before.data(), want, offset, oldLength) ||
            !readAt(newBytes, after.data(), want, offset, newLength)) {
            return FileState::kOther;
        }
        for (size_t i = 0; i < want; ++i) {
            const off_t at = offset + static_cast<off_t>(i);
            const bool isOld = at < oldLength ? now[i] == before[i] : now[i] == 0;
            const bool isNew = at < newLength && now[i] == after[i];
            if (!isOld && !isNew) return FileState::kOther;
            allOld = allOld && isOld && at < oldLength;
            allNew = allNew && isNew;
        }
        offset += static_cast<off_t>(want);
    }
    if (allNew) return FileState::kNew;
    if (allOld) return FileState::kOld;
    return FileState::kCut;
}

// Where the copies of old bytes beside `file` are shown to the user: beside
// the path the user named (through a link: the file it names).
std::filesystem::path Beside(const std::filesystem::path& named, const std::string& copy) {
    return (named.has_parent_path() ? named.parent_path() : std::filesystem::path()) / copy;
}

// The file `name` in `folder` opened to be read, when it is a regular file.
Descriptor OpenRegular(int folder, const std::string& name, int access) {
    Descriptor file(::openat(folder, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Valid() && (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
        errno = EINVAL;
        return {};
    }
    return file;
}

// Settles one record of a write into the file `name` in `folder` (whose
// identity is `current`, all that could be learnt of it without reading it
// where `unreadable` tells why it cannot be read); adds to `leftovers` what
// stays.
void SettleRecord(int records, const std::string& recordName, int record,
                  const CutWriteRecord& parsed, int folder, const std::string& name,
                  const FileIdentity& current, int unreadable, InPlaceWriteLeftovers& leftovers) {
    const Descriptor copies = OpenRecordedFolder(parsed);
    const bool left = parsed.step == kStepChanged || parsed.step == kStepSaved;
    if (parsed.step != kStepWriting && !left) {
        // Never written into (the record is not whole) or done: nothing to put back.
        if (copies.Valid()) FinishRecord(records, recordName, record, parsed, copies.Get());
        return;
    }
    const std::filesystem::path oldCopy =
        std::filesystem::path(parsed.folder) / parsed.oldBytes.name;
    const Descriptor oldBytes =
        copies.Valid() ? OpenRecordedCopy(copies.Get(), parsed.oldBytes) : Descriptor();
    if (!oldBytes.Valid()) {
        leftovers.kept.push_back({oldCopy, KeptBytesFate::kCopyChanged});
        return;
    }
    // The new bytes are needed no more once the file is left alone for good.
    const auto leaveAlone = [&](KeptBytesFate fate) {
        if (!left && AppendStep(record, fate == KeptBytesFate::kFileHoldsTheSave ? kStepSaved
                                                                                 : kStepChanged)) {
            RemoveRecordedCopy(copies.Get(), parsed.newBytes);
            SyncFolder(copies.Get());
        }
        leftovers.kept.push_back({oldCopy, fate});
    };
    if (left) {
        leaveAlone(parsed.step == kStepSaved ? KeptBytesFate::kFileHoldsTheSave
                                             : KeptBytesFate::kFileChangedSince);
        return;
    }
    // A file this user may not read now cannot be judged: nothing changes.
    if (unreadable != 0 && current.device == parsed.file.device &&
        current.inode == parsed.file.inode) {
        leftovers.kept.push_back({oldCopy, KeptBytesFate::kCouldNotPutBack, unreadable});
        return;
    }
    if (current != parsed.file) {
        leaveAlone(KeptBytesFate::kFileChangedSince);
        return;
    }
    const Descriptor newBytes = OpenRecordedCopy(copies.Get(), parsed.newBytes);
    if (!newBytes.Valid()) {
        leftovers.kept.push_back({oldCopy, KeptBytesFate::kCopyChanged});
        return;
    }
    const auto state = [&](int fd) {
        return StateOf(fd, oldBytes.Get(), newBytes.Get(), parsed.oldLength, parsed.newLength);
    };
    const Descriptor reader = OpenRegular(folder, name, O_RDONLY);
    if (!reader.Valid()) {
        leftovers.kept.push_back({oldCopy, KeptBytesFate::kCouldNotPutBack, errno});
        return;
    }
    switch (state(reader.Get())) {
        case FileState::kOld:
            FinishRecord(records, recordName, record, parsed, copies.Get());
            return;
        case FileState::kNew:
            leaveAlone(KeptBytesFate::kFileHoldsTheSave);
            return;
        case FileState::kOther:
            leaveAlone(KeptBytesFate::kFileChangedSince);
            return;
        case FileState::kCut:
            break;
    }
    const Descriptor writer = OpenRegular(folder, name, O_RDWR);
    if (!writer.Valid()) {
        leftovers.kept.push_back({oldCopy, KeptBytesFate::kCouldNotPutBack, errno});
        return;
    }
    // A write in place of the file under way holds it locked; it is settled
    // once that write is over.
    if (::flock(writer.Get(), LOCK_EX | LOCK_NB) != 0) return;
    struct stat info {};
    // Looked at again under the lock: a write may have come between.
    if (::fstat(writer.Get(), &info) != 0 || IdentityOf(writer.Get(), info) != parsed.file ||
        state(writer.Get()) != FileState::kCut) {
        return;
    }
    if (!CopyFileBytes(oldBytes.Get(), writer.Get())) {
        leftovers.kept.push_back({oldCopy, KeptBytesFate::kCouldNotPutBack, errno});
        return;
    }
    leftovers.restored = true;
    FinishRecord(records, recordName, record, parsed, copies.Get());
}

// Copies of old bytes beside the file `name` in `folder` that no record of
// this user's settles: another user's cut saves, or this user's whose record
// is gone.
void OthersCopies(int folder, const std::string& name, const std::filesystem::path& named,
                  InPlaceWriteLeftovers& leftovers) {
    std::string start =
        MarkedName(folder, name, std::string(kOldBytesMarker) + std::string(kRandomChars, '-'));
    start.resize(start.size() - kRandomChars);
    for (const FolderEntry& entry : FolderEntries(folder)) {
        if (entry.name.size() != start.size() + kRandomChars ||
            entry.name.compare(0, start.size(), start) != 0) {
            continue;
        }
        const std::filesystem::path copy = Beside(named, entry.name);
        const bool told = std::any_of(
            leftovers.kept.begin(), leftovers.kept.end(),
            [&](const KeptOldBytes& kept) { return kept.copy.filename() == entry.name; });
        struct stat info {};
        if (told || ::fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        leftovers.kept.push_back({copy, IsThisUsers(info) ? KeptBytesFate::kNoRecord
                                                          : KeptBytesFate::kAnotherUsersSave});
    }
}

// Makes the copy `copy` of `target`'s bytes readable by nobody the file does
// not let read and writable by this user alone: no access list inherited
// from the folder, the file's group where this user may give it, and the
// file's read bits.
bool RestrictCopy(int copy, const struct stat& file) {
    if (::fremovexattr(copy, "system.posix_acl_access") != 0 && errno != ENODATA &&
        errno != ENOTSUP) {
        return false;
    }
    mode_t mode = (file.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) | S_IRUSR | S_IWUSR;
    struct stat made {};
    if (::fstat(copy, &made) != 0) return false;
    if (made.st_gid != file.st_gid && ::fchown(copy, static_cast<uid_t>(-1), file.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_IRGRP);
    }
    return ::fchmod(copy, mode) == 0;
}

}  // namespace

std::filesystem::path CutWriteRecordFolder() { return DataHome() / "vexa" / "cut-saves"; }

bool WriteInPlace(TemporaryFile& from, int target, const OldBytesKept& kept) {
    const int folder = from.Folder();
    struct stat info {};
    struct stat folderInfo {};
    if (::fstat(target, &info) != 0 || ::fstat(folder, &folderInfo) != 0) return false;
    // Held while the bytes change: another write in place waits its turn, and
    // a put-back of a cut one leaves the file alone.
    if (::flock(target, LOCK_EX | LOCK_NB) != 0) {
        errno = errno == EWOULDBLOCK ? EBUSY : errno;
        return false;
    }
    const Descriptor records = OpenRecordFolder(true);
    if (!records.Valid()) return false;
    CutWriteRecord record;
    record.folder = FolderPath(folder);
    record.folderIdentity = IdentityOf(folder, folderInfo);
    record.name = from.TargetName();
    record.file = IdentityOf(target, info);
    record.oldLength = info.st_size;
    record.oldBytes.name = RandomMarkedName(folder, record.name, kOldBytesMarker);
    record.newBytes.name = RandomMarkedName(folder, record.name, kNewBytesMarker);
    if (record.folder.empty()) return false;
    // The record names the copies before they are made, so that a run cut
    // short at any step leaves nothing its record does not settle.
    const std::string header = CutWriteRecordHeader(record);
    std::string recordName;
    Descriptor recordFile;
    if (!CreateMarkedFile(records.Get(), std::string(kRecordName), kRecordMarker, recordFile,
                          recordName) ||
        !WriteAllAt(recordFile.Get(), header.data(), header.size(), 0) ||
        ::fsync(recordFile.Get()) != 0 || !SyncFolder(records.Get())) {
        const int error = errno;
        if (!recordName.empty()) ::unlinkat(records.Get(), recordName.c_str(), 0);
        errno = error;
        return false;
    }
    const Descriptor copy(::openat(folder, record.oldBytes.name.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat copyInfo {};
    struct stat newInfo {};
    const auto giveUp = [&] {
        const int error = errno;
        if (copy.Valid() && NamesFile(folder, record.oldBytes.name, copy.Get())) {
            ::unlinkat(folder, record.oldBytes.name.c_str(), 0);
        }
        if (NamesFile(folder, record.newBytes.name, from.Fd())) {
            RenameNoReplace(folder, record.newBytes.name, from.Name());
        }
        ::unlinkat(records.Get(), recordName.c_str(), 0);
        errno = error;
        return false;
    };
    if (!copy.Valid() || !RestrictCopy(copy.Get(), info) || !CopyFileBytes(target, copy.Get()) ||
        ::fstat(copy.Get(), &copyInfo) != 0 || !DigestOf(copy.Get(), record.oldBytes.digest) ||
        // The new bytes stay beside the file under a name no tidy-up of
        // temporary files takes, as long as the record needs them, and
        // this user's (a run as root gave them the file's owner).
        ::fchown(from.Fd(), ::geteuid(), static_cast<gid_t>(-1)) != 0 ||
        ::fstat(from.Fd(), &newInfo) != 0 || !DigestOf(from.Fd(), record.newBytes.digest) ||
        !RenameNoReplace(folder, from.Name(), record.newBytes.name)) {
        return giveUp();
    }
    record.oldBytes.device = copyInfo.st_dev;
    record.oldBytes.inode = copyInfo.st_ino;
    record.newBytes.device = newInfo.st_dev;
    record.newBytes.inode = newInfo.st_ino;
    record.newLength = newInfo.st_size;
    if (!SyncFolder(folder, copy.Get()) || !AppendStep(recordFile.Get(), WritingStep(record))) {
        return giveUp();
    }
    record.step = kStepWriting;
    if (kept) kept(copy.Get(), info);
    if (!CopyFileBytes(from.Fd(), target)) {
        const int error = errno;
        // Left for the next opening when the old bytes cannot go back now.
        if (CopyFileBytes(copy.Get(), target)) {
            FinishRecord(records.Get(), recordName, recordFile.Get(), record, folder);
        }
        errno = error;
        return false;
    }
    FinishRecord(records.Get(), recordName, recordFile.Get(), record, folder);
    return true;
}

bool PutTemporaryInPlace(TemporaryFile& temp, const OldBytesKept& kept) {
    if (!temp.WritesInPlace()) return temp.PutInPlace();
    const Descriptor target(::openat(temp.Folder(), temp.TargetName().c_str(),
                                     O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!target.Valid() || ::fstat(target.Get(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (!WriteInPlace(temp, target.Get(), kept)) return false;
    temp.Remove();
    return true;
}

InPlaceWriteLeftovers SettleInPlaceWritesOf(const std::filesystem::path& file) {
    InPlaceWriteLeftovers leftovers;
    ReplacedFile found;
    std::filesystem::path named;
    if (!FindReplacedFile(file, found) || !ResolveReplacedFile(file, named)) return leftovers;
    const int folder = found.folder.Get();
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) return leftovers;
    const FileIdentity folderIdentity = IdentityOf(folder, folderInfo);
    FileIdentity current;
    int unreadable = 0;
    if (const Descriptor opened = OpenRegular(folder, found.name, O_RDONLY); opened.Valid()) {
        struct stat info {};
        if (::fstat(opened.Get(), &info) == 0) current = IdentityOf(opened.Get(), info);
    } else {
        unreadable = errno;
        struct stat info {};
        if (::fstatat(folder, found.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            current.device = info.st_dev;
            current.inode = info.st_ino;
        }
    }
    if (const Descriptor records = OpenRecordFolder(false); records.Valid()) {
        for (const FolderEntry& entry : FolderEntries(records.Get())) {
            const Descriptor record = OpenStaleOwnFile(records.Get(), entry.name, O_RDWR);
            if (!record.Valid()) continue;
            const std::optional<CutWriteRecord> parsed = ReadCutWriteRecord(record.Get());
            if (!parsed) continue;
            // The record of this file, whatever it is named now, or of the
            // file that had this name in this folder when it was written.
            const bool sameFile =
                current.device == parsed->file.device && current.inode == parsed->file.inode;
            const bool sameName =
                folderIdentity == parsed->folderIdentity && found.name == parsed->name;
            // Another file that got the number of a file gone is not its.
            if (!sameName && (!sameFile || current != parsed->file)) continue;
            SettleRecord(records.Get(), entry.name, record.Get(), *parsed, folder, found.name,
                         current, unreadable, leftovers);
        }
    }
    OthersCopies(folder, found.name, named, leftovers);
    std::sort(leftovers.kept.begin(), leftovers.kept.end(),
              [](const KeptOldBytes& a, const KeptOldBytes& b) { return a.copy < b.copy; });
    return leftovers;
}

}  // namespace platform
