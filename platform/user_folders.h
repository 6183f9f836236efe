#pragma once

#include <filesystem>

namespace platform {

// The user's folders as the XDG base and user directories name them. A base
// folder taken from the environment must be absolute to count.

// $HOME, else the account's home folder, else ".".
std::filesystem::path HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path DataHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path CacheHome();
// The documents folder: XDG_DOCUMENTS_DIR of the user-dirs.dirs file in the
// configuration folder, else ~/Documents when that folder exists; empty when
// there is none (user-dirs.dirs names the home folder itself when the user has
// no documents folder, so that counts as none).
std::filesystem::path DocumentsFolder();

}  // namespace platform
