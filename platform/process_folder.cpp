#include "platform/process_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

constexpr size_t kRandomChars = 6;
constexpr size_t kMaxPidDigits = 10;

// The process id in a folder name "<prefix><pid>-XXXXXX", or 0.
pid_t FolderProcess(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > kMaxPidDigits ||
        name.size() - dash != kRandomChars + 1) {
        return 0;
    }
    unsigned long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + static_cast<unsigned long>(c - '0');
    }
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Removes the folders that processes of this user which no longer run left
// behind.
void RemoveStaleFolders(const std::filesystem::path& base, std::string_view prefix) {
    std::error_code ec;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(base, ec)) {
        const pid_t pid = FolderProcess(entry.path().filename().string(), prefix);
        struct stat st {};
        if (pid == 0 || lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid() || kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

bool ProcessFolder::Create(const std::filesystem::path& base, std::string_view prefix) {
    Remove();
    RemoveStaleFolders(base, prefix);
    std::string pattern = (base / prefix).string() + std::to_string(getpid()) + "-" +
                          std::string(kRandomChars, 'X');
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(pattern.data())) return false;
    path_ = std::move(pattern);
    return true;
}

void ProcessFolder::Remove() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
}

}  // namespace platform
