#include "foundation/values/path_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string GetDirectoryPart(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

std::string StripTrailingSlash(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::string GetModuleDirectory() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return ".";
    const std::string folder = GetDirectoryPart(std::string_view(buffer, static_cast<size_t>(n)));
    return folder.empty() ? "." : folder;
}

bool CreateDirectoryPath(std::string_view path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const std::string folder = StripTrailingSlash(path);
    if (IsFolder(folder)) return true;
    const std::string parent = GetDirectoryPart(folder);
    // The recursion ends at the root, at a relative path's first part, or at a
    // parent that already exists.
    if (!parent.empty() && parent != folder && !CreateDirectoryPath(parent)) return false;
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
    if (IsFolder(folder)) return true;  // made meanwhile by someone else
    errno = ENOTDIR;  // a file stands where the folder should be
    return false;
}
