#include "platform/file_error_text.h"

#include <cstring>
#include <system_error>

#include "platform/replaced_file.h"

namespace platform {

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
    return FileErrorText(path, error != 0 ? std::strerror(error) : "");
}

}  // namespace platform
