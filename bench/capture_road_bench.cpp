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
#include "bench/road_run.h"
#include "capture/counting_sink.h"
#include "capture/replay_road.h"
#include "platform/capture/replay_capture_adapter.h"
#include "shell/capture_engines.h"

namespace {

constexpr size_t kMinFramesPerPass = 200000;

void BM_CaptureRoad(benchmark::State& state) {
    static const bench::RoadCapture capture = bench::WriteConcatenatedCapture(kMinFramesPerPass);
    CaptureEngines engines;
    CountingSink sink;
    bench::RunRoad<CountingSink>(state, capture, sink, engines,
                                 [](const CountingSink& s) { return s.Count(); });
    state.counters["frames"] = static_cast<double>(capture.readable);
}

BENCHMARK(BM_CaptureRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
