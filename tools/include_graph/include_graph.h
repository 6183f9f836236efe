#pragma once

#include <filesystem>
#include <ostream>

// Draws the source tree at `root` from its includes and checks it against the
// libraries that root/CMakeLists.txt declares.
//
// Every vexa_library(NAME DIR folder DEPS ...) is one library over the files
// directly in its folder. An include of a file in another library's folder is
// an arrow between the two libraries; it must follow the declared DEPS (taken
// transitively), or it runs up the tree. The arrows are also summed over the
// top-level folders (capture, decode, stats ...), where an arrow on a cycle is
// a fault even when every single include is declared. A library that does not
// reach vexa_wx includes no wx header.
//
// Writes the arrows between top-level folders with the number of includes
// behind each, then one "FAULT" line per fault. Returns 0 without faults, 1
// with faults, 2 when root holds no CMakeLists.txt.
int DrawIncludeGraph(const std::filesystem::path& root, std::ostream& out);
