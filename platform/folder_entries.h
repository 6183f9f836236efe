#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

struct FolderEntry {
    std::string name;
    ino_t inode;
};

// The entries of the open folder `folder` ("." and ".." left out), read
// through a descriptor of its own: the caller's keeps its position. Empty
// when the folder cannot be read.
std::vector<FolderEntry> FolderEntries(int folder);

// Whether the open file `fd` is still the file `name` in `folder`.
bool NamesFile(int folder, const std::string& name, int fd);

// Gives the entry `from` of `folder` the name `to` only while no entry has
// it (AT_FDCWD: paths). False with errno set (EEXIST: the name is taken).
bool RenameNoReplace(int folder, const std::string& from, const std::string& to);

// Removes the folder `name` of `parent`, which `folder` holds open, and all
// it holds: every entry is removed by its name in its folder's descriptor, a
// subfolder (opened without following a link) emptied first, and a symbolic
// link removed as the link, never followed. The name goes last, only while it
// still names `folder`. False with errno set when anything stays.
bool RemoveOpenFolder(int parent, const std::string& name, int folder);

// Puts the names in `folder` on disk. A folder the process may not read is
// put on disk with its whole file system, that of `onSameFileSystem` when
// given (a descriptor of a file there), else of the nearest readable folder
// above it. False with errno set.
bool SyncFolder(int folder, int onSameFileSystem = -1);

}  // namespace platform
