/*
 * Opens one capture driver, either directly or through the capture starter, probes its devices by
 * number, makes a packet source for each opened device and starts the adapter watch over them,
 * gathering notes into a single status text along the way. Init runs these steps in that order,
 * because each step reads what the one before it stored: drivers_ feeds OpenNtDevices, devices_
 * feeds CreateSources and sources_ feeds StartWatch. Shutdown, which the destructor also calls,
 * takes everything down in the reverse order: watch, sources, devices, drivers.
 */
#include "capture/capture_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "capture/source_mask.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_privilege.h"

namespace {

constexpr const char* kNoCapturePrivilege = "no capture privilege";

// The group an installed starter is limited to, unless its installer chose another.
constexpr const char* kDefaultCaptureGroupName = "vexa-capture";

}  // namespace

// Returns an empty string for a value outside the listed statuses.
const char* CaptureManagerStatusName(CaptureManagerStatus status) {
    switch (status) {
        case CaptureManagerStatus::kNotStarted:
            return "capture not started";
        case CaptureManagerStatus::kCapturing:
            return "capturing";
        case CaptureManagerStatus::kNoCapturePrivilege:
            return kNoCapturePrivilege;
        case CaptureManagerStatus::kNoAdapters:
            return "no adapters";
        case CaptureManagerStatus::kFailed:
            return "capture failed";
    }
    return "";
}

CCaptureManager::~CCaptureManager() { Shutdown(); }

bool CCaptureManager::Init(const CaptureManagerContext& context,
                           const CaptureManagerOptions& options) {
    // With kAuto, the direct path is chosen when replay files are given or when the process may
    // capture by itself; any other path that is not kDirect goes through the starter.
    bool direct = options.path == CapturePath::kDirect;
    if (options.path == CapturePath::kAuto) {
        direct = !options.capture.replayFiles.empty() || platform::ProcessMayCapture();
    }
    LoadNtDriver(options, direct);
    OpenNtDevices(context.addressBook);
    CreateSources(context);
    // Capturing means at least one packet source exists; the driver's own text is noted only then,
    // while the starter version note is added on both branches.
    if (!sources_.empty()) {
        StartWatch();
        status_ = CaptureManagerStatus::kCapturing;
        if (!driverText_.empty()) AddNote(driverText_);
        AddNote(starterVersionText_);
        return true;
    }
    SetStatusWithoutSources(direct);
    AddNote(starterVersionText_);
    return false;
}

void CCaptureManager::LoadNtDriver(const CaptureManagerOptions& options, bool direct) {
    auto driver = direct ? std::make_unique<CDriverNT>(options.capture)
                         : std::make_unique<CDriverNT>(options.starter);
    // The status and starter fields are copied before Open's result is checked, so that a failed
    // open still leaves its reasons for SetStatusWithoutSources.
    const bool opened = driver->Open();
    driverText_ = driver->StatusText();
    starterOutcome_ = driver->LastStarterOutcome();
    starterPath_ = driver->StarterPath();
    starterExitCode_ = driver->StarterExitCode();
    starterVersionText_ = driver->StarterVersionText();
    if (!opened) return;
    // The driver is kept only when it both opens and enables, so drivers_ gains at most one driver
    // per call.
    if (driver->Enable()) {
        drivers_.push_back(std::move(driver));
    } else {
        driver->Close();
    }
}

void CCaptureManager::OpenNtDevices(IF_DeviceAddressBook* book) {
    for (const auto& driver : drivers_) {
        // Devices are found by trying every number; gaps are allowed.
        for (int n = 0; n < platform::kMaxCaptureDevices; ++n) {
            std::string error;
            auto device = std::make_unique<CDevice>(driver->OpenDevice(n, &error));
            if (!device->IsOpen()) {
                // A failure is only noted for numbers below the driver's adapter count; higher
                // numbers are expected to fail while the probe runs through the remaining range.
                if (n < driver->AdapterCount()) AddNote(error);
                continue;
            }
            // A device that opens but whose adapter cannot be queried is closed and skipped
            // without a note.
            if (!device->QueryAdapter(book)) {
                device->Close();
                continue;
            }
            devices_.push_back(std::move(device));
        }
        driver->DeleteWrittenFile();
    }
}

void CCaptureManager::CreateSources(const CaptureManagerContext& context) {
    // Only the first kMaxPacketSources devices get a source; any extra devices stay open in
    // devices_ until Shutdown. Each source index equals the device's position.
    const size_t n = std::min(devices_.size(), size_t{kMaxPacketSources});
    for (size_t i = 0; i < n; ++i) {
        auto source =
            std::make_unique<CPacketSource>(*devices_[i], context.registry, context.scale);
        source->SetSourceIndex(static_cast<uint32_t>(i));
        AllowComeBack(*source, *devices_[i]);
        std::string why;
        // A source whose capture thread did not start is still kept, with its reason noted.
        if (!source->StartCaptureThread(context.linkProtocols, &why)) AddNote(why);
        largestBufferSize_ = std::max<int32_t>(
            largestBufferSize_, static_cast<int32_t>(devices_[i]->Info().bufferSize));
        sources_.push_back(std::move(source));
    }
}

void CCaptureManager::AllowComeBack(CPacketSource& source, const CDevice& device) const {
    // A capture starter of an older version cannot open an adapter again.
    const CDriverNT* driver = Driver();
    if (!driver || !driver->MayReopen()) return;
    const int number = device.Info().adapterNumber;
    // The lambda holds a raw driver pointer, which is valid only because Shutdown closes every
    // source before it closes and clears the drivers.
    source.SetReopener(
        [driver, number](std::string* error) { return driver->ReopenDevice(number, error); });
}

void CCaptureManager::StartWatch() {
    std::vector<CPacketSource*> sources;
    for (const auto& source : sources_) sources.push_back(source.get());
    watch_ = std::make_unique<CAdapterWatch>(std::move(sources));
    // A watch that cannot start only adds a note; the status stays kCapturing.
    if (!watch_->Start())
        AddNote("Adapters that go down, come back up or are made again will not be noticed.");
}

void CCaptureManager::SetStatusWithoutSources(bool direct) {
    std::string why = driverText_;
    // A privilege failure applies only on the starter path. Here statusText_ is assigned rather
    // than appended to, and the advice is chosen by the starter outcome.
    if (!direct && (starterOutcome_ == StarterOutcome::kNoElevation ||
                    starterOutcome_ == StarterOutcome::kMissing ||
                    starterOutcome_ == StarterOutcome::kUnsafe ||
                    starterOutcome_ == StarterOutcome::kNotInGroup)) {
        status_ = CaptureManagerStatus::kNoCapturePrivilege;
        statusText_ = std::string(kNoCapturePrivilege) +
                      ": vexa may not capture network traffic itself, and the capture starter "
                      "could not capture for it";
        if (!why.empty()) statusText_ += " (" + why + ")";
        // The privilege goes to the small starter, never to the program,
        // which loads decoder plug-ins.
        const std::string folder = std::filesystem::path(starterPath_).parent_path().string();
        switch (starterOutcome_) {
            case StarterOutcome::kMissing:
                statusText_ +=
                    ". To capture, build the capture starter (scripts/run builds "
                    "it) and install it where only root can change it: " +
                    StarterInstallAdvice(starterPath_);
                break;
            case StarterOutcome::kNoElevation:
                statusText_ +=
                    ". To capture, start vexa again and authorise the capture starter "
                    "when asked, or let the members of the capture group capture "
                    "without a password: pkexec " +
                    starterPath_ + " inst \"" + folder + "\", then sudo usermod -aG " +
                    kDefaultCaptureGroupName + " USER";
                break;
            default:
                break;  // the reason says what to do
        }
        return;
    }
    // No adapters means a driver was enabled but no source came of it, or a direct capture
    // reported no network interface; every other case is a plain failure.
    if (!drivers_.empty() || (direct && why.find("no network interface") != std::string::npos)) {
        status_ = CaptureManagerStatus::kNoAdapters;
        AddNote(why.empty() ? "No capture adapter could be opened." : why);
        return;
    }
    status_ = CaptureManagerStatus::kFailed;
    AddNote(why.empty() ? "Capture could not be started." : why);
}

void CCaptureManager::AddNote(const std::string& text) {
    if (text.empty()) return;
    // Notes are separated by newlines, and empty texts are ignored above.
    if (!statusText_.empty()) statusText_ += '\n';
    statusText_ += text;
}

void CCaptureManager::Shutdown() {
    // Nothing asks the sources about their links any more.
    watch_.reset();
    // Each source is closed before it goes, so no capture thread runs when
    // the devices close.
    for (auto& source : sources_) source->Close();
    sources_.clear();
    for (auto& device : devices_) device->Close();
    devices_.clear();
    for (auto& driver : drivers_) {
        driver->Disable();
        driver->Close();
        // The exit code is read again after Close, so the last value reported by each driver is
        // kept.
        starterExitCode_ = driver->StarterExitCode();
    }
    drivers_.clear();
    // -1 means no source and so no buffer size.
    largestBufferSize_ = -1;
}
