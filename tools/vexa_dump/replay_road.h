#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_device_handle.h"

class CPacketNotificationSink;
class DecodeSetup;

// One pass of the capture road over a replayed device: the device and its
// adapter description, a packet source bound to the link protocol of the
// adapter's medium, its capture thread, and one sink subscribed until the
// device has no more frames. The dispatch classifies every frame the sink
// collects, exactly as in the program.
class ReplayRoad {
  public:
    explicit ReplayRoad(DecodeSetup& setup) : setup_(setup) {}

    // Runs every frame of `handle` through the road into `sink` (which
    // collects already). False with *error set when the road cannot be built;
    // *seconds is the time from the start of reception to the end of capture.
    bool Run(std::unique_ptr<platform::CaptureDeviceHandle> handle, CPacketNotificationSink& sink,
             double* seconds, std::string* error);

    // Replays the capture files one after the other into `sink`. `wrap` may
    // wrap each file's device (to number or dump its frames); `finished` hears
    // each file's frame count once it is done. A file that cannot be read or
    // replayed is reported on stderr and makes the result false.
    using WrapDevice = std::function<std::unique_ptr<platform::CaptureDeviceHandle>(
        std::unique_ptr<platform::CaptureDeviceHandle>)>;
    bool RunFiles(const std::vector<std::string>& paths, CPacketNotificationSink& sink,
                  const WrapDevice& wrap, const std::function<void(size_t frames)>& finished);

  private:
    DecodeSetup& setup_;
};
