#pragma once

// The Ethernet frames of every shared capture played back to back, repeated
// until a pass holds at least a given number of frames, as one replay file:
// what the benchmarks of the capture road and its sinks feed.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_file.h"

namespace bench {

inline void Append32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}

struct RoadCapture {
    std::shared_ptr<const platform::ReplayFile> file;
    uint64_t readable = 0;  // frames long enough to be read (the rest count as lost)
    std::string problem;
};

// Writes the mix to `path` as a pcap file: the Ethernet frames of every shared
// capture (in name order), repeated until at least `minFrames` are written.
// The number of frames written; 0 (nothing written) when there is no Ethernet
// capture.
inline size_t WriteMixFile(const std::string& path, size_t minFrames) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_CAPTURES_DIR)) {
        paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::string frames;
    size_t count = 0;
    uint32_t second = 1700000000;
    for (const auto& capturePath : paths) {
        std::string error;
        auto file = platform::ReplayFile::Load(capturePath.string(), &error);
        if (!file || file->Medium() != platform::kMediumEthernet) continue;
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            const platform::ReplayFile::Frame& frame = file->FrameAt(i);
            for (uint32_t v : {second++, 0u, frame.length, frame.length}) Append32(frames, v);
            frames.append(reinterpret_cast<const char*>(file->Bytes(frame)), frame.length);
            ++count;
        }
    }
    if (count == 0) return 0;
    std::string bytes;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 262144u, 1u}) Append32(bytes, v);
    const size_t copies = (minFrames + count - 1) / count;
    for (size_t i = 0; i < copies; ++i) bytes += frames;
    std::ofstream(path, std::ios::binary) << bytes;
    return copies * count;
}

// A file of its own in the temporary folder, named after the process.
inline std::string TemporaryCapturePath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("vexa_" + name + "_" + std::to_string(getpid()) + ".pcap"))
        .string();
}

inline RoadCapture WriteConcatenatedCapture(size_t minFrames) {
    RoadCapture capture;
    const std::string path = TemporaryCapturePath("capture_road_bench");
    if (WriteMixFile(path, minFrames) == 0) {
        capture.problem = "no Ethernet capture in " VEXA_CAPTURES_DIR;
        return capture;
    }
    std::string error;
    capture.file = platform::ReplayFile::Load(path, &error);
    std::filesystem::remove(path);
    if (!capture.file) {
        capture.problem = error;
        return capture;
    }
    for (size_t i = 0; i < capture.file->FrameCount(); ++i) {
        if (capture.file->FrameAt(i).length >= platform::kLinkHeaderBytes) ++capture.readable;
    }
    return capture;
}

}  // namespace bench
