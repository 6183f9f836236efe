#include "tools/vexa_dump/bench_mode.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/counting_sink.h"
#include "capture/file_buffer_allocator.h"
#include "capture/file_buffered_sink.h"
#include "capture/replay_road.h"
#include "capture/ring_buffered_sink.h"
#include "decode/packet.h"
#include "platform/capture/chained_replay_handle.h"
#include "shell/capture_engines.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/tool_name.h"

namespace {

// What a live packet list's document sees of its ring-buffered sink.
struct RingDocument {
    uint64_t kept = 0;
    uint64_t evicted = 0;
    static void OnPacket(void* owner, CPacket*) { ++static_cast<RingDocument*>(owner)->kept; }
    static void OnDrop(void* owner, void*, CPacketDecodeInfo*) {
        ++static_cast<RingDocument*>(owner)->evicted;
    }
};

// Fills a file-buffered sink the way the loader of a packet-list file does:
// every packet's record copied into a block of its own, with its decode
// record, timestamp and lost count. (The file-buffered sink itself takes no
// captured packets.)
class FileBufferLoadingSink final : public CPacketNotificationSink {
  public:
    explicit FileBufferLoadingSink(CFileBufferedSink& sink) : allocator_(sink.CreateAllocator(0)) {}

    void OnPacket(CPacket* packet) override {
        uint8_t* copy = allocator_ ? allocator_->Allocate(packet->RecordLength()) : nullptr;
        if (!copy) {
            ++refused_;
            return;
        }
        std::memcpy(copy, packet->Record(), packet->RecordLength());
        if (packet->decodeInfo) packet->decodeInfo->AddRef();
        allocator_->SetDecodeInfo(packet->decodeInfo);
        allocator_->SetTimestampAndLost(packet->Timestamp(), packet->lostCount);
        ++stored_;
    }
    uint64_t Stored() const { return stored_; }
    uint64_t Refused() const { return refused_; }

  private:
    std::unique_ptr<CBufferAllocator> allocator_;
    uint64_t stored_ = 0;
    uint64_t refused_ = 0;
};

}  // namespace

int RunBench(const DumpOptions& options) {
    CaptureEngines engines(kToolName);
    int status = kExitOk;
    std::vector<std::string> packetLists;
    const std::vector<std::string> captures = SplitPacketListPaths(options.files, &packetLists);
    CaptureFilesByMedium byMedium =
        LoadCaptureFilesByMedium(captures, &engines.LinkProtocols(), &status);
    ReplayRoad road = engines.Road();  // its sources outlive the records the sinks keep
    CountingSink counting;
    RingDocument document;  // outlives the ring's last drops
    CRingBufferedSink ring;
    CFileBufferedSink fileSink;
    FileBufferLoadingSink loader(fileSink);
    CPacketNotificationSink* sink = &counting;
    if (options.sink == BenchSink::kRing) {
        if (!ring.CreateBuffer(options.ringBytes)) {
            std::fprintf(stderr, "vexa-dump: cannot make a ring buffer of %u bytes\n",
                         options.ringBytes);
            return kExitFileProblem;
        }
        ring.SetOwner(&document);
        ring.SetPacketCallback(&RingDocument::OnPacket);
        ring.SetDropCallback(&RingDocument::OnDrop);
        sink = &ring;
    } else if (options.sink == BenchSink::kFile) {
        sink = &loader;
    }
    if (!engines.Collect(*sink)) return kExitFileProblem;
    std::atomic<uint64_t> packets{0};  // records read and dispatched
    double seconds = 0;
    for (auto& [medium, files] : byMedium) {
        std::string error;
        std::unique_ptr<platform::ChainedReplayHandle> chain =
            platform::ChainedReplayHandle::Open(std::move(files), options.repeat, packets, &error);
        double passSeconds = 0;
        if (!chain || !road.Run(std::move(chain), *sink, &passSeconds, &error)) {
            std::fprintf(stderr, "vexa-dump: cannot replay: %s\n", error.c_str());
            status = kExitFileProblem;
            continue;
        }
        seconds += passSeconds;
    }
    if (!packetLists.empty()) {
        // Opening packet-list files: reading, making and classifying the
        // packets, and the sink.
        RecordObserver noObserver;
        const auto start = std::chrono::steady_clock::now();
        status = WorseExitStatus(
            status, ReplayPacketListsTimed(engines.LinkProtocols(), packetLists, options.repeat,
                                           *sink, noObserver, packets));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    switch (options.sink) {
        case BenchSink::kCounting:
            std::printf("delivered %llu\n", static_cast<unsigned long long>(counting.Count()));
            break;
        case BenchSink::kRing:
            std::printf("delivered %llu\n",
                        static_cast<unsigned long long>(document.kept + ring.RefusedRecords()));
            std::printf("ring bytes %u kept %llu evicted %llu refused %llu\n",
                        ring.Ring().Capacity(), static_cast<unsigned long long>(document.kept),
                        static_cast<unsigned long long>(document.evicted),
                        static_cast<unsigned long long>(ring.RefusedRecords()));
            break;
        case BenchSink::kFile:
            std::printf("delivered %llu\n",
                        static_cast<unsigned long long>(loader.Stored() + loader.Refused()));
            std::printf("stored %llu refused %llu\n",
                        static_cast<unsigned long long>(loader.Stored()),
                        static_cast<unsigned long long>(loader.Refused()));
            break;
    }
    PrintRate(packets.load(), seconds);
    ring.SetOwner(nullptr);
    return status;
}
