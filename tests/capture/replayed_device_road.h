#pragma once

// The two ends of the road the replay tests build: a capture file replayed as
// a described device, and a ring-buffered sink that keeps what reaches it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "addressdb/filter_bit_registry.h"
#include "capture/device.h"
#include "capture/driver_nt.h"
#include "capture/ring_buffered_sink.h"

namespace sourcetest {

// A capture file replayed through the driver as device 0.
class ReplayedDevice {
  public:
    explicit ReplayedDevice(const std::string& path) : driver_(Options(path)) {}

    // Opens the device and has it describe its adapter.
    testing::AssertionResult Open() {
        if (!driver_.Open()) return testing::AssertionFailure() << driver_.StatusText();
        std::string error;
        device_.emplace(driver_.OpenDevice(0, &error));
        if (!device_->IsOpen()) return testing::AssertionFailure() << error;
        if (!device_->QueryAdapter(nullptr)) {
            return testing::AssertionFailure() << "the adapter does not describe itself";
        }
        return testing::AssertionSuccess();
    }
    CDevice& Device() { return *device_; }

  private:
    static platform::CaptureOptions Options(const std::string& path) {
        platform::CaptureOptions options;
        options.replayFiles = {path};
        return options;
    }

    CDriverNT driver_;
    std::optional<CDevice> device_;
};

// Gives the sink a ring of `ringBytes` and a sink bit that is active in
// `registry` (and released there when the sink goes); false when the ring
// cannot be made.
[[nodiscard]] inline bool CollectInRing(CRingBufferedSink& sink, CFilterBitRegistry& registry,
                                        uint32_t ringBytes) {
    sink.SetEngines({&registry, nullptr});
    sink.SetFilterBit(registry.AllocateSinkBit());
    registry.ActivateBits(sink.FilterBit());
    return sink.CreateBuffer(ringBytes);
}

}  // namespace sourcetest
