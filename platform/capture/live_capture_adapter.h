#pragma once

#include <pcap/pcap.h>

#include <memory>
#include <string>

#include "platform/capture/capture_adapter.h"

namespace platform {

// An adapter over a live interface through libpcap: immediate delivery, a
// kernel buffer that absorbs bursts, VLAN tags put back into the frames, lost
// counts from the kernel's drop statistics. An interface that goes down
// delivers nothing until it is up again; one that is removed ends the reads
// with kRemoved. The packet filter works on the capture socket itself: a
// kernel filter that takes nothing or everything, and a promiscuous
// membership that lasts while the filter asks for it.
class LiveCaptureAdapter final : public CaptureAdapter {
  public:
    // Null with *error set when the interface cannot be captured.
    static std::unique_ptr<LiveCaptureAdapter> Open(const NetInterface& interface, int number,
                                                    size_t kernelBufferBytes, std::string* error);
    ~LiveCaptureAdapter() override;

    CaptureResult ReadRecord(std::span<uint8_t> buffer, int64_t deadline) override;

  private:
    LiveCaptureAdapter(AdapterFacts facts, const NetInterface& interface);

    bool Activate(size_t kernelBufferBytes, std::string* error);
    bool ApplyPacketFilter(uint32_t filter) override;
    std::optional<MacAddress> CurrentMac() const override;
    std::optional<MacAddress> PermanentMac() const override;
    std::optional<uint32_t> LinkSpeed() const override;
    // Up and running (carrier), asked of the capture socket's own namespace.
    std::optional<bool> MediaConnected() const override;
    // The interface the capture was opened on no longer exists.
    bool InterfaceGone() const;
    // A read that cannot go on: kRemoved when the interface is gone, else kFailed.
    CaptureResult ReadFailed();

    bool AttachKernelFilter(bool acceptAll);
    bool SetPromiscuous(bool on);
    void DiscardQueuedFrames();
    void CollectDrops();

    const NetInterface interface_;
    pcap_t* pcap_ = nullptr;
    int fd_ = -1;
    uint32_t snaplen_ = 0;
    int64_t nanosPerFraction_ = 1;  // the timestamps' fraction unit in nanoseconds
    bool promiscuous_ = false;      // under the control lock
    // Reader-owned.
    uint32_t dropsSeen_ = 0;
    uint32_t recordsSinceStats_ = 0;
};

}  // namespace platform
