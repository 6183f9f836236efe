#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/concatenated_capture.h"
#include "capture/replay_road.h"
#include "platform/capture/replay_capture_adapter.h"
#include "shell/capture_engines.h"

namespace bench {

// Replays `capture` through the capture road into `sink` once an iteration,
// timing reception to the end of capture; counts the packets `delivered` to
// the sink and the heap allocations, both per frame.
template <typename Sink>
inline void RunRoad(benchmark::State& state, const RoadCapture& capture, Sink& sink,
                    CaptureEngines& engines, uint64_t (*delivered)(const Sink&)) {
    if (!capture.file) {
        state.SkipWithError(capture.problem.c_str());
        return;
    }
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
    state.counters["delivered"] = static_cast<double>(delivered(sink)) / frames;
    state.counters["allocs"] = static_cast<double>(AllocationCount() - allocationsBefore) / frames;
}

}  // namespace bench
