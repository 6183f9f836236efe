#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_adapter.h"
#include "platform/capture/starter_client.h"
#include "platform/capture/starter_ring.h"

namespace platform {

// An adapter captured by the starter on the program's behalf: its facts come
// from the starter once, the packet filter is set there, and its records
// arrive through the device's shared ring, copied straight into the caller's
// read buffer. Cancel, idle time and lost counts work as for every adapter.
// When the starter ends, or the ring stops adding up, reads fail with the
// reason.
class StarterCaptureAdapter final : public CaptureAdapter {
  public:
    // Asks the starter to open device `number`; null with *error set when it
    // has no such device or the answer is unusable.
    static std::unique_ptr<StarterCaptureAdapter> Open(
        std::shared_ptr<StarterConnection> connection, int number, std::string* error);
    // Asks the starter to open its adapter of device `number` again (it was
    // removed and made again under its name) and then opens the device; null
    // with *error set, the starter's reason, when the adapter is not back.
    static std::unique_ptr<StarterCaptureAdapter> Reopen(
        std::shared_ptr<StarterConnection> connection, int number, std::string* error);
    ~StarterCaptureAdapter() override;

    CaptureResult ReadRecord(std::span<uint8_t> buffer, int64_t deadline) override;

  private:
    StarterCaptureAdapter(AdapterFacts facts, uint32_t device, const starter::DeviceFacts& wire,
                          std::shared_ptr<StarterConnection> connection,
                          std::unique_ptr<StarterRing> ring);

    bool ApplyPacketFilter(uint32_t filter) override;
    std::optional<MacAddress> CurrentMac() const override { return currentMac_; }
    std::optional<MacAddress> PermanentMac() const override { return permanentMac_; }
    std::optional<uint32_t> LinkSpeed() const override { return linkSpeed_; }
    // Asked of the starter, which asks the capture it holds.
    std::optional<bool> MediaConnected() const override;

    CaptureResult Ended(uint32_t status);
    // True when records came while the reader looked a little longer.
    bool SpinForRecords();

    const std::shared_ptr<StarterConnection> connection_;
    const std::unique_ptr<StarterRing> ring_;
    const uint32_t device_;  // the starter's number of the device
    std::optional<MacAddress> currentMac_;
    std::optional<MacAddress> permanentMac_;
    std::optional<uint32_t> linkSpeed_;
};

}  // namespace platform
