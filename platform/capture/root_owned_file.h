#pragma once

#include <string>

namespace platform {

// Opens the file at the absolute `path` for reading, one folder at a time
// from the root and without following any link, and only when the file and
// every folder above it belong to root and nobody else may write to them (or,
// for a folder, it is sticky, which keeps root's entries root's):
// what the descriptor names then cannot be changed or swapped by anybody but
// root. -1 with *why set otherwise. The caller closes the descriptor.
int OpenRootOwnedFile(const std::string& path, std::string* why);

// The same test for a path as it stands: its real path when it passes, else
// empty with *why set.
std::string RootOwnedPath(const std::string& path, std::string* why);

}  // namespace platform
