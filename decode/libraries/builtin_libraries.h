#pragma once

#include <span>

#include "decode/decode_library_records.h"

// The decode libraries linked into the program, in the order the manager
// loads them (CDecodeModuleManager::LoadDecoders). Each built-in library adds
// its row to the table in builtin_libraries.cpp; nothing registers itself.
std::span<const omDecodeLibEntry> BuiltinDecodeLibraries();
