#include "tools/vexa_dump/capture_files.h"

#include <cstdio>

#include "capture/replay_road.h"
#include "platform/capture/replay_capture_adapter.h"

std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path) {
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    if (!file) {
        std::fprintf(stderr, "vexa-dump: cannot read %s\n", error.c_str());
        return nullptr;
    }
    if (!file->Damage().empty()) std::fprintf(stderr, "vexa-dump: %s\n", file->Damage().c_str());
    return file;
}

CaptureFilesByMedium LoadCaptureFilesByMedium(const std::vector<std::string>& paths,
                                              bool* allRead) {
    CaptureFilesByMedium byMedium;
    *allRead = true;
    for (const std::string& path : paths) {
        if (std::shared_ptr<const platform::ReplayFile> file = LoadCaptureFile(path)) {
            byMedium[file->Medium()].push_back(std::move(file));
        } else {
            *allRead = false;
        }
    }
    return byMedium;
}

void PrintRate(uint64_t packets, double seconds) {
    std::printf("packets %llu seconds %.6f pps %.0f\n", static_cast<unsigned long long>(packets),
                seconds, seconds > 0 ? static_cast<double>(packets) / seconds : 0.0);
}

bool ReplayFiles(ReplayRoad& road, const std::vector<std::string>& paths,
                 CPacketNotificationSink& sink, const WrapDevice& wrap,
                 const std::function<void(size_t frames)>& finished) {
    bool allReplayed = true;
    for (const std::string& path : paths) {
        std::shared_ptr<const platform::ReplayFile> file = LoadCaptureFile(path);
        if (!file) {
            allReplayed = false;
            continue;
        }
        std::string error;
        std::unique_ptr<platform::CaptureDeviceHandle> adapter =
            platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
        double seconds = 0;
        if (!adapter || !road.Run(wrap(std::move(adapter)), sink, &seconds, &error)) {
            std::fprintf(stderr, "vexa-dump: cannot replay %s: %s\n", path.c_str(), error.c_str());
            allReplayed = false;
        }
        finished(file->FrameCount());
    }
    return allReplayed;
}
