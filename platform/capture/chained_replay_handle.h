#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/capture_device_handle.h"
#include "platform/capture/replay_file.h"

namespace platform {

// One replayed device that plays several capture files of one medium after
// each other, `repeats` times over, as if they were one long capture: each
// file gets a replay adapter of its own when the previous one has no more
// frames, with the packet filter the device was given. The adapter record
// announces the largest frame of all the files, so no frame is cut.
class ChainedReplayHandle : public CaptureDeviceHandle {
  public:
    // Null with *error set when the first file cannot be replayed. Every
    // record read is counted in `recordsRead`, which outlives the handle.
    static std::unique_ptr<ChainedReplayHandle> Open(
        std::vector<std::shared_ptr<const ReplayFile>> files, int repeats,
        std::atomic<uint64_t>& recordsRead, std::string* error);

    CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) override;
    CaptureResult Read(std::span<uint8_t> buffer, int timeoutMs) override;
    std::string ErrorText() const override;

  private:
    ChainedReplayHandle(std::vector<std::shared_ptr<const ReplayFile>> files, int repeats,
                        std::atomic<uint64_t>& recordsRead);
    // Moves on to the next file; false after the last one or a cancel.
    bool Advance();
    // Adds the frames carried over from the files before to a record's lost count.
    void CarryLost(std::span<uint8_t> record);

    const std::vector<std::shared_ptr<const ReplayFile>> files_;
    const size_t passes_;  // files x repeats
    uint32_t largestFrame_ = 0;
    mutable std::mutex mutex_;  // the current adapter against requests of other threads
    std::unique_ptr<CaptureDeviceHandle> current_;
    size_t position_ = 0;
    std::vector<uint8_t> filterRequest_;  // the last packet filter set, given to every file
    bool cancelled_ = false;
    std::atomic<uint64_t>& records_;
    uint64_t carriedLost_ = 0;  // reader-owned
};

}  // namespace platform
