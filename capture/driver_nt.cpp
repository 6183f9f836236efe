#include "capture/driver_nt.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_privilege.h"
#include "platform/capture/root_owned_file.h"
#include "platform/capture/starter_capture_adapter.h"
#include "platform/user_account.h"

using namespace platform;

namespace {

constexpr const char* kStarterFileName = "Wirekeep";
constexpr const char* kInstalledStarterPath = VEXA_INSTALLED_STARTER;
// The starter's end is awaited this long after the program lets it go.
constexpr int kStarterEndWaitMs = 5000;
// How often the program looks for the starter's socket while it starts.
constexpr auto kConnectRetry = std::chrono::milliseconds(20);
constexpr int kStatusPollMs = 100;
// pkexec's exit codes: the user dismissed the request; not authorised, or
// pkexec itself failed (no polkit authority, no authentication agent).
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
    const std::string beside =
        ec ? kStarterFileName : (self.parent_path() / kStarterFileName).string();
    // A starter beside the program that only root can change is used;
    // otherwise the installed one, when there is one.
    std::string why;
    if (!RootOwnedPath(beside, &why).empty() ||
        !std::filesystem::exists(kInstalledStarterPath, ec)) {
        return beside;
    }
    return kInstalledStarterPath;
}

std::string StarterVersionNote(uint32_t version) {
    if (version < starter::kProtocolVersion) {
        return "the installed capture starter is older than this vexa: run "
               "scripts/install-starter";
    }
    if (version > starter::kProtocolVersion) {
        return "the installed capture starter is newer than this vexa: run "
               "scripts/install-starter of this vexa";
    }
    return {};
}

std::string StarterInstallAdvice(const std::string& starter) {
    return std::string("sudo install -D -o root -g root -m 0755 ") + starter + " " +
           kInstalledStarterPath +
           " (scripts/install-starter does it, with the starter's polkit "
           "action)";
}

std::string CaptureGroupAdvice(const std::string& starter) {
    struct stat st {};
    std::string group = "of the capture starter";
    std::string user = "USER";
    const std::optional<UserAccount> account = FindUserAccount(getuid());
    if (account) user = account->name;
    bool listed = false;
    if (stat(starter.c_str(), &st) == 0) {
        if (const std::optional<GroupEntry> entry = FindGroup(st.st_gid)) {
            group = entry->name;
            // The system lists the user in the group (or it is the user's own
            // group), but this session was started before: it has not got it.
            listed = (account && account->gid == st.st_gid) ||
                     std::find(entry->members.begin(), entry->members.end(), user) !=
                         entry->members.end();
        }
    }
    if (listed) {
        return "Capture is limited to the members of the group " + group +
               ". This user is one "
               "of them, but this session was started before the user joined it: log out and "
               "log in again, then start the program again.";
    }
    return "Capture is limited to the members of the group " + group +
           ", and this user is not one of them. An administrator allows a user with: sudo usermod "
           "-aG " +
           group + " " + user + " (it takes effect at the user's next login).";
}

CDriverNT::CDriverNT(CaptureOptions options)
    : options_(std::move(options)), throughStarter_(false) {}

CDriverNT::CDriverNT(StarterSettings starter)
    : throughStarter_(true),
      launch_(std::move(starter.launch)),
      answerTimeoutMs_(starter.answerTimeoutMs),
      cancelled_(std::move(starter.cancelled)),
      starterPath_(starter.starterPath.empty() ? DefaultStarterPath() : starter.starterPath) {}

CDriverNT::~CDriverNT() { Close(); }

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

std::unique_ptr<CaptureDeviceHandle> CDriverNT::ReopenDevice(int number, std::string* error) const {
    if (!throughStarter_) return OpenDevice(number, error);
    return StarterCaptureAdapter::Reopen(connection_, number, error);
}

bool CDriverNT::MayReopen() const {
    return !throughStarter_ || (connection_ && connection_->Answers(starter::MessageType::kReopen));
}

std::unique_ptr<StarterProcess> CDriverNT::Launch(const std::vector<std::string>& words) {
    std::string error;
    std::unique_ptr<StarterProcess> process;
    if (launch_) {
        process = launch_(words, &error);
    } else if (runDirectly_) {
        // Installed: the starter's own capabilities suffice, no password.
        process = StarterProcess::Start(runPath_, words, &error);
    } else {
        const std::string pkexec = FindPkexec();
        if (pkexec.empty()) {
            outcome_ = StarterOutcome::kNoElevation;
            statusText_ =
                "pkexec is not installed, so the capture starter cannot be given the "
                "privilege to capture.";
            return nullptr;
        }
        std::vector<std::string> args{runPath_};
        args.insert(args.end(), words.begin(), words.end());
        process = StarterProcess::Start(pkexec, args, &error);
    }
    if (!process) {
        outcome_ = StarterOutcome::kEndedEarly;
        statusText_ = error;
    }
    return process;
}

bool CDriverNT::ChooseElevation(const std::string& word) {
    runPath_ = starterPath_;
    runDirectly_ = false;
    if (launch_) return true;
    if (word == "temp" && FileHasCaptureCapabilities(starterPath_)) {
        if (access(starterPath_.c_str(), X_OK) == 0) {
            runDirectly_ = true;
            return true;
        }
        outcome_ = StarterOutcome::kNotInGroup;
        statusText_ = CaptureGroupAdvice(starterPath_);
        return false;
    }
    // pkexec runs the starter as root: only a file that nobody but root can
    // change, along its whole path, is started that way.
    std::string why;
    runPath_ = RootOwnedPath(starterPath_, &why);
    if (runPath_.empty()) {
        outcome_ = StarterOutcome::kUnsafe;
        statusText_ =
            "The capture starter is not started with privilege: " + why +
            ". Install it where only root can change it: " + StarterInstallAdvice(starterPath_) +
            ".";
        return false;
    }
    return true;
}

bool CDriverNT::RunStarter(const std::string& word) {
    outcome_ = StarterOutcome::kNotRun;
    exitCode_ = -1;
    versionNote_.clear();
    struct stat st {};
    if (stat(starterPath_.c_str(), &st) != 0) {
        outcome_ = StarterOutcome::kMissing;
        statusText_ = "The capture starter " + starterPath_ + " is missing.";
        return false;
    }
    if (!ChooseElevation(word)) return false;
    if (word == "temp") return RunTemporary();
    const std::string folder = std::filesystem::path(runPath_).parent_path().string();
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
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(answerTimeoutMs_);
    for (;;) {
        if (cancelled_ && cancelled_()) {
            GiveUpOnStarter(
                "The program was asked to end while it waited for the capture starter.");
            return false;
        }
        if (std::chrono::steady_clock::now() > until) {
            GiveUpOnStarter("The capture starter did not report within " +
                            std::to_string(answerTimeoutMs_ / 1000) +
                            " s (was the request for the capture privilege left unanswered?).");
            return false;
        }
        int code = -1;
        if (process_->WaitEnd(0, &code)) {
            exitCode_ = code;
            const bool throughPkexec = !launch_ && !runDirectly_;
            const bool refused =
                throughPkexec && (code == kPkexecDismissed || code == kPkexecNotAuthorised);
            outcome_ = refused ? StarterOutcome::kNoElevation : StarterOutcome::kEndedEarly;
            if (statusText_.empty() || outcome_ == StarterOutcome::kNoElevation) {
                // The starter, or pkexec when it could not run it (no polkit
                // authority, no authentication agent), says why on standard
                // error.
                const std::string reason = process_->LastErrorLine();
                const std::string because = reason.empty() ? "." : ": " + reason;
                if (refused && code == kPkexecDismissed) {
                    statusText_ = "The request for the capture privilege was dismissed" + because;
                } else if (refused) {
                    statusText_ = "pkexec did not run the capture starter" + because;
                } else {
                    statusText_ = "The capture starter ended with code " + std::to_string(code) +
                                  " before it could capture" + because;
                }
            }
            return false;
        }
        if (!connection) {
            switch (
                StarterConnection::Connect(folder_->Fd(), prefix, process_->Pid(), &connection)) {
                case StarterConnection::ConnectResult::kConnected:
                    break;
                case StarterConnection::ConnectResult::kNotYet:
                    std::this_thread::sleep_for(kConnectRetry);
                    break;
                case StarterConnection::ConnectResult::kWrongPeer:
                    GiveUpOnStarter(
                        "The socket in the capture starter's folder does not belong "
                        "to the starter; it is not used.");
                    return false;
                case StarterConnection::ConnectResult::kFailed:
                    GiveUpOnStarter("The capture starter's socket cannot be reached: " +
                                    std::string(std::strerror(errno)) + ".");
                    return false;
            }
            continue;
        }
        StarterMessage status;
        const ChannelResult got = connection->AwaitStatus(kStatusPollMs, &status);
        if (got == ChannelResult::kDone && status.header.type == 0) continue;  // not yet
        starter::Announcement announced{};
        if (got == ChannelResult::kDone &&
            status.header.type == static_cast<uint32_t>(starter::MessageType::kSucceeded) &&
            StarterConnection::ReadAnnouncement(status, &announced)) {
            starterAdapters_ =
                static_cast<int>(std::min<uint32_t>(status.header.value, kMaxCaptureDevices));
            connection->SetAnnouncement(announced);
            connection->SetLastWords(process_->LastErrorLineLater());
            connection_ = std::move(connection);
            outcome_ = StarterOutcome::kServing;
            statusText_.clear();
            versionNote_ = StarterVersionNote(announced.version);
            return true;
        }
        if (got == ChannelResult::kDone &&
            status.header.type == static_cast<uint32_t>(starter::MessageType::kFailed)) {
            outcome_ = StarterOutcome::kFailed;
            statusText_ = PayloadText(status.payload);
            if (statusText_.empty()) statusText_ = "The capture starter could not capture.";
        } else if (got == ChannelResult::kDone &&
                   status.header.type == static_cast<uint32_t>(starter::MessageType::kSucceeded)) {
            outcome_ = StarterOutcome::kFailed;
            statusText_ =
                "The capture starter's answer cannot be read: run "
                "scripts/install-starter.";
        } else {
            outcome_ = StarterOutcome::kEndedEarly;
            statusText_ = "The capture starter hung up without a word.";
        }
        connection->HangUp();
        return false;
    }
}

void CDriverNT::GiveUpOnStarter(const std::string& why) {
    outcome_ = StarterOutcome::kNoAnswer;
    statusText_ = why;
    // pkexec still asking for the password ends with its request; a starter
    // that already runs as root cannot be signalled and ends by itself once
    // it is not connected to in time (or hung up on).
    process_->Signal(SIGTERM);
}

void CDriverNT::EndStarter(int timeoutMs) {
    if (!process_) return;
    int code = -1;
    if (process_->WaitEnd(timeoutMs, &code)) exitCode_ = code;
    process_.reset();
}
