#include "stats/reports/schedule_output_folder.h"

#include <cctype>

#include "platform/user_folders.h"

namespace {

bool IsWindowsPath(const std::string& path) {
    const bool drive =
        path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive || path.rfind("\\\\", 0) == 0;
}

}  // namespace

std::string DefaultScheduleOutputFolder() {
    const std::filesystem::path documents = platform::DocumentsFolder();
    if (!documents.empty()) return (documents / "vexa").string();
    return (platform::DataHome() / "vexa" / "output").string();
}

std::string ScheduleOutputFolder(const std::string& stored) {
    if (stored.empty() || IsWindowsPath(stored)) return DefaultScheduleOutputFolder();
    return stored;
}
