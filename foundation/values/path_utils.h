#pragma once

#include <string>
#include <string_view>

// File path helpers for this platform's paths, in which "/" is the only
// separator. The root "/" stays a folder of its own: its directory part is "/"
// and a trailing slash is never stripped from it.

// The path up to its last "/", without it ("/" for a file in the root
// folder); empty when there is none.
std::string GetDirectoryPart(std::string_view path);
// Removes one trailing "/" (never the root's).
std::string StripTrailingSlash(std::string_view path);

// The folder of the running program, without a trailing "/"; empty when the
// program's path is not available (never another folder in its place).
std::string GetModuleDirectory();

// Creates the folder and any missing parents (platform::MakeFolders: a link
// to a missing folder makes the folder it names; as root, what is made in a
// user's folder is the user's); an existing folder counts as success. False,
// with errno telling why (ENOTDIR for a file in the way), for an empty path or
// when a folder cannot be made.
bool CreateDirectoryPath(std::string_view path);
