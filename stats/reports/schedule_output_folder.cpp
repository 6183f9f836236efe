/*
 * Decides where a schedule's output goes. A stored folder is used as it stands unless it is empty
 * or looks like a Windows path (a drive letter and colon, or a leading double backslash). In that
 * case a default under the user's documents folder, or else under the data home, is used.
 * ScheduleFolderLengthProblem turns a resolved folder that is too long into message text.
 */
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

std::string ScheduleFolderLengthProblem(const std::string& stored) {
    const std::string folder = ScheduleOutputFolder(stored);
    if (folder.size() <= kMaxScheduleFolderBytes) return {};
    return "the output folder \"" + folder + "\" is " + std::to_string(folder.size()) +
           " bytes long: the names of a run's files fit in the system's path limit only with a "
           "folder of at most " +
           std::to_string(kMaxScheduleFolderBytes) + " bytes";
}
