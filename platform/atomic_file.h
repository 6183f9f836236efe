#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Replaces `path` with `content` as a whole: the bytes go to a temporary file in
// the same folder (created when missing), are flushed to disk and renamed over
// the old file, so a reader sees either the old or the new file, never a mix.
// Through a symbolic link the file it names is replaced and the link stays;
// only a regular file is replaced (FindReplacedFile). A replaced file keeps
// its permission bits (never a set-id or sticky bit), owner and group, and
// another user's file its links (where a new file cannot keep these, the old
// file's bytes are replaced in place, or the save is refused:
// TemporaryFile::TakeOverAttributes); a new one is owner-only (0600) when
// `privateFile` is set, else 0666, each less what the umask takes away.
// Missing folders are made (MakeFolders), for the user alone when
// `privateFile` is set. False when any step fails, with
// errno set; the old file is then left as it was.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         bool privateFile = false);

// As WriteFileAtomically, for a file that must not exist yet: the whole
// content takes the name only while no file has it, so an existing file (or
// link) is never replaced. False with errno set (EEXIST: the name is taken).
bool WriteNewFileAtomically(const std::filesystem::path& path, std::string_view content,
                            bool privateFile = false);

}  // namespace platform
