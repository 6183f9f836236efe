#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

constexpr std::string_view kOwnFolderPrefix = "vexa-";

std::string SharedFolderName() { return "vexa-" + std::to_string(geteuid()); }

// Whether the session bus address names a socket path that is not this
// user's own ("unix:path=/run/user/1000/bus,guid=...", entries split by ";").
bool BusOfAnotherUser(std::string_view address) {
    constexpr std::string_view kPath = "path=";
    for (size_t at = address.find(kPath); at != std::string_view::npos;
         at = address.find(kPath, at + 1)) {
        if (at != 0 && address[at - 1] != ':' && address[at - 1] != ',') continue;
        const size_t start = at + kPath.size();
        const size_t end = address.find_first_of(",;", start);
        const std::string path(address.substr(start, end - start));
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !IsThisUsers(status)) return true;
    }
    return false;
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
    return base.folder / SharedFolderName();
}

bool OwnRuntimeFolder::Use(std::string* why) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const bool runtimeSet = std::getenv("XDG_RUNTIME_DIR") != nullptr;
    const RuntimeBase base = ChooseRuntimeBase();
    if (base.usersOwn) {
        if (bus && BusOfAnotherUser(bus)) unsetenv("DBUS_SESSION_BUS_ADDRESS");
        return true;
    }
    // The bus of another user's session came with that user's runtime folder.
    if (bus && (runtimeSet || BusOfAnotherUser(bus))) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::filesystem::path folder = base.folder / SharedFolderName();
    std::string refused;
    int fd = OpenOwnFolder(folder, true, 077, &refused);
    if (fd < 0) {
        // Somebody else holds the name: a name nobody could know beforehand.
        if (!ownFolder_.Create(base.folder, kOwnFolderPrefix)) {
            unsetenv("XDG_RUNTIME_DIR");
            *why = "no private runtime folder can be made: " + folder.string() +
                   " cannot be used (" + refused + "), and no other can be made in " +
                   base.folder.string() + ": " + std::strerror(errno);
            return false;
        }
        folder = ownFolder_.Path();
    } else {
        close(fd);
    }
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return true;
}

}  // namespace platform
