/*
 * Opens folders and files only when the process's effective user owns them and others may not
 * change them (or also enter them, as othersMode asks), and refuses symbolic links both through
 * lstat and by opening with O_NOFOLLOW. OpenOwnFolder makes the folder if asked, opens it, and
 * then judges the open descriptor through WhyNotOwnFolder. That check can count the group bits as
 * the user's own when the folder's group is the user's private group, while access ACL grants to
 * named users and groups still count as others'. Each refusal closes any descriptor it opened,
 * returns -1 and puts a readable reason in *why.
 */
#include "platform/own_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/user_account.h"

namespace platform {

namespace {

// Keeps the permission and special bits only, so a folder of mode 040755 prints as "0755".
std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// True only when the group is the user's primary group, carries the user's name, and lists no
// member but the user; an empty member list passes.
bool IsUsersPrivateGroup(gid_t gid) {
    const std::optional<UserAccount> user = FindUserAccount(geteuid());
    if (!user || user->gid != gid) return false;
    const std::optional<GroupEntry> own = FindGroup(gid);
    if (!own || own->name != user->name) return false;
    for (const std::string& member : own->members) {
        if (member != user->name) return false;
    }
    return true;
}

// The access an access ACL grants named users and groups, through its mask,
// as group bits of a mode; 0 without such an ACL. The kernel keeps the ACL
// as a version word and entries of tag, permissions and id.
mode_t NamedAclGrant(int fd) {
    constexpr uint32_t kVersion = 2;
    constexpr uint16_t kNamedUser = 0x02, kNamedGroup = 0x08, kMask = 0x10;
    struct Entry {
        uint16_t tag;
        uint16_t perm;
        uint32_t id;
    };
    std::vector<uint8_t> acl(4096);
    const ssize_t size = fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
    uint32_t version = 0;
    // A failed read (-1), a file with no ACL, or one too short to hold the version word all yield
    // 0.
    if (size < static_cast<ssize_t>(sizeof version)) return 0;
    std::memcpy(&version, acl.data(), sizeof version);
    if (version != kVersion) return 0;
    uint16_t named = 0;
    // Without a mask entry, the named grants are not narrowed.
    uint16_t mask = 07;
    for (size_t at = sizeof version; at + sizeof(Entry) <= static_cast<size_t>(size);
         at += sizeof(Entry)) {
        Entry entry{};
        std::memcpy(&entry, &acl[at], sizeof entry);
        if (entry.tag == kNamedUser || entry.tag == kNamedGroup) named |= entry.perm;
        if (entry.tag == kMask) mask = entry.perm;
    }
    // For example, a named user with rw (6) under a mask of r (4) gives 4, which is shifted to the
    // group bits as 040.
    return static_cast<mode_t>((named & mask & 07) << 3);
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

// Closes the descriptor when one is open, so callers can return this result directly.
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
    // An existing entry (EEXIST) is still opened and judged, and only a folder made by this call
    // is later reset to 0700.
    const bool made = create && mkdir(folder.c_str(), 0700) == 0;
    if (create && !made && errno != EEXIST) return Refuse(-1, std::strerror(errno), why);
    struct stat named {};
    // A link is named in the reason here, while O_NOFOLLOW below still refuses a link swapped in
    // afterwards, through ELOOP.
    if (lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        return Refuse(-1, "it is a symbolic link", why);
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Refuse(-1, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno), why);
    struct stat status {};
    if (fstat(fd, &status) != 0) return Refuse(fd, std::strerror(errno), why);
    // The umask may have taken bits from the folder just made, never added any.
    if (made && IsThisUsers(status)) fchmod(fd, 0700);
    std::string foreign = WhyNotOwnFolder(fd, othersMode, groupBits);
    if (!foreign.empty()) return Refuse(fd, std::move(foreign), why);
    return fd;
}

std::string WhyNotOwnFolder(int fd, mode_t othersMode, GroupBits groupBits) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return "it is not a folder";
    // With an access ACL the group bits are its mask, which also bounds what
    // named users and groups may do: those still count as others.
    if (groupBits == GroupBits::kUserWhenPrivateGroup && IsUsersPrivateGroup(status.st_gid)) {
        // For example, a named group with write under mask rwx and othersMode 022 gives 020 & 022
        // = 020, so the folder is refused.
        const mode_t named = NamedAclGrant(fd) & othersMode;
        if (named != 0 && IsThisUsers(status)) {
            return "its access ACL lets other users or groups change it";
        }
        // The group bits then belong to the user, so a folder of mode 0770 passes even with
        // othersMode 077.
        othersMode &= ~S_IRWXG;
    }
    // When othersMode holds read bits, the reason reads "enter or change".
    return Foreign(status, othersMode, (othersMode & 044) != 0 ? "enter or change" : "change");
}

int OpenOwnFile(int folderFd, const char* name, int flags, std::string* why) {
    // The 0600 mode applies only when flags carry O_CREAT, and the umask can only clear bits from
    // it.
    const int fd = openat(folderFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return Refuse(-1, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno), why);
    struct stat status {};
    if (fstat(fd, &status) != 0) return Refuse(fd, std::strerror(errno), why);
    if (!S_ISREG(status.st_mode)) return Refuse(fd, "it is not a regular file", why);
    // Files are judged on write bits alone, so this user's file that others can read still passes.
    const std::string foreign = Foreign(status, S_IWGRP | S_IWOTH, "change");
    if (!foreign.empty()) return Refuse(fd, foreign, why);
    return fd;
}

}  // namespace platform
