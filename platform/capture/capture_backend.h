#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_device_handle.h"
#include "platform/capture/net_interface.h"
#include "platform/capture/replay_file.h"

namespace platform {

// How the back end captures: live interfaces, or replayed capture files.
struct CaptureOptions {
    // Capture files to replay as adapters 0, 1, ...; empty: live capture.
    std::vector<std::string> replayFiles;
    // 0: frames as fast as they are read; s > 0: the recorded spacing / s.
    double replaySpeed = 0;
    // Kernel buffer of a live adapter; 0 sizes it from the largest frame.
    size_t kernelBufferBytes = 0;
    // What was wrong with the settings the options were made from.
    std::string settingProblem;

    // From VEXA_REPLAY (files separated by ':') and VEXA_REPLAY_PACE (the speed).
    static CaptureOptions FromEnvironment();
};

enum class CaptureBackendStatus {
    kReady,        // adapters can be opened
    kNoPrivilege,  // live capture is not permitted to this process
    kNoAdapters,   // nothing to capture from
};

// The capture back end: it finds the adapters (live interfaces through
// libpcap, or the replayed files) once, numbers them 0..9 for as long as it
// lives, and opens devices by number.
class CaptureBackend {
  public:
    static std::unique_ptr<CaptureBackend> Create(const CaptureOptions& options);

    CaptureBackendStatus Status() const { return status_; }
    // What the user should be told: why there is no capture, or which
    // replayed files were damaged or left out. Empty when all is well.
    const std::string& StatusText() const { return statusText_; }
    int AdapterCount() const;

    // Opens device `number`; null with *error set when there is no such
    // adapter or it cannot be captured. Each open starts a replay afresh,
    // and opens a live adapter's interface under its name as it is now.
    std::unique_ptr<CaptureDeviceHandle> OpenDevice(int number, std::string* error) const;

  private:
    explicit CaptureBackend(const CaptureOptions& options);
    void FindInterfaces();
    void LoadReplayFiles();
    void AddNote(const std::string& text);

    const CaptureOptions options_;
    const bool replay_;
    CaptureBackendStatus status_ = CaptureBackendStatus::kReady;
    std::string statusText_;
    std::vector<NetInterface> interfaces_;
    std::vector<std::shared_ptr<const ReplayFile>> files_;
};

}  // namespace platform
