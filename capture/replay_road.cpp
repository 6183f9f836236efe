#include "capture/replay_road.h"

#include <chrono>

#include "capture/device.h"
#include "capture/packet_notification_sink.h"
#include "capture/packet_source.h"

using namespace std::chrono_literals;

bool ReplayRoad::Run(std::unique_ptr<platform::CaptureDeviceHandle> handle,
                     CPacketNotificationSink& sink, double* seconds, std::string* error) {
    CDevice device(std::move(handle));
    if (!device.IsOpen() || !device.QueryAdapter(nullptr)) {
        *error = "the replayed adapter does not describe itself";
        return false;
    }
    CPacketSource source(device, registry_, scale_);
    source.SetSourceIndex(0);
    if (!source.StartCaptureThread(linkProtocols_)) {
        *error = "no capture thread could be started";
        return false;
    }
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
    source.Unsubscribe(&sink);
    source.Close();
    return true;
}
