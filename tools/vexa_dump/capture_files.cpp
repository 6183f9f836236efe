#include "tools/vexa_dump/capture_files.h"

#include <cstdio>
#include <fstream>

#include "capture/device_info.h"
#include "capture/packet_source_base.h"
#include "capture/replay_road.h"
#include "packetlist/packet_list_file.h"
#include "packetlist/packet_list_file_reader.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/packet_record_header.h"
#include "tools/vexa_dump/options.h"
#include "tools/vexa_dump/packet_list_replay.h"

namespace {

void Note(const std::string& path, const std::string& text) {
    std::fprintf(stderr, "vexa-dump: %s: %s\n", path.c_str(), text.c_str());
}

}  // namespace

std::shared_ptr<const platform::ReplayFile> LoadCaptureFile(const std::string& path,
                                                            IF_LinkProtocolFinder* linkProtocols,
                                                            int* status, bool noteShortFrames) {
    std::string error;
    std::shared_ptr<const platform::ReplayFile> file = platform::ReplayFile::Load(path, &error);
    if (!file) {
        // The reader's text starts with the path; the note names it once.
        const std::string prefix = path + ": ";
        Note(path,
             "cannot read: " + (error.starts_with(prefix) ? error.substr(prefix.size()) : error));
        *status = WorseExitStatus(*status, kExitFileProblem);
        return nullptr;
    }
    if (!file->DamageReason().empty()) {
        Note(path, "damaged after " + std::to_string(file->FrameCount()) +
                       " frames: " + file->DamageReason());
        *status = WorseExitStatus(*status, kExitDamaged);
    }
    size_t runts = 0;
    for (size_t i = 0; noteShortFrames && i < file->FrameCount(); ++i) {
        runts += file->FrameAt(i).length < platform::kLinkHeaderBytes;
    }
    if (runts != 0) {
        Note(path, std::to_string(runts) + " of " + std::to_string(file->FrameCount()) +
                       " frames are shorter than a link header (" +
                       std::to_string(platform::kLinkHeaderBytes) + " bytes) and were left out");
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

platform::CaptureResult ObservingHandle::Read(std::span<uint8_t> buffer, int timeoutMs) {
    observer_.RecordDispatched();
    const platform::CaptureResult result = inner_->Read(buffer, timeoutMs);
    if (result.Ok() && result.bytes >= kPacketRecordHeaderBytes && result.bytes <= buffer.size()) {
        observer_.RecordRead(buffer.first(result.bytes));
    }
    return result;
}

bool IsPacketListPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[kLegacyHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const std::span<const uint8_t> read(head, static_cast<size_t>(in.gcount()));
    return IsPacketListFile(read) || IsLegacyPacketFile(read);
}

int ReplayFiles(ReplayRoad& road, IF_LinkProtocolFinder& linkProtocols,
                const std::vector<std::string>& paths, CPacketNotificationSink& sink,
                RecordObserver& observer, const std::function<void(uint64_t frames)>& finished,
                bool noteShortFrames) {
    int status = kExitOk;
    PacketListReplay packetLists(linkProtocols);
    for (const std::string& path : paths) {
        if (IsPacketListPath(path)) {
            uint64_t frames = 0;
            status = WorseExitStatus(status, packetLists.Replay(path, sink, observer, &frames));
            finished(frames);
            continue;
        }
        std::shared_ptr<const platform::ReplayFile> file =
            LoadCaptureFile(path, &linkProtocols, &status, noteShortFrames);
        if (!file) continue;
        std::string error;
        std::unique_ptr<platform::CaptureDeviceHandle> adapter =
            platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
        double seconds = 0;
        if (!adapter || !road.Run(std::make_unique<ObservingHandle>(std::move(adapter), observer),
                                  sink, &seconds, &error)) {
            Note(path, "cannot replay: " + error);
            status = WorseExitStatus(status, kExitFileProblem);
        }
        observer.RecordDispatched();
        finished(file->FrameCount());
    }
    return status;
}

std::vector<std::string> SplitPacketListPaths(const std::vector<std::string>& paths,
                                              std::vector<std::string>* packetLists) {
    std::vector<std::string> captures;
    for (const std::string& path : paths) {
        (IsPacketListPath(path) ? *packetLists : captures).push_back(path);
    }
    return captures;
}

int ReplayPacketListsTimed(IF_LinkProtocolFinder& linkProtocols,
                           const std::vector<std::string>& paths, int repeat,
                           CPacketNotificationSink& sink, RecordObserver& observer,
                           std::atomic<uint64_t>& packets) {
    int status = kExitOk;
    PacketListReplay replay(linkProtocols);
    for (const std::string& path : paths) {
        for (int pass = 0; pass < repeat; ++pass) {
            uint64_t frames = 0;
            const uint64_t before = replay.Records();
            status =
                WorseExitStatus(status, replay.Replay(path, sink, observer, &frames, pass == 0));
            packets.fetch_add(replay.Records() - before, std::memory_order_relaxed);
        }
    }
    return status;
}
