#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_device_handle.h"

class CDevice;
class CFilterBitRegistry;
class CPacketNotificationSink;
class CPacketSource;
class IF_LinkProtocolFinder;

// One pass of the capture road over a replayed device: the device and its
// adapter description, a packet source bound to the link protocol of the
// adapter's medium, its capture thread, and one sink subscribed until the
// device has no more frames. The dispatch classifies every frame the sink
// collects, exactly as for a live adapter.
//
// The road keeps the device and packet source of every pass until it is
// destroyed: records a sink keeps (ring or file buffered) point at their
// source and its adapter description, so a caller keeps the road as long as
// it reads what its sinks kept.
class ReplayRoad {
  public:
    ReplayRoad(CFilterBitRegistry& registry, IF_LinkProtocolFinder& linkProtocols, double scale);
    ~ReplayRoad();
    ReplayRoad(const ReplayRoad&) = delete;
    ReplayRoad& operator=(const ReplayRoad&) = delete;

    // Runs every frame of `handle` through the road into `sink` (which
    // collects already). False with *error set when the road cannot be built;
    // *seconds is the time from the start of reception to the end of capture.
    bool Run(std::unique_ptr<platform::CaptureDeviceHandle> handle, CPacketNotificationSink& sink,
             double* seconds, std::string* error);

  private:
    // The source refers to its device, so it goes first.
    struct Pass {
        std::unique_ptr<CDevice> device;
        std::unique_ptr<CPacketSource> source;
    };

    CFilterBitRegistry& registry_;
    IF_LinkProtocolFinder& linkProtocols_;
    double scale_;
    std::vector<Pass> passes_;
};
