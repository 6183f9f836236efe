#include "platform/file_error_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/own_entry.h"
#include "platform/replaced_file.h"

namespace platform {

namespace {

// What a file of `mode` that is no regular file nor folder is, for a reader.
const char* SpecialFileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return nullptr;
}

}  // namespace

// The system's reason, told more plainly where what stands at the path
// (through its links) explains it.
std::string FileErrorReason(const std::filesystem::path& path, int error) {
    const std::string system = std::strerror(error);
    struct stat info {};
    if ((error != ENXIO && error != EACCES) || ::stat(path.c_str(), &info) != 0) return system;
    if (error == ENXIO) {
        const char* kind = SpecialFileKind(info.st_mode);
        return kind ? std::string("it is ") + kind + ", not a regular file" : system;
    }
    return S_ISREG(info.st_mode) && !IsThisUsers(info) ? system + " (the file is another user's)"
                                                       : system;
}

std::string FileErrorText(const std::filesystem::path& path, std::string_view reason) {
    std::string text = "\"" + path.string() + "\"";
    std::filesystem::path file;
    std::error_code ec;
    // A link the system will not follow to its end (dangling into a missing
    // folder, refused) is named by what it holds.
    if (!ResolveReplacedFile(path, file) && std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path named = std::filesystem::read_symlink(path, ec);
        file = ec || named.is_absolute() ? named : path.parent_path() / named;
    }
    if (!file.empty() && file != path) text += " (a link to \"" + file.string() + "\")";
    if (!reason.empty()) text += std::string(": ") + std::string(reason);
    return text;
}

std::string FileErrorText(const std::filesystem::path& path, int error) {
    return FileErrorText(path, error != 0 ? FileErrorReason(path, error) : "");
}

}  // namespace platform
