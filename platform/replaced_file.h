#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/descriptor.h"

namespace platform {

// Where a write replacing a name goes: the folder (held open, so that every
// later step happens in that folder whatever its path comes to name) and the
// name in it; with the file's status when one is there.
struct ReplacedFile {
    Descriptor folder;  // opened with O_PATH
    std::string name;
    bool exists = false;
    bool throughLink = false;  // `path` was a link to it
    struct stat info {};       // of the file, when it exists
};

// Finds the file that a write replacing `path` replaces: `path` itself, or
// when it is a symbolic link, the file the system reaches through it, so that
// the write goes into the file the link names and the link stays. The system
// resolves the folders and the links: each is followed only where it follows
// it for this process. A link that another user made in a sticky folder
// everyone may write is followed only when that user owns the folder too (as
// the system's guard against such links has it, whether that guard is on or
// not); a run as root follows a link of another user only to a file (or, for
// a dangling link, into a folder) of that user. A dangling link names the
// file the write creates, under the same rules. False with errno set: ELOOP
// (a loop of links), EACCES (a link not followed), EISDIR (a folder), or the
// system's reason a folder or link cannot be reached.
bool FindReplacedFile(const std::filesystem::path& path, ReplacedFile& file);

// The path of the file FindReplacedFile finds (absolute when it went through
// a link), for messages and for looking beside it.
bool ResolveReplacedFile(const std::filesystem::path& path, std::filesystem::path& file);

// The system's guard against links in shared folders: another user's link
// in a sticky folder that everyone may write is followed only when the
// folder is that user's too.
bool MayFollow(int folder, const struct stat& link);
// Root writing through another user's link writes only what that user owns:
// the link must not turn root's write onto a file of root's or a third
// user's. `reachedOwner` owns the file (or the folder of the new file).
bool RootMayWriteThrough(const struct stat& link, uid_t reachedOwner);

// The text of the link `name` in `folder`; false with errno set.
bool ReadLinkAt(int folder, const std::string& name, std::string& text);

// The path of an open folder, as the system tells it; empty when it cannot.
std::filesystem::path FolderPath(int folder);

}  // namespace platform
