#include "platform/file_error_text.h"

#include <cstring>

#include "platform/replaced_file.h"

namespace platform {

std::string FileErrorText(const std::filesystem::path& path, std::string_view reason) {
    std::string text = "\"" + path.string() + "\"";
    std::filesystem::path file;
    if (ResolveReplacedFile(path, file) && file != path) {
        text += " (a link to \"" + file.string() + "\")";
    }
    if (!reason.empty()) text += std::string(": ") + std::string(reason);
    return text;
}

std::string FileErrorText(const std::filesystem::path& path, int error) {
    return FileErrorText(path, error != 0 ? std::strerror(error) : "");
}

}  // namespace platform
