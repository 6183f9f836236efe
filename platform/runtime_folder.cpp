#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/own_entry.h"

namespace platform {

namespace {

// Whether `variable` names an absolute real folder (not a link); its
// status in `status`.
bool FolderStatus(const char* variable, struct stat& status) {
    const char* path = std::getenv(variable);
    return path && path[0] == '/' && lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool UsableRuntime(const struct stat& status) {
    return IsThisUsers(status) && (status.st_mode & 077) == 0;
}

bool UsableTemp(const struct stat& status) {
    if (IsThisUsers(status)) return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    // A shared temporary folder: others may make their own entries in it
    // but not rename or remove this user's.
    return status.st_uid == 0 && (status.st_mode & S_ISVTX) != 0;
}

}  // namespace

RuntimeBase ChooseRuntimeBase() {
    struct stat status {};
    if (FolderStatus("XDG_RUNTIME_DIR", status) && UsableRuntime(status)) {
        return {std::getenv("XDG_RUNTIME_DIR"), true};
    }
    if (FolderStatus("TMPDIR", status) && UsableTemp(status)) return {std::getenv("TMPDIR"), false};
    return {"/tmp", false};
}

std::filesystem::path ProgramRuntimeFolder() {
    const RuntimeBase base = ChooseRuntimeBase();
    if (base.usersOwn) return base.folder / "vexa";
    return base.folder / ("vexa-" + std::to_string(geteuid()));
}

}  // namespace platform
