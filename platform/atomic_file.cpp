#include "platform/atomic_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/folder_creation.h"
#include "platform/in_place_write.h"
#include "platform/temporary_file.h"
#include "platform/write_all.h"

namespace platform {

namespace {

// Makes the folder (for the user alone, as the file, when private) and a
// temporary file to replace `path` that holds `content` on disk with the
// permissions the replaced file is to have.
bool WriteTemporary(TemporaryFile& temp, const std::filesystem::path& path,
                    std::string_view content, bool privateFile) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!MakeFolders(folder, privateFile) || !temp.Create(path)) return false;
    const int fd = temp.Fd();
    return temp.TakeOverAttributes(privateFile) &&
           WriteAllAt(fd, content.data(), content.size(), 0) && ::fsync(fd) == 0;
}

}  // namespace

// On failure the temporary file goes with `temp`.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         bool privateFile) {
    TemporaryFile temp;
    return WriteTemporary(temp, path, content, privateFile) && PutTemporaryInPlace(temp);
}

bool WriteNewFileAtomically(const std::filesystem::path& path, std::string_view content,
                            bool privateFile) {
    TemporaryFile temp;
    return WriteTemporary(temp, path, content, privateFile) && temp.LinkAsNew(path);
}

}  // namespace platform
