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

#include "bench/concatenated_capture.h"
#include "platform/capture/replay_capture_adapter.h"
#include "capture/counting_sink.h"
#include "shell/capture_engines.h"
#include "capture/replay_road.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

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
// GCC cannot tell that these replace the global operators the counting new
// above pairs with, and takes free() for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
