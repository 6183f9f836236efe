#include "platform/file_error_text.h"

#include <cstring>

#include "platform/replaced_file.h"

namespace platform {

std::string FileErrorText(const std::filesystem::path& path, int error) {
    std::string text = "\"" + path.string() + "\"";
    std::filesystem::path file;
    if (ResolveReplacedFile(path, file) && file != path) {
        text += " (a link to \"" + file.string() + "\")";
    }
    if (error != 0) text += std::string(": ") + std::strerror(error);
    return text;
}

}  // namespace platform
