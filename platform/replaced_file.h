#pragma once

#include <filesystem>
#include <string>

#include "platform/descriptor.h"

namespace platform {

// Where a write replacing a name goes: the folder (held open, so that every
// later step happens in that folder whatever its path comes to name) and the
// name in it.
struct ReplacedFile {
    Descriptor folder;  // opened with O_PATH
    std::string name;
    bool throughLink = false;  // `path` was a link to it
};

// Finds the file that a write replacing `path` replaces: `path` itself, or
// when it is a symbolic link, the file the link names, so that the write
// goes into the file the link names and the link stays. The path, and the
// text of every link, is walked one name at a time from a descriptor
// (WalkToFolder), the same rules for a link wherever it stands: a link that
// another user made in a sticky folder everyone may write is followed only
// when that user owns the folder too (as the system's guard against such
// links has it, whether that guard is on or not); a run as root follows a
// link of another user only to a folder or file (or, for a dangling link,
// into a folder) of that user. A dangling link names the file the write
// creates. Only a regular file is replaced. False with errno set: ENXIO
// (a FIFO, socket or device holds the name), EISDIR (a folder), ELOOP (a
// loop of links), EACCES (a link not followed), or the system's reason a
// folder or link cannot be reached.
bool FindReplacedFile(const std::filesystem::path& path, ReplacedFile& file);

// The path of the file FindReplacedFile finds (absolute when it went through
// a link), for messages and for looking beside it.
bool ResolveReplacedFile(const std::filesystem::path& path, std::filesystem::path& file);

// The path of an open folder, as the system tells it; empty when it cannot.
std::filesystem::path FolderPath(int folder);

}  // namespace platform
