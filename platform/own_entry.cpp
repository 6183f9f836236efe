#include "platform/own_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why the entry of `status` is not this user's alone; empty when it is.
std::string Foreign(const struct stat& status, mode_t othersMode, const char* others) {
    if (status.st_uid != geteuid()) {
        return "it belongs to uid " + std::to_string(status.st_uid) + ", not to this user (uid " +
               std::to_string(geteuid()) + ")";
    }
    if ((status.st_mode & othersMode) != 0) {
        return std::string("others may ") + others + " it (mode " + Octal(status.st_mode) + ")";
    }
    return {};
}

int Refuse(int fd, std::string reason, std::string* why) {
    if (fd >= 0) close(fd);
    *why = std::move(reason);
    return -1;
}

}  // namespace

int OpenOwnFolder(const std::filesystem::path& folder, bool create, mode_t othersMode,
                  std::string* why) {
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Refuse(-1, std::strerror(errno), why);
    }
    struct stat named {};
    if (lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        return Refuse(-1, "it is a symbolic link", why);
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Refuse(-1, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno), why);
    struct stat status {};
    if (fstat(fd, &status) != 0) return Refuse(fd, std::strerror(errno), why);
    const std::string foreign =
        Foreign(status, othersMode, (othersMode & 044) != 0 ? "enter or change" : "change");
    if (!foreign.empty()) return Refuse(fd, foreign, why);
    return fd;
}

int OpenOwnFile(int folderFd, const char* name, int flags, std::string* why) {
    const int fd = openat(folderFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return Refuse(-1, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno), why);
    struct stat status {};
    if (fstat(fd, &status) != 0) return Refuse(fd, std::strerror(errno), why);
    if (!S_ISREG(status.st_mode)) return Refuse(fd, "it is not a regular file", why);
    const std::string foreign = Foreign(status, S_IWGRP | S_IWOTH, "change");
    if (!foreign.empty()) return Refuse(fd, foreign, why);
    return fd;
}

}  // namespace platform
