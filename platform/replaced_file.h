#pragma once

#include <filesystem>

namespace platform {

// The file that a write replacing `path` replaces: `path` itself, or when it
// is a symbolic link, the file at the end of its chain of links (a relative
// link read against the folder of the link), so that the write reaches the
// file the link names and the link stays. A dangling link names the file the
// write creates. False with errno ELOOP when the chain runs on for more links
// than the system follows (a loop), or with the system's reason a link could
// not be read.
bool ResolveReplacedFile(const std::filesystem::path& path, std::filesystem::path& file);

}  // namespace platform
