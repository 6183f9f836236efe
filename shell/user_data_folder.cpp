#include "shell/user_data_folder.h"

#include <filesystem>
#include <system_error>

#include "foundation/values/path_utils.h"
#include "foundation/values/registry_key.h"
#include "platform/user_folders.h"
#include "shell/app_registry.h"

namespace {

// The folder made absolute against the current folder; unchanged when that
// cannot be had (the creation then decides).
std::string Absolute(const std::string& folder) {
    if (folder.empty()) return folder;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec);
    return ec ? folder : path.lexically_normal().string();
}

bool UsableFolder(const std::string& folder) {
    return !folder.empty() && CreateDirectoryPath(folder);
}

}  // namespace

std::string DefaultUserDataFolder() { return Absolute((platform::DataHome() / "vexa").string()); }

bool InitUserDataFolder(CRegistryKey& settings, IF_UserDataFolderUi& ui, std::string& folder) {
    std::string stored;
    if (settings.ReadString(regval::kUsrPath, stored) && UsableFolder(stored)) {
        folder = stored;
        return true;
    }
    std::string proposed = DefaultUserDataFolder();
    for (;;) {
        const std::optional<std::string> answer = ui.ChooseFolder(proposed);
        if (!answer) return false;
        std::string chosen = Absolute(*answer);
        if (UsableFolder(chosen)) {
            settings.WriteString(regval::kUsrPath, chosen);
            folder = chosen;
            return true;
        }
        if (!ui.AskRetry()) return false;
        proposed = chosen;
    }
}

std::string UserDataFolderToRead(const CRegistryKey& settings) {
    std::string stored;
    if (settings.ReadString(regval::kUsrPath, stored) && !stored.empty()) return Absolute(stored);
    return DefaultUserDataFolder();
}
