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
class IF_LinkProtocolFinder;
class ReplayRoad;

// Reads a capture file for replay. Every note about a file goes to stderr as
// "vexa-dump: PATH: ...", PATH as given. Null when the file cannot be read at
// all (*status becomes kExitFileProblem); a file damaged part way keeps the
// frames before the damage, which is noted (*status becomes kExitDamaged at
// least). With `linkProtocols`, a file whose medium no decode library handles
// is noted once; its frames still replay, undecoded.
std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path,
                                                            IF_LinkProtocolFinder* linkProtocols,
                                                            int* status);

// The files that could be read, grouped by medium: the timed modes play the
// files of one medium as one long capture, so the rate is that of the frames
// rather than of setting adapters up. *status as for LoadCaptureFile, over
// all the files.
using CaptureFilesByMedium =
    std::map<uint32_t, std::vector<std::shared_ptr<const platform::ReplayFile>>>;
CaptureFilesByMedium LoadCaptureFilesByMedium(const std::vector<std::string>& paths,
                                              IF_LinkProtocolFinder* linkProtocols, int* status);

// The closing line of the timed modes: "packets P seconds S pps R".
void PrintRate(uint64_t packets, double seconds);

// Replays the capture files one after the other through `road` into `sink`.
// `wrap` may wrap each file's device (to number or dump its frames);
// `finished` hears each file's frame count once it is done. Files are loaded
// and noted as by LoadCaptureFile; a file that cannot be replayed is noted
// too. Returns the exit status the files call for.
using WrapDevice = std::function<std::unique_ptr<platform::CaptureDeviceHandle>(
    std::unique_ptr<platform::CaptureDeviceHandle>)>;
int ReplayFiles(ReplayRoad& road, IF_LinkProtocolFinder& linkProtocols,
                const std::vector<std::string>& paths, CPacketNotificationSink& sink,
                const WrapDevice& wrap, const std::function<void(size_t frames)>& finished);
