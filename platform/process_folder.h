#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A folder that belongs to one running process: "<prefix><pid>-XXXXXX" in a
// base folder, mode 0700. It goes with its object; a process killed before
// it could remove its folder leaves it, and the next Create with the same
// base and prefix removes the folders of this user's processes that have
// ended.
class ProcessFolder {
  public:
    ProcessFolder() = default;
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    ~ProcessFolder() { Remove(); }

    // False when the folder cannot be made; errno tells why.
    bool Create(const std::filesystem::path& base, std::string_view prefix);
    // Deletes the folder and all it holds.
    void Remove();

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace platform
