#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "capture/device.h"
#include "capture/packet_source.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/capture/replay_file.h"
#include "tests/packetlist/gui/docs_test_app.h"
#include "tests/shared_captures.h"

// The road of one shared capture replayed as an adapter: its device and a
// packet source with its capture thread, which plays the whole file as soon
// as the first sink subscribes. Lists keep records that refer to the source:
// it must outlive every list fed from it, as a capture manager's sources do.
class ReplayedSource {
  public:
    // Loads the capture and starts the source; a failure fails the test
    // (Started() is then false).
    explicit ReplayedSource(const std::string& capture) {
        std::string error;
        file_ = platform::ReplayFile::Load(SharedCapture(capture), &error);
        if (!file_) {
            ADD_FAILURE() << error;
            return;
        }
        device_.emplace(platform::ReplayCaptureAdapter::Open(file_, 0, 0, &error));
        if (!device_->IsOpen() || !device_->QueryAdapter(nullptr)) {
            ADD_FAILURE() << error;
            return;
        }
        DocsTestApp& app = TestApp();
        source_.emplace(*device_, app.registry, app.time.Scale());
        source_->SetSourceIndex(0);
        started_ = source_->StartCaptureThread(*app.linkFinder, &error);
        if (!started_) ADD_FAILURE() << error;
    }

    bool Started() const { return started_; }
    CPacketSource& Source() { return *source_; }
    const platform::ReplayFile& File() const { return *file_; }

    // Waits until the replay has delivered every frame; false (the test
    // failed) when it did not within the cap.
    bool WaitForEnd() {
        if (source_->WaitForCaptureEnd(kWaitCap)) return true;
        ADD_FAILURE() << "the replay did not end";
        return false;
    }

  private:
    std::shared_ptr<const platform::ReplayFile> file_;
    std::optional<CDevice> device_;
    std::optional<CPacketSource> source_;
    bool started_ = false;
};
