#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "foundation/values/file_byte_stream.h"
#include "platform/in_place_write.h"
#include "platform/temporary_file.h"

// A file written in place of another: the bytes go to a temporary file in the
// target's folder, and only Commit renames it over the target (or LinkAsNew
// gives it a name no file has yet in that folder). Until then, and
// whenever a step fails, the old file stays as it was; an abandoned temporary
// file is removed (one left by a crash is found by
// platform::RemoveStaleTemporaryFiles). A replaced file keeps its permissions,
// owner and group (platform::TemporaryFile::TakeOverAttributes), a new one
// gets 0666 less what the umask takes away. Through a symbolic link
// the file the link names is replaced and the link stays.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { Abandon(); }

    // Creates the temporary file; false, with LastErrno telling why, when it
    // cannot be made.
    bool Open(const std::filesystem::path& target);
    // Open for the name `name` in the open `folder`: no path is looked up.
    bool OpenIn(int folder, const std::string& name);
    // The temporary file, open for writing.
    FileByteStream& Stream() { return stream_; }
    // Puts the written bytes on disk and renames them over the target (or,
    // for another's file in a folder not the user's, writes them into it:
    // platform::PutTemporaryInPlace); false, with LastErrno telling
    // why, when a step failed.
    bool Commit();
    // Told, when Commit writes into the old file, of a copy of its old bytes
    // before they change (for readers of the file to read on from).
    void OnOldBytesKept(platform::OldBytesKept kept) { oldBytesKept_ = std::move(kept); }
    // Puts the written bytes on disk (the first time) and gives them the name
    // `name` too, in the folder the temporary file was made in (held since
    // Open, whatever its path names by now), only while no file has it:
    // nothing is ever replaced. The file is a new file, with a new file's
    // permissions, whatever holds the name it was opened for. The temporary
    // name goes with Abandon. False with LastErrno telling why (EEXIST: the
    // name is taken and the bytes stay for another name).
    bool LinkAsNew(const std::string& name);
    // Removes the temporary file; the target is untouched.
    void Abandon();

    // The file replaced: the target opened, or the file it links to.
    const std::filesystem::path& Target() const { return target_; }
    // Why the last step failed: a step of its own, else the stream's write.
    int LastErrno() const { return lastErrno_ != 0 ? lastErrno_ : stream_.LastErrno(); }

  private:
    // Opens the stream on the temporary file just made.
    bool OpenStream();
    // Puts the bytes on disk, closes the stream and gives the file the
    // target's permissions, or a new file's when `asNewFile` (once).
    bool Seal(bool asNewFile);

    std::filesystem::path target_;
    int lastErrno_ = 0;
    bool sealed_ = false;  // the bytes are on disk and the stream closed
    platform::TemporaryFile temp_;
    FileByteStream stream_;
    platform::OldBytesKept oldBytesKept_;
};
