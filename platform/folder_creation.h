#pragma once

#include <filesystem>

namespace platform {

// Creates `folder` and any missing parents (0777 less the umask); an existing
// folder, or a link to one, counts as success. A symbolic link to a folder
// that does not exist yet makes the folder it names, as writing through the
// link would need. As root, each folder made goes to the owner of the folder
// it is made in (NewEntryOwner). False, with errno telling why (ENOTDIR: a
// file stands in the way; ELOOP: a loop of links), when a folder cannot be
// made.
bool MakeFolders(const std::filesystem::path& folder);

}  // namespace platform
