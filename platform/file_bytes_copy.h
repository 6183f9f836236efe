#pragma once

namespace platform {

// Replaces the bytes of the open file `to` with those of the open file
// `from` (read from its start, whatever its position) and puts them on disk.
// Room for every byte is taken first where the file system can set it aside,
// so that a full disk or quota fails before anything is written; `to` has
// its old length or the longer of the two until every byte is written, and
// the new length last. False with errno set.
bool CopyFileBytes(int from, int to);

}  // namespace platform
