#pragma once

#include <filesystem>
#include <string>

#include "platform/process_folder.h"

namespace platform {

// Where this user's runtime files go (sockets, locks, private folders):
// $XDG_RUNTIME_DIR when it is a real folder of this user's alone, else
// $TMPDIR when it is a real folder of this user's that others may not change
// (or a sticky one of root's, as /tmp is), else /tmp. A folder named by the
// environment that is another user's is never used: a run that stays root
// with a user's environment (su without "-") makes nothing in that user's
// folders.
struct RuntimeBase {
    std::filesystem::path folder;
    // The folder is the user's own runtime folder, not a shared temporary one.
    bool usersOwn = false;
};
RuntimeBase ChooseRuntimeBase();

// The program's own folder in the runtime base: <runtime>/vexa, or
// <temp>/vexa-<uid> in a shared temporary folder.
std::filesystem::path ProgramRuntimeFolder();

// The runtime folder of a run, made its own before the toolkit starts: where
// $XDG_RUNTIME_DIR is not a folder of this user's alone, it is set to a
// private folder in the shared temporary one, so that the program and the
// toolkit (its settings store, say) make nothing in another user's runtime
// folder. That folder is <temp>/vexa-<uid> when the name is free or this
// user's private folder; when somebody else holds the name, a folder of this
// process (vexa-<pid>-XXXXXX, see ProcessFolder), whose random name
// nobody can have taken beforehand and which goes with this object (later
// starts find the running program through the lock in the settings folder). A session bus address
// that leads to another user's socket is dropped, and so is any address that came with another
// user's runtime folder.
class OwnRuntimeFolder {
  public:
    OwnRuntimeFolder() = default;
    OwnRuntimeFolder(const OwnRuntimeFolder&) = delete;
    OwnRuntimeFolder& operator=(const OwnRuntimeFolder&) = delete;

    // False, with why, when no private folder can be had: $XDG_RUNTIME_DIR
    // is then removed, and the toolkit keeps its runtime files in the cache
    // folder.
    bool Use(std::string* why);

  private:
    ProcessFolder ownFolder_;
};

}  // namespace platform
