#include "tools/vexa_dump/bench_mode.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/chained_replay_handle.h"
#include "tools/vexa_dump/counting_sink.h"
#include "tools/vexa_dump/decode_setup.h"
#include "tools/vexa_dump/replay_road.h"

int RunBench(const DumpOptions& options) {
    bool allRead = false;
    CaptureFilesByMedium byMedium = LoadCaptureFilesByMedium(options.files, &allRead);
    int status = allRead ? kExitOk : kExitFileProblem;

    DecodeSetup setup;
    CountingSink sink;
    if (!setup.Collect(sink)) return kExitFileProblem;
    ReplayRoad road(setup);
    std::atomic<uint64_t> packets{0};  // records read and dispatched
    double seconds = 0;
    for (auto& [medium, files] : byMedium) {
        std::string error;
        std::unique_ptr<ChainedReplayHandle> chain =
            ChainedReplayHandle::Open(std::move(files), options.repeat, packets, &error);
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
