#include "platform/own_entry.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The user's and the group's records, read into `buffer` (grown as the
// system asks).
template <typename Record, typename Key, typename Reader>
const Record* ReadRecord(Key key, Reader reader, Record& record, std::vector<char>& buffer) {
    buffer.resize(4096);
    for (;;) {
        Record* found = nullptr;
        const int error = reader(key, &record, buffer.data(), buffer.size(), &found);
        if (error != ERANGE || buffer.size() > (1u << 20)) return error == 0 ? found : nullptr;
        buffer.resize(buffer.size() * 2);
    }
}

bool IsUsersPrivateGroup(gid_t gid) {
    passwd userRecord{};
    std::vector<char> userBuffer;
    const passwd* user = ReadRecord(geteuid(), getpwuid_r, userRecord, userBuffer);
    if (!user || user->pw_gid != gid) return false;
    group groupRecord{};
    std::vector<char> groupBuffer;
    const group* own = ReadRecord(gid, getgrgid_r, groupRecord, groupBuffer);
    if (!own || std::strcmp(own->gr_name, user->pw_name) != 0) return false;
    for (char** member = own->gr_mem; *member; ++member) {
        if (std::strcmp(*member, user->pw_name) != 0) return false;
    }
    return true;
}

// Why the entry of `status` is not this user's alone; empty when it is.
std::string Foreign(const struct stat& status, mode_t othersMode, const char* others) {
    if (!IsThisUsers(status)) {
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

bool IsThisUsers(const struct stat& status) { return status.st_uid == geteuid(); }

bool IsOwnEntry(const std::filesystem::path& path, mode_t type) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type &&
           IsThisUsers(status);
}

int OpenOwnFolder(const std::filesystem::path& folder, bool create, mode_t othersMode,
                  std::string* why, GroupBits groupBits) {
    const bool made = create && mkdir(folder.c_str(), 0700) == 0;
    if (create && !made && errno != EEXIST) return Refuse(-1, std::strerror(errno), why);
    struct stat named {};
    if (lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        return Refuse(-1, "it is a symbolic link", why);
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Refuse(-1, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno), why);
    struct stat status {};
    if (fstat(fd, &status) != 0) return Refuse(fd, std::strerror(errno), why);
    // The umask may have taken bits from the folder just made, never added any.
    if (made && IsThisUsers(status) && fchmod(fd, 0700) == 0) status.st_mode = S_IFDIR | 0700;
    if (groupBits == GroupBits::kUserWhenPrivateGroup && IsUsersPrivateGroup(status.st_gid)) {
        othersMode &= ~S_IRWXG;
    }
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
