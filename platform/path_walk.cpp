#include "platform/path_walk.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "platform/own_entry.h"

namespace platform {

namespace {

// Follows the link `name` in `folder` (of status `link`) to the folder its
// text names, walked from the link's folder.
bool FollowFolderLink(int folder, const std::string& name, const struct stat& link,
                      MissingFolders missing, int& links, Descriptor& reached) {
    if (++links > kMaxLinks) {
        errno = ELOOP;
        return false;
    }
    if (!MayFollow(folder, link)) {
        errno = EACCES;
        return false;
    }
    std::string text;
    if (!ReadLinkAt(folder, name, text)) return false;
    // What root made through another user's link would be root's, in a
    // place that user chose.
    const bool makes = missing != MissingFolders::kFail;
    const bool mayMake = makes && RootMayWriteThrough(link, 0);
    if (!WalkToFolder(folder, text, mayMake ? missing : MissingFolders::kFail, links, reached)) {
        if (errno == ENOENT && makes && !mayMake) errno = EACCES;
        return false;
    }
    struct stat info {};
    if (::fstat(reached.Get(), &info) != 0) return false;
    if (!RootMayWriteThrough(link, info.st_uid)) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Opens the folder `name` in `folder` (making it when missing and asked),
// never following a link there but under the rules for links; `link` is
// told the status of the link followed, when `name` is one.
bool StepInto(int folder, const std::string& name, MissingFolders missing, int& links,
              Descriptor& next, std::optional<struct stat>& link) {
    link.reset();
    next.Reset(::openat(folder, name.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!next.Valid() && errno == ENOENT && missing != MissingFolders::kFail) {
        const mode_t mode = missing == MissingFolders::kMakePrivate ? 0700 : 0777;
        if (::mkdirat(folder, name.c_str(), mode) != 0 && errno != EEXIST) return false;
        // The folder made, or whatever took the name meanwhile.
        next.Reset(::openat(folder, name.c_str(), kFolderFlags | O_NOFOLLOW));
    }
    if (next.Valid()) return true;
    // A link, as a file, fails to open as a folder without being followed.
    if (errno != ENOTDIR) return false;
    struct stat entry {};
    if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(entry.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    link = entry;
    return FollowFolderLink(folder, name, entry, missing, links, next);
}

}  // namespace

bool MayFollow(int folder, const struct stat& link) {
    if (IsThisUsers(link)) return true;
    struct stat info {};
    if (::fstat(folder, &info) != 0) return false;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (info.st_mode & kShared) != kShared || info.st_uid == link.st_uid;
}

bool RootMayWriteThrough(const struct stat& link, uid_t reachedOwner) {
    return ::geteuid() != 0 || link.st_uid == 0 || link.st_uid == reachedOwner;
}

bool RootMayWriteThroughAll(const FollowedLinks& followed, uid_t reachedOwner) {
    for (const struct stat& link : followed) {
        if (!RootMayWriteThrough(link, reachedOwner)) {
            errno = EACCES;
            return false;
        }
    }
    return true;
}

bool ReadLinkAt(int folder, const std::string& name, std::string& text) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) == buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    buffer.resize(static_cast<size_t>(length));
    text = std::move(buffer);
    return true;
}

bool WalkToFolder(int base, const std::filesystem::path& path, MissingFolders missing, int& links,
                  Descriptor& folder, FollowedLinks* followed) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    Descriptor current(::openat(base, path.is_absolute() ? "/" : ".", kFolderFlags));
    if (!current.Valid()) return false;
    FollowedLinks passed;
    for (const std::filesystem::path& part : path.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        // What root made below another user's link would be root's, in a
        // place that user chose.
        const bool mayMake = RootMayWriteThroughAll(passed, 0);
        Descriptor next;
        std::optional<struct stat> link;
        if (!StepInto(current.Get(), name, mayMake ? missing : MissingFolders::kFail, links, next,
                      link)) {
            if (errno == ENOENT && missing != MissingFolders::kFail && !mayMake) errno = EACCES;
            return false;
        }
        struct stat reached {};
        if (!passed.empty() && (::fstat(next.Get(), &reached) != 0 ||
                                !RootMayWriteThroughAll(passed, reached.st_uid))) {
            return false;
        }
        if (link) passed.push_back(*link);
        current = std::move(next);
    }
    folder = std::move(current);
    if (followed) followed->insert(followed->end(), passed.begin(), passed.end());
    return true;
}

bool WalkToName(int base, const std::filesystem::path& path, int& links, Descriptor& folder,
                std::string& name, FollowedLinks* followed) {
    const std::filesystem::path last = path.filename();
    if (last.empty() || last == "." || last == "..") {
        errno = EISDIR;
        return false;
    }
    const std::filesystem::path parent =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!WalkToFolder(base, parent, MissingFolders::kFail, links, folder, followed)) return false;
    name = last.string();
    return true;
}

}  // namespace platform
