#include "tools/vexa_dump/bench_mode.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/chained_replay_handle.h"
#include "tools/vexa_dump/decode_setup.h"
#include "tools/vexa_dump/replay_road.h"

namespace {

class CountingSink : public CPacketNotificationSink {
  public:
    void OnPacket(CPacket*) override { count_.fetch_add(1, std::memory_order_relaxed); }
    uint64_t Count() const { return count_.load(std::memory_order_relaxed); }

  private:
    std::atomic<uint64_t> count_{0};
};

}  // namespace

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
