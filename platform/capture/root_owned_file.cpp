/*
 * Opens a file by walking its absolute path one name at a time with openat, so each step is judged
 * on the descriptor actually opened rather than on a name that could change meanwhile. Check tests
 * the type and, through OnlyRootWrites, the owner and write bits of every descriptor.
 * OpenRootOwnedFile holds one folder descriptor at a time, closing each parent once its child is
 * open. RootOwnedPath first resolves the path with realpath, runs the same walk on the result, and
 * hands back the resolved path.
 */
#include "platform/capture/root_owned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/path_walk.h"

namespace platform {

namespace {

// A folder others may write into still keeps root's entries root's when it
// is sticky (as /tmp is); the next name, root's too, is all the walk uses.
bool OnlyRootWrites(const struct stat& st, bool file) {
    // The sticky bit counts only for folders: a group- or world-writable file always fails.
    const bool sticky = !file && (st.st_mode & S_ISVTX) != 0;
    return st.st_uid == 0 && ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || sticky);
}

// Checks the descriptor of `shown` (a folder, or the file when `file`).
bool Check(int fd, const std::string& shown, bool file, std::string* why) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *why = "cannot look at " + shown + ": " + std::strerror(errno);
        return false;
    }
    if (file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) {
        *why = shown + (file ? " is not a plain file" : " is not a folder");
        return false;
    }
    if (!OnlyRootWrites(st, file)) {
        *why = shown + " may be changed by users other than root";
        return false;
    }
    return true;
}

}  // namespace

int OpenRootOwnedFile(const std::string& path, std::string* why) {
    // "", "etc/x" and "/etc/" are refused here before anything is opened.
    if (path.empty() || path[0] != '/' || path.back() == '/') {
        *why = "\"" + path + "\" is not the absolute path of a file";
        return -1;
    }
    int folder = open("/", kFolderFlags);
    if (folder < 0 || !Check(folder, "/", false, why)) {
        if (folder >= 0) close(folder);
        return -1;
    }
    // For "/etc/x" the first pass takes name "etc" and shown "/etc"; the next starts after that
    // slash and takes "x" as the last name.
    size_t at = 1;
    for (;;) {
        const size_t slash = path.find('/', at);
        const bool last = slash == std::string::npos;
        const std::string name = path.substr(at, last ? std::string::npos : slash - at);
        const std::string shown = path.substr(0, last ? path.size() : slash);
        // Empty names from "//", and "." or "..", are refused rather than resolved, so the walk
        // never steps outside the chain it checked.
        if (name.empty() || name == "." || name == "..") {
            close(folder);
            *why = "\"" + path + "\" is not a plain path";
            return -1;
        }
        // O_NONBLOCK keeps the open of a FIFO from hanging before Check refuses it; O_NOFOLLOW
        // makes a link in that place fail with ELOOP.
        const int flags =
            last ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC : kFolderFlags | O_NOFOLLOW;
        const int next = openat(folder, name.c_str(), flags);
        // errno is saved first because the close below may overwrite it.
        const int openError = errno;
        close(folder);
        if (next < 0) {
            *why = openError == ELOOP ? shown + " is a link, which is not followed"
                   : openError == ENOTDIR
                       ? shown + " is not a folder (links are not followed)"
                       : "cannot open " + shown + ": " + std::strerror(openError);
            return -1;
        }
        if (!Check(next, shown, last, why)) {
            close(next);
            return -1;
        }
        if (last) return next;
        folder = next;
        at = slash + 1;
    }
}

std::string RootOwnedPath(const std::string& path, std::string* why) {
    char resolved[PATH_MAX];
    // realpath follows links and removes "." and ".." here, so the walk below, which follows none,
    // can check what the path really names.
    if (!realpath(path.c_str(), resolved)) {
        *why = "cannot find " + path + ": " + std::strerror(errno);
        return {};
    }
    const int fd = OpenRootOwnedFile(resolved, why);
    if (fd < 0) return {};
    // Only the verdict is kept: the descriptor is closed and the resolved path is returned.
    close(fd);
    return resolved;
}

}  // namespace platform
