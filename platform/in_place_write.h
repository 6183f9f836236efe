#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Told, before the bytes of a file written in place change, of a descriptor
// of a file holding its old bytes (which stay as they are while it is open)
// and of the status of the file written, to tell which file it is.
using OldBytesKept = std::function<void(int keptFd, const struct stat& file)>;

// Replaces the bytes of the file `name` in `folder`, open for reading and
// writing as `target`, with the bytes of `from`, keeping the file itself (its
// owner, group and links). `from` is a temporary file of the program's in
// the same folder (TemporaryFile), which stays there until the write is
// done. The old bytes are first copied into a file of the process's beside
// it (its name ends in ".~vexa-", the file's inode number in hex, "-" and
// the random part of the name of `from`), readable by whoever may read the
// file, and put on disk; `kept` hears of that copy; the new bytes follow and
// are put on disk; only then does the copy go. A failure on the way puts the
// old bytes back. A run killed on the way leaves the copy, and
// RestoreUnfinishedInPlaceWrites puts its bytes back while the file is as
// the cut left it. False with errno set (EBUSY: another write in place of
// the file is under way).
bool WriteInPlace(int folder, const std::string& name, int target, int from,
                  const OldBytesKept& kept);

// Puts the kept old bytes of every unfinished write in place of the current
// user's in `folder` (the copies no run holds any more) back into the file
// they came from, but only while that file holds nothing but what the cut
// write left in it; then deletes the copy. A copy whose file is gone, was
// written since by anyone or cannot be checked stays, and so does its file.
// Returns the names of the files put back.
std::vector<std::string> RestoreUnfinishedInPlaceWrites(int folder);

// What unfinished writes in place of a file left: whether its old bytes were
// put back, and the copies of old bytes that stay beside it (another user's
// cut write, or one after which the file was written again), with their
// paths, for the user.
struct InPlaceWriteLeftovers {
    bool restored = false;
    std::vector<std::filesystem::path> kept;
};

// Settles the unfinished writes in place of `file` (through a symbolic link:
// the file it names) as RestoreUnfinishedInPlaceWrites does in its folder,
// and tells what is left of them.
InPlaceWriteLeftovers SettleInPlaceWritesOf(const std::filesystem::path& file);

}  // namespace platform
