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

#include "bench/allocation_counter.h"
#include "bench/concatenated_capture.h"
#include "platform/capture/replay_capture_adapter.h"
#include "capture/counting_sink.h"
#include "shell/capture_engines.h"
#include "capture/replay_road.h"

namespace {

constexpr size_t kMinFramesPerPass = 200000;

void BM_CaptureRoad(benchmark::State& state) {
    static const bench::RoadCapture capture = bench::WriteConcatenatedCapture(kMinFramesPerPass);
    if (!capture.file) {
        state.SkipWithError(capture.problem.c_str());
        return;
    }
    CaptureEngines engines;
    CountingSink sink;
    if (!engines.Collect(sink)) {
        state.SkipWithError("no filter bit");
        return;
    }
    ReplayRoad road = engines.Road();
    const uint64_t allocationsBefore = AllocationCount();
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
        static_cast<double>(AllocationCount() - allocationsBefore) / frames;
}

BENCHMARK(BM_CaptureRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
