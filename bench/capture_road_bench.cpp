// Frames per second through the capture road: a replayed capture read by the
// capture thread, dispatched with classification into one collecting sink.
// The capture is every shared capture file of Ethernet framing played back to
// back, repeated until a pass holds enough frames to time, written into one
// file so that the timed road is the program's own (one adapter, one source).
//
// Counters: delivered = share of the frames the sink received (0 while no
// decode library covers the medium); allocs = heap allocations per frame,
// setting the road up included (the frames themselves come from the pools).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "capture/packet_notification_sink.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "tools/vexa_dump/decode_setup.h"
#include "tools/vexa_dump/replay_road.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

constexpr size_t kMinFramesPerPass = 200000;

class CountingSink : public CPacketNotificationSink {
  public:
    void OnPacket(CPacket*) override { count_.fetch_add(1, std::memory_order_relaxed); }
    uint64_t Count() const { return count_.load(std::memory_order_relaxed); }

  private:
    std::atomic<uint64_t> count_{0};
};

void Append32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

struct RoadCapture {
    std::shared_ptr<const platform::ReplayFile> file;
    uint64_t readable = 0;  // frames long enough to be read (the rest count as lost)
    std::string problem;
};

// The Ethernet frames of every shared capture, back to back and repeated, as
// one pcap file.
RoadCapture WriteConcatenatedCapture() {
    RoadCapture capture;
    std::string frames;
    size_t count = 0;
    uint32_t second = 1700000000;
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_CAPTURES_DIR)) {
        std::string error;
        auto file = platform::ReplayFile::Load(entry.path().string(), &error);
        if (!file || file->Medium() != platform::kMediumEthernet) continue;
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            const platform::ReplayFile::Frame& frame = file->FrameAt(i);
            for (uint32_t v : {second++, 0u, frame.length, frame.length}) Append32(frames, v);
            frames.append(reinterpret_cast<const char*>(file->Bytes(frame)), frame.length);
            ++count;
        }
    }
    if (count == 0) {
        capture.problem = "no Ethernet capture in " VEXA_CAPTURES_DIR;
        return capture;
    }
    std::string bytes;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 262144u, 1u}) Append32(bytes, v);
    const size_t copies = (kMinFramesPerPass + count - 1) / count;
    for (size_t i = 0; i < copies; ++i) bytes += frames;
    const std::string path =
        (std::filesystem::temp_directory_path() / "vexa_capture_road_bench.pcap").string();
    std::ofstream(path, std::ios::binary) << bytes;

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

void BM_CaptureRoad(benchmark::State& state) {
    static const RoadCapture capture = WriteConcatenatedCapture();
    if (!capture.file) {
        state.SkipWithError(capture.problem.c_str());
        return;
    }
    DecodeSetup setup;
    CountingSink sink;
    if (!setup.Collect(sink)) {
        state.SkipWithError("no filter bit");
        return;
    }
    ReplayRoad road(setup);
    const uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        std::string error;
        auto adapter = platform::ReplayCaptureAdapter::Open(capture.file, 0, 0, &error);
        double seconds = 0;
        if (!adapter || !road.Run(std::move(adapter), sink, &seconds, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double frames = static_cast<double>(capture.readable) * state.iterations();
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["frames"] = static_cast<double>(capture.readable);
    state.counters["delivered"] = static_cast<double>(sink.Count()) / frames;
    state.counters["allocs"] =
        static_cast<double>(g_allocations.load() - allocationsBefore) / frames;
}

BENCHMARK(BM_CaptureRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Every heap allocation of the program is counted, so that the frames' share
// of them shows.
void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
