/*
 * On a run as root, checks that the folders the program and the toolkit read from belong to root
 * alone, and builds the message shown when one does not. RootRunFolderRefusal lists the fixed
 * folders plus any relative XDG values and returns the first refusal. Only after all of those pass
 * does it check the data folder named in the stored settings.
 */
#include "shell/root_run_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/values/registry_key.h"
#include "platform/registry_store.h"
#include "platform/root_own_folder.h"
#include "platform/user_folders.h"
#include "shell/app_registry.h"
#include "shell/user_data_folder.h"

namespace {

using Folder = std::pair<const char*, std::filesystem::path>;

// The data folder the settings name, read without changing the settings.
std::filesystem::path StoredDataFolder() {
    // The settings are read through the current user's store with read access only.
    platform::RegistryStore& store = platform::RegistryStore::CurrentUser();
    platform::RegKey key;
    store.OpenKey(store.Root(platform::kRegRead),
                  AppRegistryBasePath() + "\\" + std::string(kSettingsSubkey), platform::kRegRead,
                  key);
    return UserDataFolderToRead(CRegistryKey(key, false));
}

// The toolkit's own reading of the XDG variables may take a relative value
// that the program ignores: such a value is judged too.
void AddRelativeValues(std::vector<Folder>* folders) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* value = std::getenv(name);
        // Only values that are not empty and do not start with '/' are added.
        if (value && *value && *value != '/') folders->emplace_back(name, value);
    }
}

std::string Refusal(const Folder& folder, const platform::NotRootsAlone& problem) {
    std::string text = "run as root, vexa uses only folders that are root's alone, but the " +
                       std::string(folder.first) + " " + folder.second.string();
    // The entry is named only when the problem lies on a path other than the folder itself, such
    // as a folder it passes through.
    if (problem.entry != folder.second) text += " leads through " + problem.entry.string();
    text += ": " + problem.why + ". ";
    // A nonzero owner is a user other than root, so the message also suggests running as that
    // user; owner 0 gets only the root advice.
    if (problem.owner != 0) {
        text += "Start vexa as " + platform::UserText(problem.owner) +
                ", capturing through the capture starter (scripts/install-starter), or ";
    } else {
        text += "Start vexa ";
    }
    return text + "as root with root's own folders (sudo -H, su -).";
}

std::optional<std::string> FirstRefusal(const std::vector<Folder>& folders) {
    for (const Folder& folder : folders) {
        // Folders are judged in list order and the first problem wins, so later folders go
        // unreported.
        if (const auto problem = platform::WhereNotRootsAlone(folder.second)) {
            return Refusal(folder, *problem);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string RootRunFolderRefusal() {
    // Any other effective user gets the empty string, meaning no refusal.
    if (geteuid() != 0) return {};
    // The settings folder is the parent folder of the default settings file.
    const std::filesystem::path settings = platform::RegistryStore::DefaultFile().parent_path();
    // The settings are read only once they are root's.
    std::vector<Folder> folders = {
        {"home folder", platform::HomeFolder()},
        {"settings folder", settings},
        {"toolkit's settings folder", platform::ConfigHome() / "gtk-3.0"},
        {"data folder", DefaultUserDataFolder()},
        {"cache folder", platform::CacheHome()},
    };
    AddRelativeValues(&folders);
    // The data folder named in the settings is read only after every other folder has passed,
    // since the settings are read only once their folder is root's.
    if (auto refusal = FirstRefusal(folders)) return *refusal;
    return FirstRefusal({{"data folder named in the settings", StoredDataFolder()}})
        .value_or(std::string());
}
