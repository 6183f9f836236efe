#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_device_handle.h"
#include "platform/capture/replay_file.h"

class CPacketNotificationSink;
class ReplayRoad;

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

// Replays the capture files one after the other through `road` into `sink`.
// `wrap` may wrap each file's device (to number or dump its frames);
// `finished` hears each file's frame count once it is done. A file that
// cannot be read or replayed is reported on stderr and makes the result false.
using WrapDevice = std::function<std::unique_ptr<platform::CaptureDeviceHandle>(
    std::unique_ptr<platform::CaptureDeviceHandle>)>;
bool ReplayFiles(ReplayRoad& road, const std::vector<std::string>& paths,
                 CPacketNotificationSink& sink, const WrapDevice& wrap,
                 const std::function<void(size_t frames)>& finished);
