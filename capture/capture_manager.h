#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/adapter_watch.h"
#include "capture/device.h"
#include "capture/driver_nt.h"
#include "capture/packet_source.h"

class CFilterBitRegistry;
class IF_DeviceAddressBook;
class IF_LinkProtocolFinder;

// What the packet sources are made with: the application's engines.
struct CaptureManagerContext {
    const CFilterBitRegistry& registry;
    IF_LinkProtocolFinder& linkProtocols;
    IF_DeviceAddressBook* addressBook = nullptr;  // null: adapters get no address entry
    double scale = 1.0;                           // microseconds per driver tick
};

// Who opens the captures.
enum class CapturePath {
    kAuto,     // the program when it may capture (or replays files), else the starter
    kDirect,   // the program itself, through the capture back end
    kStarter,  // the capture starter, on the program's behalf
};

struct CaptureManagerOptions {
    // Replayed files, kernel buffer size: for captures the program opens itself.
    platform::CaptureOptions capture;
    StarterSettings starter;
    CapturePath path = CapturePath::kAuto;
};

// Where capture stands, for the Packet Sources window.
enum class CaptureManagerStatus {
    kNotStarted,
    kCapturing,           // at least one packet source exists
    kNoCapturePrivilege,  // the program may not capture and could not get the privilege
    kNoAdapters,          // capture works, but no adapter could be opened
    kFailed,              // the starter or the back end failed otherwise
};

// The application's single owner of the capture machinery: the driver, one
// device per adapter, one packet source per device (at most kMaxPacketSources), each with
// its capture thread, and the watch over their adapters' links and comebacks; at exit
// everything is taken down in reverse.
//
// The program captures itself when it may (root, or file capabilities on the
// program), or when it replays files; otherwise it runs the capture starter,
// which captures with the privilege the program lacks. Without either, the
// program runs without capture and says why.
class CCaptureManager {
  public:
    CCaptureManager() = default;
    ~CCaptureManager();
    CCaptureManager(const CCaptureManager&) = delete;
    CCaptureManager& operator=(const CCaptureManager&) = delete;

    // Loads the driver, opens the adapters and creates their sources. False
    // when no source exists afterwards (Status and StatusText say why).
    bool Init(const CaptureManagerContext& context, const CaptureManagerOptions& options);
    // Sources closed and deleted, then devices, then drivers.
    void Shutdown();

    const std::vector<std::unique_ptr<CPacketSource>>& Sources() const { return sources_; }
    const std::vector<std::unique_ptr<CDevice>>& Devices() const { return devices_; }
    CDriverNT* Driver() const { return drivers_.empty() ? nullptr : drivers_.front().get(); }
    // The largest adapter buffer size (largest frame + 16); -1 with no source.
    int32_t LargestBufferSize() const { return largestBufferSize_; }

    CaptureManagerStatus Status() const { return status_; }
    // For the user: why there is no capture and what can be done, or notes
    // about adapters and replayed files; empty when all is well.
    const std::string& StatusText() const { return statusText_; }

    // What to do about a capture starter of another version, which serves
    // only what both know; empty when there is nothing to do. Also a note of
    // StatusText.
    const std::string& StarterVersionText() const { return starterVersionText_; }

    // The exit code of the last starter run once it ended, else -1.
    int StarterExitCode() const { return starterExitCode_; }

  private:
    void LoadNtDriver(const CaptureManagerOptions& options, bool direct);
    void OpenNtDevices(IF_DeviceAddressBook* book);
    void CreateSources(const CaptureManagerContext& context);
    // A source opens its adapter again when an adapter of its name comes
    // back, unless its capture starter cannot do that.
    void AllowComeBack(CPacketSource& source, const CDevice& device) const;
    void StartWatch();
    void SetStatusWithoutSources(bool direct);
    void AddNote(const std::string& text);

    std::vector<std::unique_ptr<CDriverNT>> drivers_;
    std::vector<std::unique_ptr<CDevice>> devices_;
    std::vector<std::unique_ptr<CPacketSource>> sources_;
    std::unique_ptr<CAdapterWatch> watch_;  // while there are sources
    int32_t largestBufferSize_ = -1;
    CaptureManagerStatus status_ = CaptureManagerStatus::kNotStarted;
    std::string statusText_;
    std::string driverText_;
    std::string starterVersionText_;
    StarterOutcome starterOutcome_ = StarterOutcome::kNotRun;
    std::string starterPath_;
    int starterExitCode_ = -1;
};

// The words of the status, for the window's status line.
const char* CaptureManagerStatusName(CaptureManagerStatus status);
