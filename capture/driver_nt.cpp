#include "capture/driver_nt.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_privilege.h"
#include "platform/capture/starter_capture_adapter.h"

using namespace platform;

namespace {

constexpr const char* kStarterFileName = "Wirekeep";
// The starter's end is awaited this long after the program lets it go.
constexpr int kStarterEndWaitMs = 5000;
// How often the program looks for the starter's socket while it starts.
constexpr auto kConnectRetry = std::chrono::milliseconds(20);
constexpr int kStatusPollMs = 100;
// pkexec's exit codes when the user dismissed the request or was not allowed.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

std::string FindPkexec() {
    for (const char* path : {"/usr/bin/pkexec", "/bin/pkexec"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return {};
}

}  // namespace

std::string DefaultStarterPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return kStarterFileName;
    return (self.parent_path() / kStarterFileName).string();
}

CDriverNT::CDriverNT(CaptureOptions options) : options_(std::move(options)), throughStarter_(false) {}

CDriverNT::CDriverNT(StarterSettings starter)
    : throughStarter_(true),
      launch_(std::move(starter.launch)),
      starterPath_(starter.starterPath.empty() ? DefaultStarterPath() : starter.starterPath) {}

CDriverNT::~CDriverNT() { Close(); }

const std::string& CDriverNT::StarterFolder() const {
    static const std::string none;
    return folder_ ? folder_->Path() : none;
}

bool CDriverNT::Open() {
    if (open_) return true;
    if (throughStarter_) {
        open_ = RunStarter("temp");
        return open_;
    }
    backend_ = CaptureBackend::Create(options_);
    statusText_ = backend_->StatusText();
    open_ = backend_->Status() == CaptureBackendStatus::kReady;
    if (!open_) backend_.reset();
    return open_;
}

bool CDriverNT::Close() {
    if (!open_) return false;
    if (throughStarter_) {
        // Hanging up is the release of the starter's hold on the captures.
        if (connection_) connection_->HangUp();
        connection_.reset();
        EndStarter(kStarterEndWaitMs);
        folder_.reset();
    } else {
        backend_.reset();
    }
    open_ = false;
    return true;
}

int CDriverNT::AdapterCount() const {
    if (throughStarter_) return connection_ ? starterAdapters_ : 0;
    return backend_ ? backend_->AdapterCount() : 0;
}

std::unique_ptr<CaptureDeviceHandle> CDriverNT::OpenDevice(int number, std::string* error) const {
    if (throughStarter_ && connection_) {
        if (number < 0 || number >= starterAdapters_) {
            *error = "There is no capture adapter number " + std::to_string(number) + ".";
            return nullptr;
        }
        return StarterCaptureAdapter::Open(connection_, number, error);
    }
    if (!backend_) {
        *error = statusText_.empty() ? "The capture driver is not open." : statusText_;
        return nullptr;
    }
    return backend_->OpenDevice(number, error);
}

std::unique_ptr<StarterProcess> CDriverNT::Launch(const std::vector<std::string>& words) {
    std::string error;
    std::unique_ptr<StarterProcess> process;
    if (launch_) {
        process = launch_(words, &error);
    } else if (words[0] == "temp" && FileHasCaptureCapabilities(starterPath_)) {
        // Installed: the starter's own capabilities suffice, no password.
        process = StarterProcess::Start(starterPath_, words, &error);
    } else {
        const std::string pkexec = FindPkexec();
        if (pkexec.empty()) {
            outcome_ = StarterOutcome::kNoElevation;
            statusText_ = "pkexec is not installed, so the capture starter cannot be given the "
                          "privilege to capture.";
            return nullptr;
        }
        std::vector<std::string> args{starterPath_};
        args.insert(args.end(), words.begin(), words.end());
        process = StarterProcess::Start(pkexec, args, &error);
    }
    if (!process) {
        outcome_ = StarterOutcome::kEndedEarly;
        statusText_ = error;
    }
    return process;
}

bool CDriverNT::RunStarter(const std::string& word) {
    outcome_ = StarterOutcome::kNotRun;
    exitCode_ = -1;
    if (access(starterPath_.c_str(), X_OK) != 0) {
        outcome_ = StarterOutcome::kMissing;
        statusText_ = "The capture starter " + starterPath_ + " is missing.";
        return false;
    }
    if (word == "temp") return RunTemporary();
    const std::string folder = std::filesystem::path(starterPath_).parent_path().string();
    std::unique_ptr<StarterProcess> process = Launch({word, "\"" + folder + "\""});
    if (!process) return false;
    int code = -1;
    process->WaitEnd(-1, &code);
    exitCode_ = code;
    return code == 0;
}

bool CDriverNT::RunTemporary() {
    std::string error;
    folder_ = PrivateRuntimeFolder::Make(&error);
    if (!folder_) {
        outcome_ = StarterOutcome::kFailed;
        statusText_ = error;
        return false;
    }
    const std::string prefix = "om" + std::to_string(static_cast<unsigned>(getpid()));
    process_ = Launch({"temp", "\"" + folder_->Path() + "\"", prefix});
    if (!process_ || !WaitForStatus(prefix)) {
        connection_.reset();
        EndStarter(kStarterEndWaitMs);
        folder_.reset();
        return false;
    }
    return true;
}

bool CDriverNT::WaitForStatus(const std::string& prefix) {
    std::unique_ptr<StarterConnection> connection;
    for (;;) {
        int code = -1;
        if (process_->WaitEnd(0, &code)) {
            exitCode_ = code;
            const bool refused = !launch_ && (code == kPkexecDismissed || code == kPkexecNotAuthorised);
            outcome_ = refused ? StarterOutcome::kNoElevation : StarterOutcome::kEndedEarly;
            if (statusText_.empty() || outcome_ == StarterOutcome::kNoElevation) {
                statusText_ = refused ? "The request for the capture privilege was dismissed or "
                                        "not allowed."
                                      : "The capture starter ended with code " +
                                            std::to_string(code) + " before it could capture.";
            }
            return false;
        }
        if (!connection) {
            if (StarterConnection::Connect(folder_->Fd(), prefix, process_->Pid(), &connection) !=
                StarterConnection::ConnectResult::kConnected) {
                std::this_thread::sleep_for(kConnectRetry);
            }
            continue;
        }
        StarterMessage status;
        const ChannelResult got = connection->AwaitStatus(kStatusPollMs, &status);
        if (got == ChannelResult::kDone && status.header.type == 0) continue;  // not yet
        if (got == ChannelResult::kDone &&
            status.header.type == static_cast<uint32_t>(starter::MessageType::kSucceeded)) {
            starterAdapters_ =
                static_cast<int>(std::min<uint32_t>(status.header.value, kMaxCaptureDevices));
            connection_ = std::move(connection);
            outcome_ = StarterOutcome::kServing;
            statusText_.clear();
            return true;
        }
        if (got == ChannelResult::kDone &&
            status.header.type == static_cast<uint32_t>(starter::MessageType::kFailed)) {
            outcome_ = StarterOutcome::kFailed;
            statusText_ = PayloadText(status.payload);
            if (statusText_.empty()) statusText_ = "The capture starter could not capture.";
        } else {
            outcome_ = StarterOutcome::kEndedEarly;
            statusText_ = "The capture starter hung up without a word.";
        }
        connection->HangUp();
        return false;
    }
}

void CDriverNT::EndStarter(int timeoutMs) {
    if (!process_) return;
    int code = -1;
    if (process_->WaitEnd(timeoutMs, &code)) exitCode_ = code;
    process_.reset();
}
