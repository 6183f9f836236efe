// Frames per second into a packet source over the two roads of the capture
// manager: the direct back end (the program replays the file itself) and the
// served road (the capture starter Wirekeep replays it into its shared ring,
// the program's starter adapter copies each record out of the ring). Both
// dispatch with classification into one collecting sink; the time runs from
// the start of reception to the end of capture, the starter's start-up left
// out. The file holds frames of one size, the smallest Ethernet frames being
// the ones that test the rate.
//
// Counters: delivered = share of the frames the sink received.
#include <benchmark/benchmark.h>
#include <spawn.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture/capture_manager.h"
#include "capture/counting_sink.h"
#include "shell/capture_engines.h"

namespace {

constexpr uint32_t kFrames = 1'000'000;

void Append32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// Broadcast frames of a local experimental EtherType, numbered.
std::string WriteFile(uint32_t frameBytes) {
    const std::string path = "/tmp/vexa_starter_bench_" + std::to_string(frameBytes) + ".pcap";
    std::ofstream out(path, std::ios::binary);
    std::string header;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) Append32(header, v);
    out << header;
    std::string frame(frameBytes, '\0');
    frame.replace(0, 6, 6, '\xFF');
    frame[6] = 0x02;
    frame[12] = '\x88';
    frame[13] = '\xB5';
    std::string record;
    for (uint32_t i = 0; i < kFrames; ++i) {
        record.clear();
        for (uint32_t v : {1700000000u + i / 1000000, i % 1000000, frameBytes, frameBytes}) {
            Append32(record, v);
        }
        frame.replace(14, 4, reinterpret_cast<const char*>(&i), 4);
        out << record << frame;
    }
    return path;
}

StarterLauncher ReplayingLauncher(const std::string& starter, const std::string& replay) {
    return [starter, replay](const std::vector<std::string>& words,
                             std::string* error) -> std::unique_ptr<platform::StarterProcess> {
        std::string env = "VEXA_REPLAY=" + replay;
        char* envp[] = {env.data(), nullptr};
        std::vector<std::string> args{starter};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, starter.c_str(), nullptr, nullptr, argv.data(), envp) != 0) {
            *error = "cannot start " + starter;
            return nullptr;
        }
        return std::make_unique<platform::StarterProcess>(pid);
    };
}

void RunRoad(benchmark::State& state, bool served) {
    const uint32_t frameBytes = static_cast<uint32_t>(state.range(0));
    const std::string path = WriteFile(frameBytes);
    CaptureEngines engines;
    CountingSink sink;
    if (!engines.Collect(sink)) {
        state.SkipWithError("no filter bit");
        return;
    }
    CaptureManagerOptions options;
    if (served) {
        options.path = CapturePath::kStarter;
        options.starter.starterPath = DefaultStarterPath();
        options.starter.launch = ReplayingLauncher(options.starter.starterPath, path);
    } else {
        options.path = CapturePath::kDirect;
        options.capture.replayFiles = {path};
    }
    for (auto _ : state) {
        CCaptureManager manager;
        if (!manager.Init({engines.Registry(), engines.LinkProtocols(), nullptr, engines.Scale()},
                          options)) {
            state.SkipWithError(manager.StatusText().c_str());
            break;
        }
        CPacketSource& source = *manager.Sources()[0];
        const auto start = std::chrono::steady_clock::now();
        source.Subscribe(&sink);
        while (!source.WaitForCaptureEnd(std::chrono::seconds(1))) {
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        source.Unsubscribe(&sink);
        manager.Shutdown();
    }
    const double frames = static_cast<double>(kFrames) * state.iterations();
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["delivered"] = static_cast<double>(sink.Count()) / frames;
    std::remove(path.c_str());
}

void BM_DirectRoad(benchmark::State& state) { RunRoad(state, false); }
void BM_ServedRoad(benchmark::State& state) { RunRoad(state, true); }

}  // namespace

BENCHMARK(BM_DirectRoad)->Arg(60)->Arg(1514)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServedRoad)->Arg(60)->Arg(1514)->UseManualTime()->Unit(benchmark::kMillisecond);
