#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

// Every file the program leaves beside a file it writes is named after that
// file, then the marker (with what kind of file it is) and six random
// characters.
inline constexpr std::string_view kMarker = ".~vexa";
inline constexpr size_t kRandomChars = 6;
// The copy of a file's old bytes and the file of its new bytes that a write
// in place keeps beside the file until it is done.
inline constexpr std::string_view kOldBytesMarker = ".~vexa-old-";
inline constexpr std::string_view kNewBytesMarker = ".~vexa-new-";

// A file written in place of another is first written as a temporary file
// beside it, named "<target>.~vexa" and six random characters (the target's
// part cut short where the whole would be longer than the folder allows).
// Through a symbolic link the target is the file the link names
// (FindReplacedFile): the temporary file goes beside that file and replaces
// it, the link stays. Every step after Create happens in the folder found
// then, through its descriptor. While its writer lives, the file carries a
// lock of the writer's; a run that crashed leaves it unlocked, and
// RemoveStaleTemporaryFiles takes it away.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removes the file unless it was renamed into place.
    ~TemporaryFile() { Remove(); }

    // Creates a new temporary file (mode 0600) to replace `target`, open for
    // reading and writing and locked; false with errno set when it cannot be
    // made (FindReplacedFile tells why a link is not followed).
    bool Create(const std::filesystem::path& target);
    // Creates it as Create does, to replace `name` in the open `folder` (a
    // duplicate of which it holds): no path is looked up.
    bool CreateIn(int folder, const std::string& name);
    // Gives the file what the file it replaces has: its permission bits
    // (never a set-id or sticky bit), owner and group; a new file gets what
    // open() gives a new file asked for 0666 (0600 when `privateFile`), less
    // what the umask takes away. Only a regular file lends its attributes:
    // anything else at the name is refused (ENXIO; EISDIR for a folder).
    // The process's own file is replaced as it is; where the process may not
    // give it the old owner or group, the folder decides: in the user's own
    // folder the file becomes the user's, in another's folder the bytes go
    // into the old file instead (WritesInPlace). The same holds for a file
    // of root's in the user's own folder, a leftover of a run as root.
    // Another user's file is never taken from its owner nor cut from its hard
    // links: where a new file cannot keep both, the bytes go into the old
    // file, and a file the process may not write is refused (EACCES).
    // False with errno set.
    bool TakeOverAttributes(bool privateFile = false);
    // Gives the file what a new file gets, whatever holds the target's name:
    // for a file that takes only a name no file has (LinkAsNew). False with
    // errno set.
    bool TakeNewFileAttributes();
    // Renames the file over its target and puts the rename on disk; the file
    // is no longer temporary (false, with errno set, also when the rename is
    // made but cannot be put on disk). Refused (EINVAL) after
    // TakeOverAttributes found that the old file must stay the file it is:
    // PutTemporaryInPlace writes into it then.
    bool PutInPlace();
    // Whether TakeOverAttributes found that the target's bytes are to be
    // written into it rather than the file renamed over it.
    bool WritesInPlace() const { return inPlace_; }
    // Gives the file the name `target` as well, only while no file has that
    // name (never replacing one, in one step), and puts it on disk; the
    // folder of `target` is walked as FindReplacedFile walks it; the
    // temporary name stays until Remove. False with errno set (EEXIST: the
    // name is taken).
    bool LinkAsNew(const std::filesystem::path& target);
    // LinkAsNew for the name `name` in the folder the file was made in,
    // whatever that folder's path names by now.
    bool LinkAsNewBeside(const std::string& name);
    // Deletes the file (when still there) and gives up its lock.
    void Remove();

    int Fd() const { return file_.Get(); }
    // The folder the file was made in, and its name and its target's there.
    int Folder() const { return folder_.Get(); }
    const std::string& Name() const { return name_; }
    const std::string& TargetName() const { return targetName_; }
    const std::filesystem::path& Path() const { return path_; }
    // The file it replaces: the target, or the file the target links to.
    const std::filesystem::path& Target() const { return target_; }

  private:
    // Links the file as `name` in `folder` and puts the link on disk.
    bool LinkInto(int folder, const std::string& name);

    Descriptor file_;
    Descriptor folder_;
    std::string name_;        // of the temporary file in folder_; empty once gone
    std::string targetName_;  // of the file replaced, in folder_
    std::filesystem::path path_;
    std::filesystem::path target_;
    bool inPlace_ = false;
};

// `forName` followed by `suffix`, `forName` cut short (at a whole character)
// as far as the longest name that `folder`'s file system takes needs.
std::string MarkedName(int folder, const std::string& forName, std::string_view suffix);

// MarkedName of `forName` with `marker` and six random characters.
std::string RandomMarkedName(int folder, const std::string& forName, std::string_view marker);

// Creates a new file (0600, read and write, locked by this process) in
// `folder` named MarkedName of `forName` with `marker` and six random
// characters. False with errno set.
bool CreateMarkedFile(int folder, const std::string& forName, std::string_view marker,
                      Descriptor& file, std::string& name);

// Whether `name` is a temporary file name of the program.
bool IsTemporaryFileName(const std::string& name);

// Deletes the current user's temporary files in `folder` that no writer
// holds any more (left by a run that crashed); the files of runs still
// writing and those of other users stay, and so do the copies a write in
// place keeps (their record settles them). Returns how many temporary files
// were deleted.
size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder);
// RemoveStaleTemporaryFiles for the folders where writes of `file` leave
// theirs: the file's folder and, through a symbolic link, the folder of the
// file the link names.
size_t RemoveStaleTemporaryFilesOf(const std::filesystem::path& file);

}  // namespace platform
