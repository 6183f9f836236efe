#pragma once

#include <sys/types.h>

#include <filesystem>

namespace platform {

// Who is to own a file or folder the program makes in `folder`. A run as
// root that works for a user (the user's HOME, a capture without the
// starter) makes what it makes in that user's folders theirs: the owner and
// group of the folder. False when the new entry stays the process's (an
// ordinary run, or a folder of root's own or one that cannot be looked at).
bool NewEntryOwner(const std::filesystem::path& folder, uid_t& owner, gid_t& group);

// Gives the folder, or the open file `fd` when it is not -1, made in
// `parent`, the owner NewEntryOwner names; best effort: the entry stays the
// process's when that fails.
void GiveNewEntryOwner(const std::filesystem::path& made, int fd,
                       const std::filesystem::path& parent);

}  // namespace platform
