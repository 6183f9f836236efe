#include "capture/replay_road.h"

#include <chrono>

#include "capture/device.h"
#include "capture/packet_notification_sink.h"
#include "capture/packet_source.h"

using namespace std::chrono_literals;

ReplayRoad::ReplayRoad(CFilterBitRegistry& registry, IF_LinkProtocolFinder& linkProtocols,
                       double scale)
    : registry_(registry), linkProtocols_(linkProtocols), scale_(scale) {}

ReplayRoad::~ReplayRoad() = default;

bool ReplayRoad::Run(std::unique_ptr<platform::CaptureDeviceHandle> handle,
                     CPacketNotificationSink& sink, double* seconds, std::string* error) {
    auto device = std::make_unique<CDevice>(std::move(handle));
    if (!device->IsOpen() || !device->QueryAdapter(nullptr)) {
        *error = "the replayed adapter does not describe itself";
        return false;
    }
    auto owned = std::make_unique<CPacketSource>(*device, registry_, scale_);
    CPacketSource& source = *owned;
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
    // From here on the sink may keep records that point at this source.
    passes_.push_back({std::move(device), std::move(owned)});
    // A replay ends by itself: the device runs out of frames and the capture
    // thread closes its source.
    while (!source.WaitForCaptureEnd(1s)) {
    }
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    source.Unsubscribe(&sink);
    source.Close();
    return true;
}
