#pragma once

#include <filesystem>
#include <string>

// One program used by hand per settings folder: each such program stores
// the whole registry and data file from its own copy, so a second one on
// the same folder would undo the first one's changes. The program holds a
// lock file in the settings folder for as long as it runs, with its process
// id and the socket that takes later starts' command lines written in it; a
// program that finds the lock taken reads who holds it. The lock goes with
// the object (or the process). A folder or lock file that is not the user's
// alone (another owner's, one others may change, a symbolic link but the
// user's own link to a folder of theirs) is refused and not touched; group
// rights count for nothing when the group is the user's private group.
// Folders it makes are the user's alone (mode 0700) whatever the umask.
class SettingsFolderLock {
  public:
    enum class Result {
        kTaken,    // this process holds the lock
        kHeld,     // another process holds it: Holder() names it
        kFailed,   // the folder or the lock file cannot be used
        kForeign,  // the lock file is another user's and a process holds it
    };
    struct Holder {
        long pid = 0;                  // 0 when it has not written itself in yet
        std::filesystem::path socket;  // empty when it takes no command lines
    };

    explicit SettingsFolderLock(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~SettingsFolderLock();
    SettingsFolderLock(const SettingsFolderLock&) = delete;
    SettingsFolderLock& operator=(const SettingsFolderLock&) = delete;

    // Takes the lock and writes this process and `socket` into it.
    Result Take(const std::filesystem::path& socket, std::string* error);

    const Holder& HolderOf() const { return holder_; }
    std::filesystem::path LockPath() const;

  private:
    void ReadHolder();
    // Whether the lock file, refused as not this user's own, is another
    // user's that a process holds: looked at without opening it.
    bool HeldByAnotherUser() const;
    // The folder the settings are read from: through the user's own link.
    std::filesystem::path RealFolder() const;

    std::filesystem::path folder_;
    int fd_ = -1;
    Holder holder_;
};
