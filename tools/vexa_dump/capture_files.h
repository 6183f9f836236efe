#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/capture/replay_file.h"

// Reads a capture file for replay. Null when it cannot be read at all (the
// reason goes to stderr); a file damaged part way keeps the frames before the
// damage, which is noted on stderr.
std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path);
