#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What the user is told of the copies of old bytes that saves into `file`
// cut short left beside it and that were not put back (the file was written
// again since, or the save was another user's): where those bytes are.
std::string KeptOldBytesText(const std::filesystem::path& file,
                             const std::vector<std::filesystem::path>& kept);
