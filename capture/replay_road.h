#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_device_handle.h"

class CFilterBitRegistry;
class CPacketNotificationSink;
class IF_LinkProtocolFinder;

// One pass of the capture road over a replayed device: the device and its
// adapter description, a packet source bound to the link protocol of the
// adapter's medium, its capture thread, and one sink subscribed until the
// device has no more frames. The dispatch classifies every frame the sink
// collects, exactly as for a live adapter.
class ReplayRoad {
  public:
    ReplayRoad(CFilterBitRegistry& registry, IF_LinkProtocolFinder& linkProtocols, double scale)
        : registry_(registry), linkProtocols_(linkProtocols), scale_(scale) {}

    // Runs every frame of `handle` through the road into `sink` (which
    // collects already). False with *error set when the road cannot be built;
    // *seconds is the time from the start of reception to the end of capture.
    bool Run(std::unique_ptr<platform::CaptureDeviceHandle> handle, CPacketNotificationSink& sink,
             double* seconds, std::string* error);

  private:
    CFilterBitRegistry& registry_;
    IF_LinkProtocolFinder& linkProtocols_;
    double scale_;
};
