#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_adapter.h"
#include "platform/capture/replay_file.h"

namespace platform {

// An adapter that delivers the frames of a capture file held in memory, as
// fast as they are read (speed 0) or at their recorded spacing divided by
// `speed`. Nothing is delivered while the packet filter is 0; the pacing
// clock stands still meanwhile. Frames shorter than a link header are left
// out and counted as lost. After the last frame every read ends with
// kEndOfData, the first one with the frames lost after the last record. A
// replayed file has no hardware address and no link speed.
class ReplayCaptureAdapter final : public CaptureAdapter {
  public:
    static std::unique_ptr<ReplayCaptureAdapter> Open(std::shared_ptr<const ReplayFile> file,
                                                      int number, double speed, std::string* error);
    ~ReplayCaptureAdapter() override;

    CaptureResult ReadRecord(std::span<uint8_t> buffer, int64_t deadline) override;

  private:
    ReplayCaptureAdapter(AdapterFacts facts, std::shared_ptr<const ReplayFile> file, double speed);

    bool ApplyPacketFilter(uint32_t filter) override { return true; }
    std::optional<MacAddress> CurrentMac() const override { return std::nullopt; }
    std::optional<MacAddress> PermanentMac() const override { return std::nullopt; }
    std::optional<uint32_t> LinkSpeed() const override { return std::nullopt; }
    // A file has no link to lose.
    std::optional<bool> MediaConnected() const override { return true; }

    // Counter time at which frame `index` is due under pacing.
    int64_t DueTime(size_t index) const;

    const std::shared_ptr<const ReplayFile> file_;
    const double speed_;
    // Reader-owned.
    size_t next_ = 0;
    int64_t paceOrigin_ = -1;  // counter time of the first frame; -1 before delivery
    int64_t pausedAt_ = -1;    // when delivery stopped; -1 while delivering
};

}  // namespace platform
