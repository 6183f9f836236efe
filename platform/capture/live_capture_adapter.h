#pragma once

#include <pcap/pcap.h>

#include <memory>
#include <string>

#include "platform/capture/capture_adapter.h"

namespace platform {

// An adapter over a live interface through libpcap: immediate delivery, a
// kernel buffer that absorbs bursts, VLAN tags put back into the frames, lost
// counts from the kernel's drop statistics. The packet filter works on the
// capture socket itself: a kernel filter that takes nothing or everything, and
// a promiscuous membership that lasts while the filter asks for it.
class LiveCaptureAdapter final : public CaptureAdapter {
public:
    // Null with *error set when the interface cannot be captured.
    static std::unique_ptr<LiveCaptureAdapter> Open(const NetInterface& interface, int number,
                                                    size_t kernelBufferBytes, std::string* error);
    ~LiveCaptureAdapter() override;

    CaptureResult Read(std::span<uint8_t> buffer, int timeoutMs) override;

private:
    LiveCaptureAdapter(AdapterFacts facts, const NetInterface& interface);

    bool Activate(size_t kernelBufferBytes, std::string* error);
    bool ApplyPacketFilter(uint32_t filter) override;
    std::optional<MacAddress> CurrentMac() const override;
    std::optional<MacAddress> PermanentMac() const override;
    std::optional<uint32_t> LinkSpeed() const override;

    bool AttachKernelFilter(bool acceptAll);
    bool SetPromiscuous(bool on);
    void DiscardQueuedFrames();
    void CollectDrops();

    const NetInterface interface_;
    pcap_t* pcap_ = nullptr;
    int fd_ = -1;
    uint32_t snaplen_ = 0;
    int64_t nanosPerFraction_ = 1;  // the timestamps' fraction unit in nanoseconds
    bool promiscuous_ = false;  // under the control lock
    // Reader-owned.
    uint32_t dropsSeen_ = 0;
    uint32_t recordsSinceStats_ = 0;
};

}  // namespace platform
