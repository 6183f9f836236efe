#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/in_place_write.h"

// What the user is told of a save into `file` that was cut short and whose
// old bytes went back into it.
std::string OldBytesPutBackText(const std::filesystem::path& file);

// What the user is told of the copies of old bytes that saves into `file`
// cut short left and that were not put back: where each is, and why it
// stays.
std::string KeptOldBytesText(const std::filesystem::path& file,
                             const std::vector<platform::KeptOldBytes>& kept);
