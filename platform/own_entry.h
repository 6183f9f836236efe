#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

// Folders and files that only this process's user may change, opened without
// following a link: a name another user could have planted or steered (a
// symbolic link, an entry of another owner, one others may change) is
// refused rather than used, and nothing is changed through a name.

// Whether the group bits of a folder's mode count as others': always, or
// not when the folder's group is the user's private group (the group named
// as the user, the user's own, with no other member), whose members are
// the user alone.
enum class GroupBits { kOthers, kUserWhenPrivateGroup };

// Opens `folder` as a descriptor (O_DIRECTORY, O_NOFOLLOW, O_CLOEXEC), first
// making it (mode 0700 whatever the umask, in a parent that exists) when
// `create` says so and it is missing. -1, with why in *why, when it is not a
// folder, a symbolic link, not this user's, or has mode bits of `othersMode`
// (077: others may not enter; 022: others may not change it) set.
int OpenOwnFolder(const std::filesystem::path& folder, bool create, mode_t othersMode,
                  std::string* why, GroupBits groupBits = GroupBits::kOthers);

// Why the open folder `fd` (not an O_PATH descriptor: its access ACL is
// read) is not this user's alone as OpenOwnFolder judges it: not a folder,
// another user's, or with mode bits of `othersMode` set; empty when it is.
std::string WhyNotOwnFolder(int fd, mode_t othersMode, GroupBits groupBits = GroupBits::kOthers);

// Whether `status` is of an entry of this process's user.
bool IsThisUsers(const struct stat& status);

// Whether `path` is this user's own entry of `type` (S_IFSOCK, S_IFREG),
// not a link to one.
bool IsOwnEntry(const std::filesystem::path& path, mode_t type);

// Opens (O_CREAT makes it, mode 0600) the file `name` of the folder `folderFd`
// with `flags` and O_NOFOLLOW, O_NONBLOCK (a FIFO planted there is not
// waited on) and O_CLOEXEC. -1, with why in *why, when it is
// not a regular file, not this user's, or others may change it.
int OpenOwnFile(int folderFd, const char* name, int flags, std::string* why);

}  // namespace platform
