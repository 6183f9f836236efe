#include "platform/user_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/user_account.h"

namespace platform {

namespace {

// The path without trailing separators, so that "/home/u/" equals "/home/u".
std::string Stripped(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::filesystem::path FromEnvironment(const char* name, const std::filesystem::path& fallback) {
    if (const char* value = std::getenv(name); value && value[0] == '/') return value;
    return fallback;
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: a double-quoted
// absolute path or "$HOME/..."; empty when the file does not name one.
std::filesystem::path DocumentsEntry(const std::filesystem::path& file,
                                     const std::filesystem::path& home) {
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        const size_t end = line.find('"', kKey.size());
        if (end == std::string::npos) return {};
        const std::string value = line.substr(kKey.size(), end - kKey.size());
        constexpr std::string_view kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0 &&
            (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            return (home.string() + value.substr(kHome.size()));
        }
        if (!value.empty() && value[0] == '/') return value;
        return {};
    }
    return {};
}

}  // namespace

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const std::optional<UserAccount> account = FindUserAccount(getuid());
    if (account && !account->home.empty()) return account->home;
    return ".";
}

std::filesystem::path ConfigHome() {
    return FromEnvironment("XDG_CONFIG_HOME", HomeFolder() / ".config");
}

std::filesystem::path DataHome() {
    return FromEnvironment("XDG_DATA_HOME", HomeFolder() / ".local" / "share");
}

std::filesystem::path CacheHome() {
    return FromEnvironment("XDG_CACHE_HOME", HomeFolder() / ".cache");
}

std::filesystem::path DocumentsFolder() {
    const std::filesystem::path home = HomeFolder();
    std::filesystem::path documents = DocumentsEntry(ConfigHome() / "user-dirs.dirs", home);
    std::error_code ec;
    if (documents.empty()) {
        documents = home / "Documents";
        if (!std::filesystem::is_directory(documents, ec)) return {};
    }
    const std::string folder = Stripped(documents);
    if (folder == Stripped(home) || folder == "/" ||
        std::filesystem::equivalent(folder, home, ec)) {
        return {};
    }
    return folder;
}

}  // namespace platform
