#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/replay_file.h"

// Reads a capture file for replay. Null when it cannot be read at all (the
// reason goes to stderr); a file damaged part way keeps the frames before the
// damage, which is noted on stderr.
std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path);

// The files that could be read, grouped by medium: the timed modes play the
// files of one medium as one long capture, so the rate is that of the frames
// rather than of setting adapters up. *allRead is false when a file could not
// be read.
using CaptureFilesByMedium =
    std::map<uint32_t, std::vector<std::shared_ptr<const platform::ReplayFile>>>;
CaptureFilesByMedium LoadCaptureFilesByMedium(const std::vector<std::string>& paths, bool* allRead);

// The closing line of the timed modes: "packets P seconds S pps R".
void PrintRate(uint64_t packets, double seconds);
