#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Whether a folder that a run as root uses is root's alone: the path is
// walked name by name from the root as the kernel walks it (links followed,
// ".." taken from where the walk stands), and every entry on the way, links
// included, must be root's; no folder on the way may let others replace the
// next name (a folder others may write into counts only when it is sticky, as
// /tmp is, which keeps root's own entries root's), the folder itself may not
// let others write into it at all, and a name still to be made may not lie
// in a folder where somebody else could make it first. An access ACL that
// grants others write shows in the group bits, which are its mask. Inside a
// user namespace the ids it does not map (shown as the overflow id) are the
// host's, which nobody inside can act as, and count as root's.

// Where the walk met an entry that is not root's alone.
struct NotRootsAlone {
    std::filesystem::path entry;
    uid_t owner = 0;
    // Why, for the user: "it belongs to ...", "others may write into it ...".
    std::string why;
};

// nullopt when `folder` is root's alone. A relative folder is taken from the
// current folder.
std::optional<NotRootsAlone> WhereNotRootsAlone(const std::filesystem::path& folder);

// Whether `status` is of an entry that users other than its owner (and root)
// may write into: group or other write bits, sticky or not.
bool OthersMayWrite(const struct stat& status);

// "name (uid N)", or "uid N" for an id without an account.
std::string UserText(uid_t uid);

}  // namespace platform
