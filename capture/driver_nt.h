#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/driver.h"
#include "platform/capture/capture_backend.h"
#include "platform/capture/starter_client.h"

// Starts the capture starter with its command words (argv after the program
// name); null with *error set when it cannot be started.
using StarterLauncher = std::function<std::unique_ptr<platform::StarterProcess>(
    const std::vector<std::string>& words, std::string* error)>;

// How the program reaches its capture starter.
struct StarterSettings {
    // The starter's file; empty: "Wirekeep" in the program's own folder.
    std::string starterPath;
    // Empty: the starter is run directly when its file holds the capture
    // capabilities, otherwise through pkexec.
    StarterLauncher launch;
    // How long the program waits for the starter to connect and report,
    // the authorisation included; then it gives up.
    int answerTimeoutMs = 120'000;
    // Asked again and again during that wait: true when the program no
    // longer wants the starter (it was asked to end), which ends the wait
    // at once. Called on the waiting thread.
    std::function<bool()> cancelled;
};

// How a run of the starter ended, for what the user is told.
enum class StarterOutcome {
    kNotRun,
    kServing,      // it holds the captures for the program
    kMissing,      // no starter file
    kNoElevation,  // no pkexec, or the user did not authorise it
    kFailed,       // it ran and said why it could not capture
    kEndedEarly,   // it ended without a word (see the exit code)
    kNoAnswer,     // it did not report in time, or its socket was not its own
    kUnsafe,       // users other than root could change it: not started as root
    kNotInGroup,   // installed for the capture group, which this user is not in
};

// The capture driver. A program that may capture itself opens the capture
// back end in-process (live adapters, or the replayed files the options
// name), and its devices open by number 0..9 (device names
// "omcap0".."omcap9"). Otherwise Open runs the starter, which opens the
// captures with the privilege the program lacks and serves them over its
// socket; the connection is the program's hold on them, and Close lets go and
// gives the starter 5 s to end.
class CDriverNT final : public CDriver {
  public:
    explicit CDriverNT(platform::CaptureOptions options);
    explicit CDriverNT(StarterSettings starter);
    ~CDriverNT() override;

    bool Open() override;
    bool Close() override;
    bool Enable() override { return open_; }
    bool Disable() override { return true; }
    std::string GetDeviceName() const override { return "omcap"; }

    // Runs the starter with a command word: "temp" serves the captures until
    // Close; "inst"/"install" and "uninst"/"uninstall" (folder: the starter's
    // own) end by themselves, and succeed when the starter exits with 0.
    bool RunStarter(const std::string& word);

    // Device `number` (0..9), or null with *error set: no such adapter, or
    // it cannot be captured.
    std::unique_ptr<platform::CaptureDeviceHandle> OpenDevice(int number, std::string* error) const;

    // Device `number` opened again after its adapter was removed and made
    // again under its name: a serving starter is first asked to open its
    // adapter again. Null with *error set while it is not back.
    std::unique_ptr<platform::CaptureDeviceHandle> ReopenDevice(int number,
                                                                std::string* error) const;
    // Whether ReopenDevice can work: always for captures the program opens
    // itself, and for a starter that answers the request.
    bool MayReopen() const;

    // How many devices the back end or the starter numbered (0 when not open).
    int AdapterCount() const;

    // Why there is no capture, or notes on replayed files; for the user.
    const std::string& StatusText() const { return statusText_; }
    // What to do about a serving starter of another protocol version (it
    // then serves what both know); empty when the versions agree.
    const std::string& StarterVersionText() const { return versionNote_; }

    bool ThroughStarter() const { return throughStarter_; }
    // The starter serves: it is connected and was neither let go nor ended.
    bool StarterServes() const { return connection_ && connection_->Alive(); }
    const std::string& StarterPath() const { return starterPath_; }
    StarterOutcome LastStarterOutcome() const { return outcome_; }
    // The starter's (or pkexec's) exit code once it ended, else -1.
    int StarterExitCode() const { return exitCode_; }

  private:
    // Decides how the starter runs (directly when installed and allowed,
    // else through pkexec); false with the outcome set when it must not run.
    bool ChooseElevation(const std::string& word);
    bool RunTemporary();
    // Waits for the starter's socket named `prefix` in the private folder,
    // then for its status on it.
    bool WaitForStatus(const std::string& prefix);
    void GiveUpOnStarter(const std::string& why);
    std::unique_ptr<platform::StarterProcess> Launch(const std::vector<std::string>& words);
    void EndStarter(int timeoutMs);

    const platform::CaptureOptions options_;
    const bool throughStarter_;
    StarterLauncher launch_;
    int answerTimeoutMs_ = 0;
    std::function<bool()> cancelled_;
    std::string starterPath_;
    std::string runPath_;  // the starter's path as it is run
    bool runDirectly_ = false;
    std::unique_ptr<platform::CaptureBackend> backend_;
    std::unique_ptr<platform::PrivateRuntimeFolder> folder_;
    std::unique_ptr<platform::StarterProcess> process_;
    std::shared_ptr<platform::StarterConnection> connection_;
    int starterAdapters_ = 0;
    StarterOutcome outcome_ = StarterOutcome::kNotRun;
    int exitCode_ = -1;
    std::string statusText_;
    std::string versionNote_;
};

// The starter: "Wirekeep" in the program's own folder when only root can
// change it there, else the installed starter when there is one.
std::string DefaultStarterPath();

// For the user: the command that installs the starter where pkexec may run
// it, and how a user joins the capture group of an installed starter (or,
// for a user the system lists in the group already, that the session must
// be started again to have it).
std::string StarterInstallAdvice(const std::string& starter);
// What to do about a starter of protocol `version`: install the starter of
// this program again; empty for this program's own version.
std::string StarterVersionNote(uint32_t version);
std::string CaptureGroupAdvice(const std::string& starter);
