#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/capture/starter_channel.h"
#include "platform/process_folder.h"

namespace platform {

// A folder of the user's runtime folder ($XDG_RUNTIME_DIR, else $TMPDIR or
// /tmp) that only the user can enter: the starter's socket lives in it. The
// folder and whatever the starter left in it go when the object goes; its
// name "vexa-<pid>-XXXXXX" lets a later program remove the folders of
// programs that ended without removing theirs.
class PrivateRuntimeFolder {
public:
    static std::unique_ptr<PrivateRuntimeFolder> Make(std::string* error);
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

    const std::string& Path() const { return folder_.Path(); }
    // The folder itself, held open so that the socket is found under it
    // whatever becomes of the path.
    int Fd() const { return fd_; }

private:
    PrivateRuntimeFolder() = default;
    ProcessFolder folder_;
    int fd_ = -1;
};

// A started starter process (its process id is the pid of the program that
// pkexec replaces itself with, so it stays the starter's).
class StarterProcess {
public:
    // Starts `program` with `args` (argv[1..]) without a shell; standard
    // input and output are the caller's. What it writes to standard error
    // goes on to the caller's, and its last line is kept as the reason of a
    // refusal. Null with *error set when it cannot start.
    static std::unique_ptr<StarterProcess> Start(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 std::string* error);
    // Takes over a process started otherwise (tests start it in namespaces).
    explicit StarterProcess(pid_t pid) : pid_(pid) {}
    ~StarterProcess();

    // The last line the ended process wrote to standard error, without its
    // control characters and cut to a few hundred characters; empty when it
    // wrote none or was not started by Start.
    std::string LastErrorLine();

    pid_t Pid() const { return pid_; }
    // Waits up to timeoutMs (-1: without limit) for the end; true once it
    // ended, with its exit code (128 + signal when killed).
    bool WaitEnd(int timeoutMs, int* exitCode);
    bool Ended() const { return ended_; }
    int ExitCode() const { return exitCode_; }

private:
    class ErrorStream;

    pid_t pid_;
    bool ended_ = false;
    int exitCode_ = -1;
    std::shared_ptr<ErrorStream> errors_;
};

// The program's end of the conversation with a serving starter. Requests
// from several threads are answered one at a time. Closing it (or the
// program's end) tells the starter to release the captures and end.
class StarterConnection {
public:
    enum class ConnectResult { kConnected, kNotYet, kWrongPeer, kFailed };

    // Connects to the socket `prefix` in the folder; when expectedPid > 0 the
    // peer must be that process (anything else is not our starter).
    static ConnectResult Connect(int folderFd, const std::string& prefix, pid_t expectedPid,
                                 std::unique_ptr<StarterConnection>* connection);
    ~StarterConnection();

    // Waits up to timeoutMs for the starter's status message. kDone with the
    // message; kClosed when the starter hung up without one; kBroken on
    // anything else but the time running out, which gives kDone with an
    // empty header type 0.
    ChannelResult AwaitStatus(int timeoutMs, StarterMessage* status);

    // One request and its answer, which must be of type `answer`.
    bool Transact(starter::MessageType request, uint32_t device, uint32_t value,
                  starter::MessageType answer, StarterMessage* reply);

    // False once the starter hung up.
    bool Alive() const;
    // Lets the starter go; requests fail from then on.
    void HangUp();
    int Fd() const { return fd_; }

private:
    explicit StarterConnection(int fd) : fd_(fd) {}
    int fd_;
    std::mutex mutex_;
};

}  // namespace platform
