#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// A program started as root on another user's folders (sudo -E, su without
// "-": $HOME, $XDG_CONFIG_HOME or $XDG_DATA_HOME belong to that user) acts
// for that user. It becomes the user (uid, gid and groups) before it touches
// any of the user's files, and keeps of root's rights only the capture
// capabilities, so that it still opens the adapters itself. From then on the
// kernel decides what it may read and write, so nothing the user planted in
// those folders (a link to a root-only file, say) reaches further than the
// user could. A root run on root's own folders stays as it is.

// Whose the folders are: a folder, and every folder above it, counts with its
// owner (and, where it is a symbolic link, with the owner of what it names),
// since the owner of any of them decides what the path reaches. A folder that
// does not exist yet counts with the folders above it.
struct FolderOwner {
    enum class Kind {
        kRoot,      // root's alone
        kUser,      // one other user's: `uid`
        kConflict,  // more than one other user's: `why` names them
    };
    Kind kind = Kind::kRoot;
    uid_t uid = 0;
    std::string why;
};
FolderOwner OwnerOfFolders(const std::vector<std::filesystem::path>& folders);

// $HOME and those of $XDG_CONFIG_HOME and $XDG_DATA_HOME that are set
// (absolute).
std::vector<std::filesystem::path> FoldersOfTheUser();

// Takes the account `uid` (its group and supplementary groups, then the user
// id, real, effective and saved) and keeps CAP_NET_RAW and CAP_NET_ADMIN
// permitted and in effect, as far as this process had them; no other
// capability is left. False, and why, when any step failed: the process must
// not go on then.
bool BecomeUserKeepingCapture(uid_t uid, std::string* error);

enum class RootRun {
    kUnchanged,  // not root, or root on root's own folders
    kSwitched,   // now the folders' owner, with the capture capabilities
    kRefused,    // the folders' owners disagree, or the switch failed: `why`
};
// Looks at the folders of the environment and switches as above. Called
// first thing, while the process has no other thread.
RootRun SwitchToFolderOwner(std::string* why);

}  // namespace platform
