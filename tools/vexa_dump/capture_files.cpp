#include "tools/vexa_dump/capture_files.h"

#include <cstdio>

#include "capture/device_info.h"
#include "capture/packet_source_base.h"
#include "capture/replay_road.h"
#include "platform/capture/replay_capture_adapter.h"
#include "tools/vexa_dump/options.h"

namespace {

void Note(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "vexa-dump: %s: %s\n", path.c_str(), text.c_str());
}

}  // namespace

std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path,
                                                            IF_LinkProtocolFinder* linkProtocols,
                                                            int* status) {
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    if (!file) {
        // The reader's text starts with the path; the note names it once.
        const std::string prefix = path + ": ";
        Note(path, "cannot read: " + (error.starts_with(prefix) ? error.substr(prefix.size()) : error));
        *status = WorseExitStatus(*status, kExitFileProblem);
        return nullptr;
    }
    if (!file->DamageReason().empty()) {
        Note(path, "damaged after " + std::to_string(file->FrameCount()) +
                       " frames: " + file->DamageReason());
        *status = WorseExitStatus(*status, kExitDamaged);
    }
    if (linkProtocols && !linkProtocols->FindLinkProtocol(MediumName(file->Medium()))) {
        Note(path, "link type " + file->LinkTypeName() +
                       " is not supported: no decode library decodes its frames");
    }
    return file;
}

CaptureFilesByMedium LoadCaptureFilesByMedium(const std::vector<std::string>& paths,
                                              IF_LinkProtocolFinder* linkProtocols, int* status) {
    CaptureFilesByMedium byMedium;
    for (const std::string& path : paths) {
        if (std::shared_ptr<const platform::ReplayFile> file =
                LoadCaptureFile(path, linkProtocols, status)) {
            byMedium[file->Medium()].push_back(std::move(file));
        }
    }
    return byMedium;
}

void PrintRate(uint64_t packets, double seconds) {
    std::printf("packets %llu seconds %.6f pps %.0f\n", static_cast<unsigned long long>(packets),
                seconds, seconds > 0 ? static_cast<double>(packets) / seconds : 0.0);
}

int ReplayFiles(ReplayRoad& road, IF_LinkProtocolFinder& linkProtocols,
                const std::vector<std::string>& paths, CPacketNotificationSink& sink,
                const WrapDevice& wrap, const std::function<void(size_t frames)>& finished) {
    int status = kExitOk;
    for (const std::string& path : paths) {
        std::shared_ptr<const platform::ReplayFile> file =
            LoadCaptureFile(path, &linkProtocols, &status);
        if (!file) continue;
        std::string error;
        std::unique_ptr<platform::CaptureDeviceHandle> adapter =
            platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
        double seconds = 0;
        if (!adapter || !road.Run(wrap(std::move(adapter)), sink, &seconds, &error)) {
            Note(path, "cannot replay: " + error);
            status = WorseExitStatus(status, kExitFileProblem);
        }
        finished(file->FrameCount());
    }
    return status;
}
