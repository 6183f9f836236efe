#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class RegistryStore;
}

// The program's recent-file list: its length, and where it is kept, the
// values "File1" to "File4" of the subkey "Recent File List" below the
// registry base.
inline constexpr size_t kRecentFileCount = 4;
inline constexpr std::string_view kRecentFileValuePrefix = "File";

// The newest first. Values that are missing, empty or not texts are skipped;
// the list is never longer than `count`.
std::vector<std::string> LoadRecentFiles(platform::RegistryStore& store, std::string_view basePath,
                                         size_t count = kRecentFileCount);
// Writes "File1" onwards and deletes the values past the list's end up to
// `count`. False when the subkey cannot be opened or a value not written.
bool SaveRecentFiles(platform::RegistryStore& store, std::string_view basePath,
                     const std::vector<std::string>& files, size_t count = kRecentFileCount);
