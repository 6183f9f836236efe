/*
 * Checks, for a run as root, that a folder path is root's alone by walking it with lstat from "/",
 * one name at a time, off a queue of names still to walk. A link puts its target's names at the
 * front of the queue, and the walk restarts at "/" when the target is absolute. A ".." steps to
 * the parent of the folder reached, so the walk stays on real folders. Every entry met is checked
 * against RootIds, and every folder's write bits against whether names remain. The first entry
 * that fails comes back as a NotRootsAlone with a reason for the user.
 */
#include "platform/root_own_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>

#include "platform/user_account.h"

namespace platform {

namespace {

// The kernel follows at most this many links in one walk.
constexpr int kMaxLinks = 40;

// Whether `uid` counts as root: root itself, or inside a user namespace an id
// of the host that the namespace does not map.
class RootIds {
  public:
    RootIds() {
        std::ifstream map("/proc/self/uid_map");
        uint64_t inside = 0, outside = 0, count = 0;
        // When the map cannot be read, no line counts, so the namespace counts as not the initial
        // one and the overflow id counts as root.
        int lines = 0;
        while (map >> inside >> outside >> count) ++lines;
        // The initial namespace maps every id to itself in one line.
        initial_ = lines == 1 && inside == 0 && outside == 0 && count == kAllIds;
        std::ifstream("/proc/sys/kernel/overflowuid") >> overflow_;
    }
    bool IsRoot(uid_t uid) const { return uid == 0 || (!initial_ && uid == overflow_); }

  private:
    static constexpr uint64_t kAllIds = 4294967295;
    bool initial_ = true;
    uid_t overflow_ = 65534;
};

std::string Octal(mode_t mode) {
    char text[8];
    // Keeps the permission, set-id and sticky bits and drops the type: a sticky folder open to
    // all, mode 041777, reads "1777".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::deque<std::string> Names(const std::filesystem::path& path) {
    std::deque<std::string> names;
    // relative_path drops the leading "/": "/var/lib/" gives "var" and "lib", and the empty name
    // after the last "/" is skipped.
    for (const std::filesystem::path& part : path.relative_path()) {
        if (!part.empty()) names.push_back(part.string());
    }
    return names;
}

NotRootsAlone Problem(const std::filesystem::path& entry, uid_t owner, std::string why) {
    return {entry, owner, std::move(why)};
}

}  // namespace

bool OthersMayWrite(const struct stat& status) {
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string UserText(uid_t uid) {
    const std::string number = "uid " + std::to_string(uid);
    const std::optional<UserAccount> account = FindUserAccount(uid);
    return account ? account->name + " (" + number + ")" : number;
}

std::optional<NotRootsAlone> WhereNotRootsAlone(const std::filesystem::path& folder) {
    const RootIds ids;
    std::deque<std::string> pending = Names(folder);
    if (folder.is_relative()) {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        if (ec) return Problem(folder, 0, "the current folder cannot be found: " + ec.message());
        std::deque<std::string> first = Names(here);
        // The current folder's names are walked before the relative ones.
        pending.insert(pending.begin(), first.begin(), first.end());
    }
    std::filesystem::path at = "/";
    struct stat status {};
    if (lstat("/", &status) != 0) return Problem(at, 0, std::strerror(errno));
    int links = 0;
    for (;;) {
        if (!ids.IsRoot(status.st_uid)) {
            return Problem(at, status.st_uid, "it belongs to " + UserText(status.st_uid));
        }
        // Others may replace or make names here; a sticky folder keeps
        // root's own entries, which is all the walk goes on to.
        const bool open = OthersMayWrite(status);
        const std::string openWhy = "others may write into it (mode " + Octal(status.st_mode) + ")";
        // A folder others may write fails when it is the last one, or when it is not sticky and a
        // name still follows.
        if (open && (pending.empty() || (status.st_mode & S_ISVTX) == 0)) {
            return Problem(at, status.st_uid, openWhy);
        }
        if (pending.empty()) return std::nullopt;
        const std::string name = pending.front();
        pending.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            // The walk's own path holds only real folders, links already replaced, so its parent
            // is where the kernel's ".." leads; the parent of "/" is "/".
            at = at.parent_path();
            if (lstat(at.c_str(), &status) != 0) return Problem(at, 0, std::strerror(errno));
            continue;
        }
        const std::filesystem::path next = at / name;
        struct stat entry {};
        if (lstat(next.c_str(), &entry) != 0) {
            if (errno != ENOENT) return Problem(next, 0, std::strerror(errno));
            // The program makes what is missing, as root, in a folder only
            // root may write into.
            if (open) return Problem(next, 0, "another user may make it first: " + openWhy);
            return std::nullopt;
        }
        if (!ids.IsRoot(entry.st_uid)) {
            return Problem(next, entry.st_uid, "it belongs to " + UserText(entry.st_uid));
        }
        if (S_ISLNK(entry.st_mode)) {
            std::error_code ec;
            const std::filesystem::path target = std::filesystem::read_symlink(next, ec);
            if (ec) return Problem(next, 0, ec.message());
            if (++links > kMaxLinks) return Problem(next, 0, std::strerror(ELOOP));
            std::deque<std::string> named = Names(target);
            // A relative target is walked on from the link's folder, which stays at and status.
            pending.insert(pending.begin(), named.begin(), named.end());
            if (target.is_absolute()) {
                at = "/";
                if (lstat("/", &status) != 0) return Problem(at, 0, std::strerror(errno));
            }
            continue;
        }
        // A file or device cannot hold the names still to come.
        if (!S_ISDIR(entry.st_mode)) return Problem(next, entry.st_uid, "it is not a folder");
        at = next;
        status = entry;
    }
}

}  // namespace platform
