#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/paired_starter.h"

namespace platform {

// A program started as root on another user's folders (sudo -E, su without
// "-": $HOME, $XDG_CONFIG_HOME or $XDG_DATA_HOME lead into that user's
// folders) acts for that user. Before it touches any of the user's files it
// starts the capture starter, as root and for this process alone, and then
// becomes the user with nothing of root's left: no capability of any kind,
// no way to gain one (no_new_privs, an emptied bounding set) and not
// dumpable. Code that the user's files name (toolkit modules, plug-ins) thus
// never runs with capture rights; capture goes through the starter. From then
// on the kernel decides what the program may read and write, so nothing the
// user planted in those folders (a link to a root-only file, say) reaches
// further than the user could. A root run on root's own folders stays as it
// is and captures itself.

// Whose the folders are: a folder, and every folder above it, counts with its
// owner (and, where it is a symbolic link, with the owner of what it names),
// since the owner of any of them decides what the path reaches. A folder that
// does not exist yet counts with the folders above it. Owners that are not
// mapped into this process's user namespace (the host's ids, all seen as the
// overflow id inside an unprivileged namespace) are nobody this run could
// act for, and do not count.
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

// The real path of `folder` (no link, no "." or ".." left), or of its nearest
// existing parent with the rest of it appended when it does not exist yet.
// A relative folder is taken from the current folder's real path.
std::filesystem::path WhereFolderLeads(const std::filesystem::path& folder);

// Replaces $HOME, $XDG_CONFIG_HOME and $XDG_DATA_HOME by where they lead, so
// that the folders whose owner decides the run are the folders it then uses,
// whatever links or ".." their spelling holds. Relative XDG values are
// ignored by the XDG rules and are removed; a relative $HOME is resolved
// against the current folder's real path, as every program that uses it
// reaches it, and is used in that absolute form from then on, so that a
// later change of folder cannot move it.
void ResolveFoldersOfTheUser();

// $HOME and those of $XDG_CONFIG_HOME and $XDG_DATA_HOME that are set
// (absolute).
std::vector<std::filesystem::path> FoldersOfTheUser();

// Takes the account `uid` (its group and supplementary groups, then the user
// id, real, effective and saved) and keeps nothing of root's: no permitted,
// effective, inheritable or ambient capability, the bounding set emptied
// where the process may, no_new_privs set and not dumpable. False, and why,
// when any step failed: the process must not go on then.
bool BecomeUser(uid_t uid, std::string* error);

enum class RootRun {
    kUnchanged,  // not root, or root on root's own folders
    kSwitched,   // now the folders' owner, with no capability
    kRefused,    // the folders' owners disagree, or the switch failed: `why`
};
struct RootRunOutcome {
    RootRun kind = RootRun::kUnchanged;
    // kRefused: why.
    std::string why;
    // kSwitched: the capture starter that serves this process, or null when
    // it could not be started (`starterNote` says why).
    std::unique_ptr<PairedStarter> starter;
    std::string starterNote;
};
// Looks at the folders of the environment (resolved as above) and, for a
// root run on another user's folders, starts the starter at `starterPath`
// and switches. Called first thing, while the process has no other thread
// (capabilities belong to threads, so another thread would keep root's).
RootRunOutcome SwitchToFolderOwner(const std::string& starterPath);

}  // namespace platform
