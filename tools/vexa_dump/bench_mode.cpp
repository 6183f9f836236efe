#include "tools/vexa_dump/bench_mode.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/vexa_dump/capture_files.h"
#include "platform/capture/chained_replay_handle.h"
#include "capture/counting_sink.h"
#include "shell/capture_engines.h"
#include "capture/replay_road.h"

int RunBench(const DumpOptions& options) {
    bool allRead = false;
    CaptureFilesByMedium byMedium = LoadCaptureFilesByMedium(options.files, &allRead);
    int status = allRead ? kExitOk : kExitFileProblem;

    CaptureEngines engines;
    CountingSink sink;
    if (!engines.Collect(sink)) return kExitFileProblem;
    ReplayRoad road = engines.Road();
    std::atomic<uint64_t> packets{0};  // records read and dispatched
    double seconds = 0;
    for (auto& [medium, files] : byMedium) {
        std::string error;
        std::unique_ptr<platform::ChainedReplayHandle> chain =
            platform::ChainedReplayHandle::Open(std::move(files), options.repeat, packets, &error);
        double passSeconds = 0;
        if (!chain || !road.Run(std::move(chain), sink, &passSeconds, &error)) {
            std::fprintf(stderr, "vexa-dump: cannot replay: %s\n", error.c_str());
            status = kExitFileProblem;
            continue;
        }
        seconds += passSeconds;
    }
    std::printf("delivered %llu\n", static_cast<unsigned long long>(sink.Count()));
    PrintRate(packets.load(), seconds);
    return status;
}
