#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

// A folder that belongs to one running process: "<prefix><pid>-XXXXXX" in a
// base folder, mode 0700, holding a lock file that the process keeps locked
// while the folder lives. It goes with its object; a process killed before it
// could remove its folder leaves it, and the next Create with the same base
// and prefix removes this user's folders whose lock it can take. The lock,
// not the process id, tells whether the owner still runs: a process id means
// nothing to a program in another PID namespace (a container, a sandbox).
// Folders are made, judged and removed through the base folder's descriptor,
// held from Create on, never by path: nothing a link leads to is removed.
class ProcessFolder {
  public:
    // The lock file in every such folder.
    static constexpr const char* kLockFileName = ".lock";

    ProcessFolder() = default;
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    ~ProcessFolder() { Remove(); }

    // False when the folder cannot be made; errno tells why.
    bool Create(const std::filesystem::path& base, std::string_view prefix);
    // Deletes the folder and all it holds, and gives up its lock.
    void Remove();

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    // The folder's name in the base folder `base_`.
    std::string name_;
    Descriptor base_;
    Descriptor folder_;
    Descriptor lock_;
};

}  // namespace platform
