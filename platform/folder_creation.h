#pragma once

#include <filesystem>

#include "platform/descriptor.h"

namespace platform {

// Creates `folder` and any missing parents (0777 less the umask, or 0700
// when `forUserAlone`, whatever the umask opens to others); an existing
// folder, or a link to one, counts as success. Each folder is made in the
// folder before it through that folder's descriptor, and every link on the
// way is followed under the same rules wherever it stands (WalkToFolder): a
// link to a folder that does not exist yet makes the folder it names, as
// writing through the link would need, but a run as root makes nothing
// through another user's link. False, with errno telling why (ENOTDIR: a
// file stands in the way; ELOOP: a loop of links; EACCES: a link not
// followed), when a folder cannot be made.
bool MakeFolders(const std::filesystem::path& folder, bool forUserAlone = false);
// MakeFolders that holds the folder the walk reached open in `reached`: a
// writer uses that descriptor, never the path again, which may name another
// folder by then.
bool MakeFolders(const std::filesystem::path& folder, Descriptor& reached,
                 bool forUserAlone = false);

}  // namespace platform
