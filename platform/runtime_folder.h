#pragma once

#include <filesystem>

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

}  // namespace platform
