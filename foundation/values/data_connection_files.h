#pragma once

#include <filesystem>

#include "foundation/values/data_connection.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/file_byte_stream.h"
#include "foundation/values/object_identifier.h"

// Stored files of directory trees. A null format means the default format
// identifier. Results are those of omDataResult.

// 0 read; 2 no open file; 5 bad data; 6 an empty file, one that holds no tree
// or one that cannot be positioned; 7 another format identifier or an unregistered type. The
// handle changes only when the read succeeded. `flags` are module flags.
int omReadDirFromFile(FileByteStream* file, omDir& handle, const omObjectIdentifier* format,
                      int flags);

// 0 written; 2 no open file, or the tree failed to encode (nothing is written
// then); 5 a write error; 6 a null handle.
int omWriteDirToFile(const omDir& handle, FileByteStream* file, const omObjectIdentifier* format,
                     int flags);

// Writes the tree into a new file beside the path (beside the file it links
// to, for a symbolic link) and renames it into place once it is complete and
// on disk, so the previous file stays whole whatever fails. 2 when no file
// can be made in the folder; otherwise the results of omWriteDirToFile, and
// 5 when the file could not be put in place. `systemError` (when given)
// receives the system's reason of a failure (0 when it has none: a tree
// that failed to encode).
int omWriteDirToPath(const omDir& handle, const std::filesystem::path& path,
                     const omObjectIdentifier* format, int* systemError = nullptr);

// 2 when the path is not a file that can be opened; otherwise the results of
// omReadDirFromFile.
int omReadDirFromPath(const std::filesystem::path& path, omDir& handle,
                      const omObjectIdentifier* format);
