#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/temporary_file.h"

namespace platform {

// Told, before the bytes of a file written in place change, of a descriptor
// of a file holding its old bytes (which stay as they are while it is open)
// and of the status of the file written, to tell which file it is.
using OldBytesKept = std::function<void(int keptFd, const struct stat& file)>;

// Puts `temp` in place of its target: renamed over it, or, where
// TemporaryFile::TakeOverAttributes found that the target must stay the
// file it is, its bytes written into the target (WriteInPlace) and the
// temporary file removed. False with errno set.
bool PutTemporaryInPlace(TemporaryFile& temp, const OldBytesKept& kept = {});

// Replaces the bytes of the open regular file `target` (the target of
// `from`) with those of `from`, keeping the file itself (its owner, group
// and links), as a rollback journal does. Before the first byte changes, the
// old bytes are copied into a file beside it (writable by this user alone,
// readable by nobody the file does not already let read), `from` is kept
// beside it under a name of its own, and a record of the write (the file's
// identity, both lengths, the identities and digests of both copies) is put
// on disk in this user's own record folder (CutWriteRecordFolder), where
// nobody else can change it; `kept` then hears of the copy. The record says
// "done" once every new byte is on disk, before the copies go. A failure
// on the way puts the old bytes back. A run killed on the way leaves the
// record, and SettleInPlaceWritesOf decides from it alone. False with errno
// set (EBUSY: another write in place of the file is under way).
bool WriteInPlace(TemporaryFile& from, int target, const OldBytesKept& kept);

// This user's folder of records of writes in place: under the data folder,
// made for the user alone.
std::filesystem::path CutWriteRecordFolder();

// Why old bytes kept beside a file were not put back.
enum class KeptBytesFate {
    kFileChangedSince,  // the file was written, truncated or replaced after the cut
    kFileHoldsTheSave,  // the file holds every byte of the save: nothing to take back
    kCouldNotPutBack,   // the file is as the cut left it, but could not be written
    kCopyChanged,       // a copy the record names is gone or no longer as recorded
    kAnotherUsersSave,  // the copy is another user's: only that user can put it back
    kNoRecord,          // this user's copy with no record of its save left
};

struct KeptOldBytes {
    std::filesystem::path copy;
    KeptBytesFate fate;
    int error = 0;  // the system's reason, for kCouldNotPutBack
};

// What unfinished writes in place of a file left: whether its old bytes
// were put back, and the copies of old bytes that stay, with where they are
// and why they stay.
struct InPlaceWriteLeftovers {
    bool restored = false;
    std::vector<KeptOldBytes> kept;
};

// Settles this user's unfinished writes in place of `file` (through a
// symbolic link: the file it names), found by their records whatever the
// file is named now: the old bytes go back only into the file recorded, from
// the copy as recorded, and only while the file holds exactly what the cut
// write could have left (its length the old or the new one, each byte the
// old or the new at its place). A file that holds the old bytes counts as
// never written; any other state, every new byte too, is left alone, the
// copy kept. Tells what stays: those copies, and copies of old bytes that
// saves of others left beside the file.
InPlaceWriteLeftovers SettleInPlaceWritesOf(const std::filesystem::path& file);

}  // namespace platform
