#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// A file written in place of another is first written as a temporary file
// beside it, named "<target>.~vexa" and six random characters. Through a
// symbolic link the target is the file the link names (ResolveReplacedFile):
// the temporary file goes beside that file and replaces it, the link stays. While its
// writer lives, the file carries a lock of the writer's; a run that crashed
// leaves it unlocked, and RemoveStaleTemporaryFiles takes it away.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removes the file unless it was renamed into place.
    ~TemporaryFile() { Remove(); }

    // Creates a new temporary file (mode 0600) to replace `target`, open for
    // reading and writing and locked; false with errno set when it cannot be
    // made (ELOOP: `target` is a loop of links).
    bool Create(const std::filesystem::path& target);
    // Gives the file what the file it replaces has: its permissions, owner
    // and group. A new file gets ReplacementMode and, made by root in another
    // user's folder, that user (NewEntryOwner). Where the process may not give
    // the file the old owner or group, renamed into place it would take the
    // file from its owner (or from the group sharing it): PutInPlace then
    // writes the bytes into the old file instead. False with errno set.
    bool TakeOverAttributes(bool privateFile = false);
    // Renames the file over its target and puts the rename on disk; the file
    // is no longer temporary. After TakeOverAttributes found that the old
    // file cannot keep its owner so, its bytes are replaced in place instead
    // (room for them is taken first, so a full disk leaves it whole) and the
    // temporary file goes.
    bool PutInPlace();
    // Gives the file the name `target` as well, only while no file has that
    // name (never replacing one, in one step), and puts it on disk; the
    // temporary name stays until Remove. False with errno set (EEXIST: the
    // name is taken).
    bool LinkAsNew(const std::filesystem::path& target);
    // Deletes the file (when still there) and gives up its lock.
    void Remove();

    int Fd() const { return fd_; }
    const std::filesystem::path& Path() const { return path_; }
    // The file it replaces: the target, or the file the target links to.
    const std::filesystem::path& Target() const { return target_; }

  private:
    void Close();
    bool WriteIntoTarget();

    int fd_ = -1;
    std::filesystem::path path_;
    std::filesystem::path target_;
    bool inPlace_ = false;
};

// The permissions for a file written in place of `target`: those of the file
// it replaces, else those open() gives a new file asked for 0666 (0600 when
// `privateFile`), which the process's umask reduces.
unsigned ReplacementMode(const std::filesystem::path& target, bool privateFile = false);

// Whether `name` is a temporary file name of the program.
bool IsTemporaryFileName(const std::string& name);

// Deletes the current user's temporary files in `folder` that no writer
// holds any more (left by a run that crashed); the files of runs still
// writing and those of other users stay. Returns how many were deleted.
size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder);
// RemoveStaleTemporaryFiles for the folders where writes of `file` leave
// theirs: the file's folder and, through a symbolic link, the folder of the
// file the link names.
size_t RemoveStaleTemporaryFilesOf(const std::filesystem::path& file);

}  // namespace platform
