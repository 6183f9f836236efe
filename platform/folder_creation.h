#pragma once

#include <filesystem>

namespace platform {

// Creates `folder` and any missing parents (0777 less the umask); an existing
// folder, or a link to one, counts as success. A symbolic link to a folder
// that does not exist yet makes the folder it names, as writing through the
// link would need, where the system would follow that link (MayFollow; a
// run as root follows only root's own). Each folder is made in the folder
// before it through that folder's descriptor. False, with errno telling why
// (ENOTDIR: a file stands in the way; ELOOP: a loop of links; EACCES: a link
// not followed), when a folder cannot be made.
bool MakeFolders(const std::filesystem::path& folder);

}  // namespace platform
