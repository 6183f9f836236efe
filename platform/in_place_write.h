#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Told, before the bytes of a file written in place change, of a descriptor
// of a file holding its old bytes (which stay as they are while it is open)
// and of the status of the file written, to tell which file it is.
using OldBytesKept = std::function<void(int keptFd, const struct stat& file)>;

// Replaces the bytes of the file `name` in `folder`, open for reading and
// writing as `target`, with the bytes of `from`, keeping the file itself (its
// owner, group and links). The old bytes are first copied into a file of the
// process's beside it (its name ends in ".~vexa-" and the file's inode number
// in hex) and put on disk; `kept` hears of that copy; the new bytes follow
// and are put on disk; only then does the copy go. A failure on the way puts
// the old bytes back. A run killed on the way leaves the copy, and
// RestoreUnfinishedInPlaceWrites puts its bytes back. False with errno set
// (EBUSY: another write in place of the file is under way or unfinished).
bool WriteInPlace(int folder, const std::string& name, int target, int from,
                  const OldBytesKept& kept);

// Whether `name` is the name of a copy of old bytes that WriteInPlace keeps.
bool IsKeptOldBytesName(const std::string& name);

// Puts the kept old bytes of every unfinished write in place in `folder`
// (the copies of the current user's that no run holds any more) back into
// the file they came from, still there under any name in the folder, and
// deletes the copy. A copy whose file is gone stays. Returns how many files
// were put back.
size_t RestoreUnfinishedInPlaceWrites(int folder);

// Replaces the bytes of `to` with those of `from` and puts them on disk.
bool CopyFileBytes(int from, int to);

}  // namespace platform
