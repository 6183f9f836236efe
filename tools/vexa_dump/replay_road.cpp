/*
 * Replays capture files through a device, a packet source and its capture thread into one sink.
 * RunFiles loads each file, opens a replay adapter on it, and lets the caller's wrap function wrap
 * the adapter. It then passes the result to Run, which starts the capture thread, subscribes the
 * sink, waits for the thread to end, and measures the seconds that took. A file that fails to load
 * or replay makes RunFiles return false, but the remaining files still run.
 */
#include "tools/vexa_dump/replay_road.h"

#include <chrono>
#include <cstdio>

#include "capture/device.h"
#include "capture/packet_notification_sink.h"
#include "capture/packet_source.h"
#include "platform/capture/replay_capture_adapter.h"
#include "tools/vexa_dump/capture_files.h"
#include "tools/vexa_dump/decode_setup.h"

using namespace std::chrono_literals;

bool ReplayRoad::Run(std::unique_ptr<platform::CaptureDeviceHandle> handle,
                     CPacketNotificationSink& sink, double* seconds, std::string* error) {
    CDevice device(std::move(handle));
    if (!device.IsOpen() || !device.QueryAdapter(nullptr)) {
        *error = "the replayed adapter does not describe itself";
        return false;
    }
    CPacketSource source(device, setup_.Registry(), setup_.Scale());
    source.SetSourceIndex(0);
    if (!source.StartCaptureThread(setup_.LinkProtocols())) {
        *error = "no capture thread could be started";
        return false;
    }
    // The clock starts after the thread is running and before the sink is subscribed, so thread
    // start-up is not part of the measured seconds.
    const auto start = std::chrono::steady_clock::now();
    if (!source.Subscribe(&sink)) {
        *error = "the sink could not be subscribed";
        return false;
    }
    // A replay ends by itself: the device runs out of frames and the capture
    // thread closes its source.
    while (!source.WaitForCaptureEnd(1s)) {
    }
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The sink is unsubscribed before the source is closed.
    source.Unsubscribe(&sink);
    source.Close();
    return true;
}

bool ReplayRoad::RunFiles(const std::vector<std::string>& paths, CPacketNotificationSink& sink,
                          const WrapDevice& wrap,
                          const std::function<void(size_t frames)>& finished) {
    bool allReplayed = true;
    for (const std::string& path : paths) {
        std::shared_ptr<const platform::ReplayFile> file = LoadCaptureFile(path);
        // A file that fails to load gets no message and no call to finished here.
        if (!file) {
            allReplayed = false;
            continue;
        }
        std::string error;
        std::unique_ptr<platform::CaptureDeviceHandle> adapter =
            platform::ReplayCaptureAdapter::Open(file, 0, 0, &error);
        double seconds = 0;
        if (!adapter || !Run(wrap(std::move(adapter)), sink, &seconds, &error)) {
            std::fprintf(stderr, "vexa-dump: cannot replay %s: %s\n", path.c_str(), error.c_str());
            allReplayed = false;
        }
        // finished runs for every loaded file, including one whose adapter could not be opened or
        // whose replay failed, and it receives the file's whole frame count.
        finished(file->FrameCount());
    }
    return allReplayed;
}
