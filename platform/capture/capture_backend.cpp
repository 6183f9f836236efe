/*
 * Decides at start-up whether capture comes from replay files named in the environment or from
 * live Ethernet interfaces, and opens adapters by number for either source. FromEnvironment reads
 * the options, and Create builds the backend and loads that source once. Status and notes for the
 * user build up in `statusText_`, one line per note. OpenDevice then maps a number to a replay
 * file or to an interface looked up again by name.
 */
#include "platform/capture/capture_backend.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/capture/capture_contract.h"
#include "platform/capture/live_capture_adapter.h"
#include "platform/capture/replay_capture_adapter.h"

namespace platform {

namespace {

constexpr const char* kReplayVariable = "VEXA_REPLAY";
constexpr const char* kReplayPaceVariable = "VEXA_REPLAY_PACE";

// Live capture needs a packet socket; trying to make one is the precise test.
bool MayCapture(std::string* why) {
    // The probe socket is closed at once. Only whether it could be made matters.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    // A permission error gets an explanation of how capture is granted. Any other error gets the
    // system's error text.
    if (errno == EPERM || errno == EACCES) {
        *why =
            "Live capture is off: this program has no permission to capture network traffic. "
            "Capture goes through the capture starter: an administrator installs it with "
            "scripts/install-starter, and members of its capture group capture without a "
            "password.";
    } else {
        *why = std::string("Live capture is off: this system offers no packet capture (") +
               std::strerror(errno) + ").";
    }
    return false;
}

}  // namespace

CaptureOptions CaptureOptions::FromEnvironment() {
    CaptureOptions options;
    if (const char* files = std::getenv(kReplayVariable)) {
        std::stringstream list(files);
        std::string file;
        // The list is split on colons, and empty entries are skipped, so "a::b" gives two files.
        while (std::getline(list, file, ':')) {
            if (!file.empty()) options.replayFiles.push_back(file);
        }
    }
    if (const char* pace = std::getenv(kReplayPaceVariable); pace && *pace) {
        char* end = nullptr;
        // The whole value must parse as a number.
        const double speed = std::strtod(pace, &end);
        // The !(speed >= 0) form also rejects NaN. A rejected value leaves the default replay
        // speed and records the problem instead.
        if (*end != '\0' || !(speed >= 0) || speed > 1e9) {
            options.settingProblem = std::string(kReplayPaceVariable) + "=\"" + pace +
                                     "\" is not a speed factor; replaying as fast as read.";
        } else {
            options.replaySpeed = speed;
        }
    }
    return options;
}

std::unique_ptr<CaptureBackend> CaptureBackend::Create(const CaptureOptions& options) {
    std::unique_ptr<CaptureBackend> backend(new CaptureBackend(options));
    // The setting problem is noted first, so it comes before any note from loading.
    if (!options.settingProblem.empty()) backend->AddNote(options.settingProblem);
    // Any listed replay file puts the backend in replay mode, and no live interfaces are looked
    // for.
    if (backend->replay_) {
        backend->LoadReplayFiles();
    } else {
        backend->FindInterfaces();
    }
    return backend;
}

CaptureBackend::CaptureBackend(const CaptureOptions& options)
    : options_(options), replay_(!options.replayFiles.empty()) {}

int CaptureBackend::AdapterCount() const {
    return static_cast<int>(replay_ ? files_.size() : interfaces_.size());
}

void CaptureBackend::AddNote(const std::string& text) {
    // Notes are joined with newlines.
    if (!statusText_.empty()) statusText_ += '\n';
    statusText_ += text;
}

void CaptureBackend::FindInterfaces() {
    std::string why;
    // The privilege probe runs before interfaces are listed, so a user who may not capture sees
    // why rather than an empty list.
    if (!MayCapture(&why)) {
        status_ = CaptureBackendStatus::kNoPrivilege;
        AddNote(why);
        return;
    }
    interfaces_ = ListEthernetInterfaces();
    if (interfaces_.empty()) {
        status_ = CaptureBackendStatus::kNoAdapters;
        AddNote("Live capture is off: no network interface with Ethernet framing was found.");
        return;
    }
    if (interfaces_.size() > kMaxCaptureDevices) {
        std::string left;
        // Interfaces past the limit are named in the note and then cut off. The kept ones are the
        // first kMaxCaptureDevices in listing order.
        for (size_t i = kMaxCaptureDevices; i < interfaces_.size(); ++i) {
            left += (left.empty() ? "" : ", ") + interfaces_[i].name;
        }
        AddNote("Only the first 10 interfaces are captured; left out: " + left + ".");
        interfaces_.resize(kMaxCaptureDevices);
    }
}

void CaptureBackend::LoadReplayFiles() {
    for (const std::string& path : options_.replayFiles) {
        // Each path past the limit gets its own note and is skipped.
        if (files_.size() == kMaxCaptureDevices) {
            AddNote("Only 10 capture files can be replayed; left out: " + path);
            continue;
        }
        std::string error;
        std::shared_ptr<const ReplayFile> file = ReplayFile::Load(path, &error);
        if (!file) {
            AddNote("Cannot replay " + error);
            continue;
        }
        // A damaged file is still replayed, and its damage report is noted.
        if (!file->Damage().empty()) AddNote(file->Damage());
        files_.push_back(std::move(file));
    }
    if (files_.empty()) {
        status_ = CaptureBackendStatus::kNoAdapters;
        AddNote("No capture file could be replayed.");
    }
}

std::unique_ptr<CaptureDeviceHandle> CaptureBackend::OpenDevice(int number,
                                                                std::string* error) const {
    // A number out of range is refused with an error text, whatever the mode.
    if (number < 0 || number >= AdapterCount()) {
        *error = "There is no capture adapter number " + std::to_string(number) + ".";
        return nullptr;
    }
    const size_t i = static_cast<size_t>(number);
    if (replay_) return ReplayCaptureAdapter::Open(files_[i], number, options_.replaySpeed, error);
    // The number stays with the name: an interface removed and made again
    // under it is opened as it is now.
    const std::optional<NetInterface> now = FindEthernetInterface(interfaces_[i].name);
    if (!now) {
        *error = NoSuchInterfaceText(interfaces_[i].name);
        return nullptr;
    }
    return LiveCaptureAdapter::Open(*now, number, options_.kernelBufferBytes, error);
}

}  // namespace platform
