#include "foundation/values/path_utils.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/folder_creation.h"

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
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
    return GetDirectoryPart(std::string_view(buffer, static_cast<size_t>(n)));
}

bool CreateDirectoryPath(std::string_view path) {
    return platform::MakeFolders(std::filesystem::path(path));
}
