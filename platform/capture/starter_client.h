#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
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
// pkexec replaces itself with, so it stays the starter's). A thread of its own
// waits for the process's end and reaps it at once, whether it ended by
// itself, was killed or was let go: no ended starter lingers as a zombie
// while the program runs. It is signalled through a descriptor of the
// process taken before it could be reaped, so a signal never reaches another
// process that was given its id later.
class StarterProcess {
  public:
    // Starts `program` with `args` (argv[1..]) without a shell; standard
    // input and output are the caller's. What it writes to standard error
    // goes on to the caller's, and its last line is kept as the reason of a
    // refusal. Null with *error set when it cannot start.
    static std::unique_ptr<StarterProcess> Start(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 std::string* error);
    // Takes over a child process started otherwise (tests start it in
    // namespaces), not reaped yet; from here on it is reaped here.
    explicit StarterProcess(pid_t pid);
    ~StarterProcess();

    // The last line the ended process wrote to standard error, without its
    // control characters and cut to a few hundred characters; empty when it
    // wrote none or was not started by Start.
    std::string LastErrorLine();
    // The same, asked later from any thread: the function stays usable after
    // this object is gone.
    std::function<std::string()> LastErrorLineLater() const;

    pid_t Pid() const { return pid_; }
    // Waits up to timeoutMs (-1: without limit) for the end; true once it
    // ended, with its exit code (128 + signal when killed; -1 when it was
    // reaped elsewhere).
    bool WaitEnd(int timeoutMs, int* exitCode);
    bool Ended() const;
    // Sends `signal` unless the process ended; false when it was not sent.
    bool Signal(int signal) const;

  private:
    // A child whose standard error comes through `errorFd` (the read end of
    // its pipe, which the object then owns).
    static std::unique_ptr<StarterProcess> Adopt(pid_t pid, int errorFd);
    int ExitCode() const;
    class ErrorStream;
    struct Reaper;

    pid_t pid_;
    int pidFd_;
    std::shared_ptr<Reaper> reaper_;
    std::shared_ptr<ErrorStream> errors_;
};

// The program's end of the conversation with a serving starter. Requests
// from several threads are answered one at a time, each within a time limit.
// Closing it (or the program's end) tells the starter to release the
// captures and end.
class StarterConnection {
  public:
    enum class ConnectResult { kConnected, kNotYet, kWrongPeer, kFailed };

    // How long a request waits for its turn and its answer. A starter that
    // does not answer by then no longer serves: it is hung up on.
    static constexpr std::chrono::milliseconds kAnswerWait{5000};
    // A serving starter answers whatever holds the line well within it; one
    // that does not answer holds up a closing list no longer.
    static constexpr std::chrono::milliseconds kTellLineWait{250};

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

    // Reads the announcement of a "succeeded" status: none is version 1.
    // False when the payload is too short to be one.
    static bool ReadAnnouncement(const StarterMessage& status, starter::Announcement* announced);
    // What the starter announced; until then, version 1.
    void SetAnnouncement(const starter::Announcement& announced) { announced_ = announced; }
    // Whether the starter answers `request`; no other request is sent.
    bool Answers(starter::MessageType request) const {
        return (announced_.requests & starter::RequestBit(request)) != 0;
    }

    // One request and its answer, which must be of type `answer`, within
    // kAnswerWait; a starter that does not answer in time is hung up on.
    bool Transact(starter::MessageType request, uint32_t device, uint32_t value,
                  starter::MessageType answer, StarterMessage* reply);
    // A question that may go unasked or unanswered: not asked while another
    // request is on the line or an earlier answer is still owed, and its
    // answer awaited at most `wait`. An answer that comes later is owed and
    // thrown away when it comes; the starter serves on.
    bool Ask(starter::MessageType request, uint32_t device, uint32_t value,
             starter::MessageType answer, StarterMessage* reply, std::chrono::milliseconds wait);

    // Sends `request` without waiting for its answer, which is owed and
    // thrown away when it comes: for a request nobody waits on (reception
    // stopped as the last list closes, on the thread the window waits for).
    // The line is awaited at most kTellLineWait; false when it stayed busy or
    // the request could not be sent.
    bool Tell(starter::MessageType request, uint32_t device, uint32_t value);

    // False once the starter hung up (or was hung up on).
    bool Alive() const;
    // Lets the starter go; requests fail from then on.
    void HangUp();
    int Fd() const { return fd_; }

    // Where the starter's last words can be had once it ended (its standard
    // error's last line).
    void SetLastWords(std::function<std::string()> lastWords) { lastWords_ = std::move(lastWords); }
    // Why the starter no longer serves, for the user: it did not answer in
    // time, or it ended (with its last words when it left any); and how
    // capture comes back.
    std::string EndText() const;

  private:
    using Clock = std::chrono::steady_clock;

    explicit StarterConnection(int fd) : fd_(fd) {}
    // With the line held: takes the answers still owed, sends the request and
    // receives its answer by `deadline`. kTimedOut leaves the answer owed.
    ChannelResult Exchange(starter::MessageType request, uint32_t device, uint32_t value,
                           Clock::time_point deadline, StarterMessage* reply);
    ChannelResult ReceiveBy(Clock::time_point deadline, StarterMessage* message);
    static bool IsAnswer(const StarterMessage& reply, starter::MessageType answer, uint32_t device);

    int fd_;
    starter::Announcement announced_{1, starter::kVersion1Requests};
    std::function<std::string()> lastWords_;
    std::timed_mutex line_;
    int owed_ = 0;                     // answers of questions given up on (line_ held)
    std::atomic<bool> silent_{false};  // hung up on for not answering
};

}  // namespace platform
