// The statistics of a whole traffic mix: the shared captures (Ethernet
// frames, back to back) run through the capture road and are counted into an
// address, a pair and a connection statistics at once, as three statistics
// windows would count them. Arg 0: the link-layer (L2) modules, 1: the
// network-layer (L3) ones.
//
// Road: frames per second through the road while the three collectors count
// (the capture repeated until a pass holds 200,000 frames). Counters as in the
// capture-road benchmark.
//
// Memory: one pass of the mix, each frame once (second arg 1), or repeated
// to 500,000 frames (the same entries with higher counts). What the three
// collectors hold afterwards is measured as what deleting them gives back:
// heap bytes in use (malloc's own count, so operator new, malloc and aligned
// blocks alike) and resident bytes (the record stores take large segments
// straight from the kernel, which the heap does not see). Also the views'
// side: one data source per collector, sorted by name, as an open window
// holds it.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/concatenated_capture.h"
#include "bench/road_run.h"
#include "capture/packet_notification_sink.h"
#include "capture/replay_road.h"
#include "foundation/values/hash_array.h"
#include "platform/capture/replay_capture_adapter.h"
#include "shell/capture_engines.h"
#include "stats/stat_collector_base.h"
#include "stats/stat_data_src.h"
#include "stats/stat_sink.h"
#include "stats/stat_type_entry.h"

namespace {

constexpr size_t kMinFramesPerPass = 200000;

const std::array<const char*, 3> kModules[] = {
    {"L2AddrStat", "L2toL2Stat", "L2betwL2Stat"},
    {"L3AddrStat", "L3toL3Stat", "L3betwL3Stat"},
};

// Hands every packet to the three statistics sinks, as the hub hands it to
// three windows' sinks.
class ThreeStatistics : public CPacketNotificationSink {
  public:
    explicit ThreeStatistics(const std::array<const char*, 3>& modules) {
        for (size_t i = 0; i < 3; ++i) {
            collectors[i].reset(CreateStatCollector(modules[i]));
            sinks[i].SetCollector(collectors[i].get());
        }
    }
    ~ThreeStatistics() override {
        for (CStatSink& sink : sinks) sink.SetCollector(nullptr);
    }

    void OnPacket(CPacket* packet) override {
        ++delivered;
        for (CStatSink& sink : sinks) sink.OnPacket(packet);
    }

    uint64_t Entries() const {
        uint64_t n = 0;
        for (const auto& c : collectors) n += c ? c->EntryArray().GetCount() : 0;
        return n;
    }

    uint64_t StoreBytes() const {
        uint64_t n = 0;
        for (const auto& c : collectors) n += c ? c->EntryArray().Store().AllocatedBytes() : 0;
        return n;
    }

    std::array<CStatSink, 3> sinks;
    std::array<std::unique_ptr<CStatCollectorBase>, 3> collectors;
    uint64_t delivered = 0;
};

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void BM_RoadIntoThreeModules(benchmark::State& state) {
    static const bench::RoadCapture capture = bench::WriteConcatenatedCapture(kMinFramesPerPass);
    CaptureEngines engines;
    ThreeStatistics sink(kModules[state.range(0)]);
    bench::RunRoad<ThreeStatistics>(state, capture, sink, engines,
                                    [](const ThreeStatistics& s) { return s.delivered; });
    state.counters["frames"] = static_cast<double>(capture.readable);
    state.counters["entries"] = static_cast<double>(sink.Entries());
}
BENCHMARK(BM_RoadIntoThreeModules)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_MixMemory(benchmark::State& state) {
    static const bench::RoadCapture once = bench::WriteConcatenatedCapture(1);
    static const bench::RoadCapture repeated = bench::WriteConcatenatedCapture(500000);
    const bench::RoadCapture& capture = state.range(1) == 1 ? once : repeated;
    if (!capture.file) {
        state.SkipWithError(capture.problem.c_str());
        return;
    }
    for (auto _ : state) {
        CaptureEngines engines;
        ReplayRoad road = engines.Road();
        auto sink = std::make_unique<ThreeStatistics>(kModules[state.range(0)]);
        if (!engines.Collect(*sink)) {
            state.SkipWithError("no filter bit");
            return;
        }
        std::string error;
        auto adapter = platform::ReplayCaptureAdapter::Open(capture.file, 0, 0, &error);
        double seconds = 0;
        if (!adapter || !road.Run(std::move(adapter), *sink, &seconds, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto& c : sink->collectors) {
            c->CountWaitingFrames();
            c->Tick();
        }
        const uint64_t entries = sink->Entries();
        state.counters["store_allocated_bytes"] = static_cast<double>(sink->StoreBytes());
        const uint64_t allocationsBefore = AllocationCount();
        size_t heap = HeapInUse();
        size_t resident = ResidentBytes();
        // The views: a data source per collector, sorted by its first column's name.
        {
            std::array<std::unique_ptr<CStatDataSrc>, 3> sources;
            for (size_t i = 0; i < 3; ++i) {
                sources[i].reset(CreateStatDataSource(*sink->collectors[i]));
                StatColumnSetting setting;
                setting.columnId = 0;
                sources[i]->SetColumn(0, setting);
                sources[i]->SetColumnCount(1);
                sources[i]->SortNow(0, CStatDataSrc::kSortAscending);
            }
            state.counters["views_heap_bytes"] = static_cast<double>(HeapInUse() - heap);
            state.counters["views_allocs"] =
                static_cast<double>(AllocationCount() - allocationsBefore);
        }
        heap = HeapInUse();
        resident = ResidentBytes();
        for (auto& c : sink->collectors) c->SetOwner(nullptr);
        for (CStatSink& s : sink->sinks) s.SetCollector(nullptr);
        for (auto& c : sink->collectors) c.reset();
        const size_t heapFreed = heap > HeapInUse() ? heap - HeapInUse() : 0;
        const size_t residentFreed = resident > ResidentBytes() ? resident - ResidentBytes() : 0;
        state.counters["frames"] = static_cast<double>(capture.readable);
        state.counters["entries"] = static_cast<double>(entries);
        state.counters["collectors_heap_bytes"] = static_cast<double>(heapFreed);
        state.counters["collectors_resident_bytes"] = static_cast<double>(residentFreed);
        state.counters["bytes_per_frame"] =
            static_cast<double>(std::max(heapFreed, residentFreed)) / capture.readable;
    }
}
BENCHMARK(BM_MixMemory)
    ->ArgsProduct({{0, 1}, {1, 500000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
