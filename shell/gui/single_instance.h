#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime_folder.h"
#include "platform/threads.h"

// What a later start of the program hands to the running one: its current
// folder (relative file names are resolved against it) and its parameters.
struct InstanceMessage {
    std::string folder;
    std::vector<std::string> params;
};

// The running instance that answered a later start, as its answer names it:
// the later start tells its user where the command went.
struct InstanceHolder {
    long pid = 0;
    std::string display;  // the display its windows are on; empty when unknown
};

// What the running instance answers a later start.
enum class InstanceAnswer {
    kTaken,      // the command line was carried out
    kEnding,     // the instance is ending and carried out nothing
    kBusy,       // the instance could not settle it within the connection's limit; nothing taken
    kNotOpened,  // carried out, but a file it names did not open; the answer says what and why
    // Not an end: the instance is about to carry the command line out and
    // does so only once the start, still waiting, confirms.
    kClaimed,
};

// How a later start waits for a running instance.
struct LaterStartWaiting {
    // How long it waits for an ending instance to end.
    std::chrono::milliseconds endingWait{30000};
    // Called once when the instance first answers that it is ending.
    std::function<void(const InstanceHolder&)> onEnding;
    // Asked between every step: true ends the wait (kCancelled).
    std::function<bool()> cancelled;
    // When the start stops waiting for the running instance to take its
    // command line, sends included; unset: SingleInstance::kAnswerLimit
    // from the first hand-over on.
    std::chrono::steady_clock::time_point deadline{};
};

// A later start's command line that the running instance has read and not
// yet answered. Only the first answer counts. Whoever is to carry it out
// claims it: the start is asked whether it still waits and confirms, and
// from then on the command line is neither refused nor answered busy; it is
// carried out and answered with what came of it. A start that stopped
// waiting (its time limit, a signal, its end) confirms nothing, so nothing
// it sent is carried out after it gave up. One not answered when the last
// holder lets go is answered that the instance ends.
class PendingHandOver {
  public:
    // How long the claim waits for the start's confirmation: a start that
    // waits confirms at once.
    static constexpr std::chrono::milliseconds kConfirmLimit{3000};

    PendingHandOver(int fd, InstanceMessage message, InstanceHolder self);
    ~PendingHandOver();
    PendingHandOver(const PendingHandOver&) = delete;
    PendingHandOver& operator=(const PendingHandOver&) = delete;

    const InstanceMessage& Message() const { return message_; }
    // Asks the start whether it still waits; true when it confirmed, and the
    // command line is then the caller's to carry out and Finish. False when
    // it was answered or claimed already, or the start no longer waits.
    bool Claim();
    // Answers a claimed command line: carried out, or, with `notOpened`
    // saying what and why, not every file it names opened.
    void Finish(const std::string& notOpened = {});
    // Answers that the instance ends or is busy, unless already answered or
    // claimed.
    void Refuse(InstanceAnswer why);
    // Answers a claimed command line that the instance ends and did not
    // carry it out.
    void Withdraw();
    bool Answered() const;
    bool Claimed() const;

  private:
    bool Send(InstanceAnswer answer, const std::string& reason = {});
    bool AwaitConfirmation() const;

    mutable std::mutex mutex_;
    int fd_;
    bool claimed_ = false;
    const InstanceMessage message_;
    const InstanceHolder self_;
};

// One running instance per user: the first start holds a lock file in the
// user's runtime folder for as long as it runs and listens on a local
// socket beside it, both made and removed through the folder's descriptor
// held from the start; a later start finds the lock taken, sends its command
// line over the socket and ends once the running instance has answered
// what came of it (carried out, a file not opened, busy). Both ends talk only to a process of their
// own user (the peer's credentials on the socket). A running instance that has begun to end takes
// nothing more: it answers so, and the later start waits for it to end (or to take the command line
// after all, when its end was called off) and then runs as the first. Both ends are the same build:
// a message or an answer of another form is refused.
class SingleInstance {
  public:
    enum class Outcome {
        kFirst,       // this process holds the lock
        kHandedOver,  // another instance runs and carried out the command line
        kNotOpened,   // another instance runs and carried it out, but a file did not open
        kEnding,      // another instance is ending and did not end in the time given
        kBusy,        // another instance runs but did not take the command line in time
        kForeign,     // the lock, its socket or its listener is another user's: nothing sent
        kCancelled,   // the wait was cut short (a signal): nothing carried out
        kCutShort,    // the start confirmed the command line, then stopped waiting for the answer
        kNoAnswer,    // the lock is held but nobody there took the command line
        kFailed,      // the folder or the lock cannot be used
    };
    // What one hand-over to a running instance came to.
    enum class HandOver {
        kTaken,        // it carried out the command line
        kNotOpened,    // it carried it out, but a file did not open
        kEnding,       // it is ending and took nothing
        kBusy,         // it did not settle the command line in time and took nothing
        kUnreachable,  // nobody listens at the socket, or it closed without an answer
        kForeign,      // the socket or its listener is another user's: nothing was sent
        kCancelled,    // cut short before the command line was sent
        kCutShort,     // cut short after it was sent, before an answer came
        kRefused,      // no answer in time, or not in the form of this build
    };
    // How a lock that a start needs turned out, for HandOverOrWait.
    struct LockAttempt {
        enum class Result { kTaken, kHeld, kForeign, kFailed } result = Result::kFailed;
        std::filesystem::path socket;  // kHeld: where its holder takes command lines, or empty
    };
    using Waiting = LaterStartWaiting;
    // How long the running instance keeps one connection: to read the
    // message and to answer it.
    static constexpr std::chrono::milliseconds kConnectionLimit{15000};
    // How long a later start waits for the answer, sends included; longer
    // than the limit above, so that a running instance always answers first.
    static constexpr std::chrono::milliseconds kAnswerLimit{25000};

    // The lock file's name, in the runtime folder and in the settings folder.
    static constexpr const char* kLockFileName = "instance.lock";
    static constexpr const char* kSocketName = "instance.sock";

    explicit SingleInstance(std::filesystem::path folder = platform::ProgramRuntimeFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, or hands the message to the instance that holds it.
    // After kHandedOver, kNotOpened, kEnding and kBusy, Holder() names that
    // instance; after kNotOpened the error says what did not open and why.
    Outcome Acquire(const InstanceMessage& message, std::string* error,
                    const Waiting& waiting = {});
    // The running instance: receives every later start of its own user on a
    // thread of its own and passes each command line to the handler there,
    // which answers it (at once or later, from any thread). One not answered
    // within `connectionLimit` is answered busy. False when the socket
    // cannot be made.
    bool Listen(std::function<void(std::shared_ptr<PendingHandOver>)> handler,
                std::string display = {},
                std::chrono::milliseconds connectionLimit = kConnectionLimit);
    // Sends the message to the instance listening at `socket` (one try),
    // confirms it while it waits and waits for the answer until `deadline`;
    // `holder` is what it answered.
    static HandOver HandOverTo(const std::filesystem::path& socket, const InstanceMessage& message,
                               InstanceHolder& holder, std::string* error,
                               std::chrono::steady_clock::time_point deadline,
                               const std::function<bool()>& cancelled = {});
    // Tries `tryLock` until it takes the lock; while it is held, hands the
    // message to the socket its holder names, and while that holder is
    // ending, waits for its end.
    static Outcome HandOverOrWait(const std::function<LockAttempt(std::string*)>& tryLock,
                                  const InstanceMessage& message, InstanceHolder& holder,
                                  std::string* error, const Waiting& waiting);
    // Ends the listening thread (waits for it) and removes the socket; every
    // command line not yet answered is answered that the instance ends. The
    // lock goes with the object.
    void StopListening();

    const InstanceHolder& Holder() const { return holder_; }
    std::filesystem::path SocketPath() const { return folder_ / kSocketName; }
    std::filesystem::path LockPath() const { return folder_ / kLockFileName; }

    // The wire form of a message, and back (false on malformed bytes).
    static std::string Encode(const InstanceMessage& message);
    static bool Decode(const std::string& bytes, InstanceMessage& out);
    // The wire form of the answer, and back (false on malformed bytes).
    // `reason` goes with kNotOpened only.
    static std::string EncodeAnswer(const InstanceHolder& holder,
                                    InstanceAnswer answer = InstanceAnswer::kTaken,
                                    const std::string& reason = {});
    static bool DecodeAnswer(const std::string& bytes, InstanceHolder& out,
                             InstanceAnswer* answer = nullptr, std::string* reason = nullptr);
    // What a start that still waits sends when its command line is claimed.
    static std::string_view Confirmation();

  private:
    struct Listener;

    LockAttempt TakeLock(std::string* error);

    std::filesystem::path folder_;
    // The folder, held from Acquire on: the lock and the socket are made and
    // removed through it, whatever becomes of its name meanwhile.
    int folderFd_ = -1;
    int lockFd_ = -1;
    // Shared with the listening thread, so that nothing it uses goes away
    // before it has ended.
    std::shared_ptr<Listener> listener_;
    InstanceHolder holder_;  // what a later start was answered
    platform::Thread thread_;
};
