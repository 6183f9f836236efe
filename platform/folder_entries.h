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

}  // namespace platform
