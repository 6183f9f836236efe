#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/descriptor.h"

namespace platform {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// How a folder of a walked path is held: for the steps made in it, never
// for reading it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The system's guard against links in shared folders: another user's link
// in a sticky folder that everyone may write is followed only when the
// folder is that user's too.
bool MayFollow(int folder, const struct stat& link);
// Root writing through another user's link writes only what that user owns:
// the link must not turn root's write onto a file of root's or a third
// user's. `reachedOwner` owns the file (or the folder) the link leads to.
bool RootMayWriteThrough(const struct stat& link, uid_t reachedOwner);

// The links a walk followed among the names of a path (not those in a
// link's text), by their status.
using FollowedLinks = std::vector<struct stat>;
// RootMayWriteThrough for every link of `followed`; false with errno EACCES.
bool RootMayWriteThroughAll(const FollowedLinks& followed, uid_t reachedOwner);

// The text of the link `name` in `folder`; false with errno set.
bool ReadLinkAt(int folder, const std::string& name, std::string& text);

// What a walk does where a folder is missing: fails, makes it (0777 less the
// umask), or makes it for the user alone (0700).
enum class MissingFolders { kFail, kMake, kMakePrivate };

// Opens the folder `path` names (relative to `base` when relative), one name
// at a time from a descriptor: each name is opened without following a link,
// and a link is followed by walking its text the same way (relative to the
// link's folder), at most kMaxLinks in all (`links` counts them across
// walks). Every link on the way, in the path or in a link's text, must pass
// MayFollow, and RootMayWriteThrough for the folder it leads to and for
// every folder the names after it reach, ".." included (a link's folder's
// parent is no more the link owner's than what the link may not name).
// With kMake or kMakePrivate, missing folders are made, also where a link
// names one, but never through or below a link of another user's by a run
// as root. The links followed among the names of `path` are added to
// `followed` when given, for the name the caller opens in the folder.
// False with errno set: ELOOP (too many links), EACCES (a link not
// followed), ENOTDIR (a file stands in the way), ENOENT, or the system's
// reason a folder cannot be opened or made.
bool WalkToFolder(int base, const std::filesystem::path& path, MissingFolders missing, int& links,
                  Descriptor& folder, FollowedLinks* followed = nullptr);

// Opens the folder of the last name of `path` (relative to `base`) as
// WalkToFolder does, making nothing, and gives that name. False with errno
// set; EISDIR for a path that names a folder ("a/", "a/..").
bool WalkToName(int base, const std::filesystem::path& path, int& links, Descriptor& folder,
                std::string& name, FollowedLinks* followed = nullptr);

}  // namespace platform
