#include "platform/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>

#include <string_view>

namespace platform {

std::vector<FolderEntry> FolderEntries(int folder) {
    std::vector<FolderEntry> entries;
    DIR* names = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!names) return entries;
    while (const dirent* entry = ::readdir(names)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({std::string(name), entry->d_ino});
    }
    ::closedir(names);
    return entries;
}

}  // namespace platform
