/*
 * Decides where user data lives. A stored "UsrPath" is used when its folder exists or can be
 * created. Otherwise the user is asked in a loop that ends only on a usable folder or a refusal.
 * Folders the user chooses, and the folder returned for reading, pass through Absolute;
 * FolderProblem turns a failed creation into the text the chooser shows next.
 */
#include "shell/user_data_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/values/path_utils.h"
#include "foundation/values/registry_key.h"
#include "platform/file_error_text.h"
#include "platform/user_folders.h"
#include "shell/app_registry.h"

namespace {

// The folder made absolute against the current folder; unchanged when that
// cannot be had (the creation then decides).
std::string Absolute(const std::string& folder) {
    // An empty folder is kept empty, so FolderProblem reports that no folder was given.
    if (folder.empty()) return folder;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec);
    // Normalising removes dot segments: "/home/u/./data/../x" becomes "/home/u/x".
    return ec ? folder : path.lexically_normal().string();
}

// Empty when the folder exists or could be made; else the folder and the
// system's reason.
std::string FolderProblem(const std::string& folder) {
    if (folder.empty()) return "No folder was given.";
    if (CreateDirectoryPath(folder)) return {};
    // Relies on errno as the failed creation left it.
    return platform::FileErrorText(folder, errno);
}

}  // namespace

std::string DefaultUserDataFolder() { return Absolute((platform::DataHome() / "vexa").string()); }

bool InitUserDataFolder(CRegistryKey& settings, IF_UserDataFolderUi& ui, std::string& folder) {
    std::string stored;
    std::string problem;
    // An unreadable or empty stored value leaves problem empty, so the chooser opens as at a first
    // start.
    if (settings.ReadString(regval::kUsrPath, stored) && !stored.empty()) {
        problem = FolderProblem(stored);
        if (problem.empty()) {
            folder = stored;
            return true;
        }
    }
    std::string proposed = DefaultUserDataFolder();
    for (;;) {
        // The first pass shows the stored folder's problem, if any; later passes show the problem
        // of the previous choice.
        const std::optional<std::string> answer = ui.ChooseFolder(proposed, problem);
        if (!answer) return false;
        std::string chosen = Absolute(*answer);
        problem = FolderProblem(chosen);
        if (problem.empty()) {
            // Only a folder proven usable is written; failed choices are never stored.
            settings.WriteString(regval::kUsrPath, chosen);
            folder = chosen;
            return true;
        }
        if (!ui.AskRetry(problem)) return false;
        // A retry reopens the chooser on the failed folder, so the user can correct it.
        proposed = chosen;
    }
}

std::string UserDataFolderToRead(const CRegistryKey& settings) {
    std::string stored;
    // Unlike InitUserDataFolder, this path makes the stored value absolute.
    if (settings.ReadString(regval::kUsrPath, stored) && !stored.empty()) return Absolute(stored);
    return DefaultUserDataFolder();
}
