/*
 * Delivers the frames of a capture file held in memory through the common adapter interface,
 * either as fast as reads come or paced against the counter clock. Open builds the adapter facts
 * from the file and returns null when the adapter's wake-up event could not be made. ReadRecord
 * loops through the cancel, pause, end, pacing and short-frame checks until it can copy one frame
 * with WriteRecord. Pacing is anchored at paceOrigin_, which each pause pushes forward so that
 * paused time never counts.
 */
#include "platform/capture/replay_capture_adapter.h"

#include <algorithm>

#include "platform/clock.h"

namespace platform {

namespace {

// Far enough to mean "not in this run", small enough to add to the counter.
constexpr double kFarAway = 1e17;

}  // namespace

std::unique_ptr<ReplayCaptureAdapter> ReplayCaptureAdapter::Open(
    std::shared_ptr<const ReplayFile> file, int number, double speed, std::string* error) {
    AdapterFacts facts;
    facts.name = file->Name();
    facts.number = number;
    facts.medium = file->Medium();
    facts.largestFrame = file->LargestFrame();
    facts.description = "Replay of " + file->Path();
    std::unique_ptr<ReplayCaptureAdapter> adapter(
        new ReplayCaptureAdapter(std::move(facts), std::move(file), speed));
    if (!adapter->Usable()) {
        *error = "Cannot create the wake-up event of a replay adapter.";
        return nullptr;
    }
    return adapter;
}

ReplayCaptureAdapter::ReplayCaptureAdapter(AdapterFacts facts,
                                           std::shared_ptr<const ReplayFile> file, double speed)
    : CaptureAdapter(std::move(facts)), file_(std::move(file)), speed_(speed) {}

ReplayCaptureAdapter::~ReplayCaptureAdapter() { StopReaders(); }

CaptureResult ReplayCaptureAdapter::ReadRecord(std::span<uint8_t> buffer, int64_t deadline) {
    for (;;) {
        if (Cancelled()) return {CaptureStatus::kCancelled, 0};
        if (!Delivering()) {
            // Only the first paused pass records the time, so the pause is measured from where it
            // began.
            if (pausedAt_ < 0) pausedAt_ = CounterNow();
            // A wait that ends with no time left means the read's deadline passed while delivery
            // was off.
            if (!Wait(-1, deadline)) return {CaptureStatus::kTimedOut, 0};
            continue;
        }
        // Frames too short to deliver at the end are counted with the end.
        if (next_ >= file_->FrameCount()) return {CaptureStatus::kEndOfData, 0, TakeLost()};
        if (speed_ > 0) {
            const int64_t now = CounterNow();
            if (paceOrigin_ < 0) {
                paceOrigin_ = now;
            } else if (pausedAt_ >= 0) {
                // The pause is added to the origin so later frames keep their spacing: after a 2 s
                // pause every remaining frame falls due 2 s later.
                paceOrigin_ += now - pausedAt_;
            }
            pausedAt_ = -1;
            const int64_t due = DueTime(next_);
            if (now < due) {
                // The wait runs to whichever comes first; only a wait cut short by the read's own
                // deadline ends the read, while reaching the due time loops back to deliver.
                const bool readEndsFirst = deadline >= 0 && deadline <= due;
                if (!Wait(-1, readEndsFirst ? deadline : due) && readEndsFirst) {
                    return {CaptureStatus::kTimedOut, 0};
                }
                continue;
            }
        }
        const ReplayFile::Frame& frame = file_->FrameAt(next_++);
        // A skipped frame does not end the read: the loop moves straight on to the next frame.
        if (frame.length < kLinkHeaderBytes) {
            AddLost(1);
            continue;
        }
        return {CaptureStatus::kOk,
                WriteRecord(buffer, frame.realtimeNanos, file_->Bytes(frame), frame.length)};
    }
}

int64_t ReplayCaptureAdapter::DueTime(size_t index) const {
    // In floating point: files may hold any time stamps, also out of order.
    const double spacing = (static_cast<double>(file_->FrameAt(index).realtimeNanos) -
                            static_cast<double>(file_->FrameAt(0).realtimeNanos)) /
                           speed_;
    // At speed 2, a frame stamped 3 s after the first is due 1.5e9 ns after paceOrigin_; a frame
    // stamped before the first clamps to 0 and is due at once.
    return paceOrigin_ + static_cast<int64_t>(std::clamp(spacing, 0.0, kFarAway));
}

}  // namespace platform
