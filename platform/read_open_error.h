#pragma once

#include <filesystem>

namespace platform {

// Why `path` cannot be opened for reading, as an errno value: 0 when it can,
// ENOENT when there is no file (or a link to none), EISDIR for a folder,
// else the system's reason (ELOOP, ENOTDIR, EACCES, ...). Never waits on a
// pipe or a device.
int ReadOpenError(const std::filesystem::path& path);

}  // namespace platform
