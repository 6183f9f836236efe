#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    kTaken,   // the command line will be carried out
    kEnding,  // the instance is ending and took nothing
    kBusy,    // the instance could not settle it within the connection's limit; nothing taken
};

// How a later start waits for a running instance.
struct LaterStartWaiting {
    // How long it waits for an ending instance to end.
    std::chrono::milliseconds endingWait{30000};
    // Called once when the instance first answers that it is ending.
    std::function<void(const InstanceHolder&)> onEnding;
    // Asked between every step: true ends the wait (kCancelled).
    std::function<bool()> cancelled;
};

// A later start's command line that the running instance has read and not
// yet answered; the later start waits for the answer. Only the first answer
// counts, so a command line is carried out exactly when its start was told
// it was taken: whoever is to carry it out asks Take first. One not answered
// when the last holder lets go is answered that the instance ends.
class PendingHandOver {
  public:
    PendingHandOver(int fd, InstanceMessage message, InstanceHolder self);
    ~PendingHandOver();
    PendingHandOver(const PendingHandOver&) = delete;
    PendingHandOver& operator=(const PendingHandOver&) = delete;

    const InstanceMessage& Message() const { return message_; }
    // Answers that the command line is taken; true when the start got that
    // answer, and the caller then carries it out. False once answered.
    bool Take();
    // Answers that the instance ends or is busy, unless already answered.
    void Refuse(InstanceAnswer why);
    bool Answered() const;

  private:
    bool Send(InstanceAnswer answer);

    mutable std::mutex mutex_;
    int fd_;
    const InstanceMessage message_;
    const InstanceHolder self_;
};

// One running instance per user: the first start holds a lock file in the
// user's runtime folder for as long as it runs and listens on a local
// socket beside it; a later start finds the lock taken, sends its command
// line over the socket and ends once the running instance has answered that
// it takes it. Both ends talk only to a process of their own user (the
// peer's credentials on the socket). A running instance that has begun to
// end takes nothing more: it answers so, and the later start waits for it
// to end (or to take the command line after all, when its end was called
// off) and then runs as the first. Both ends are the same build: a message
// or an answer of another form is refused.
class SingleInstance {
  public:
    enum class Outcome {
        kFirst,       // this process holds the lock
        kHandedOver,  // another instance runs and took the command line
        kEnding,      // another instance is ending and did not end in the time given
        kBusy,        // another instance runs but did not take the command line in time
        kForeign,     // the lock, its socket or its listener is another user's: nothing sent
        kCancelled,   // the wait was cut short (a signal): nothing handed over
        kNoAnswer,    // the lock is held but nobody there took the command line
        kFailed,      // the folder or the lock cannot be used
    };
    // What one hand-over to a running instance came to.
    enum class HandOver {
        kTaken,        // it took the command line
        kEnding,       // it is ending and took nothing
        kBusy,         // it did not settle the command line in time and took nothing
        kUnreachable,  // nobody listens at the socket, or it closed without an answer
        kForeign,      // the socket or its listener is another user's: nothing was sent
        kCancelled,    // cut short before an answer came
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
    // How long a later start waits for the answer; longer than the limit
    // above, so that a running instance always answers first.
    static constexpr std::chrono::milliseconds kAnswerLimit{25000};

    // $XDG_RUNTIME_DIR/vexa; without a runtime folder $TMPDIR (or /tmp)
    // /vexa-<uid>.
    static std::filesystem::path DefaultFolder();

    explicit SingleInstance(std::filesystem::path folder = DefaultFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, or hands the message to the instance that holds it.
    // After kHandedOver, kEnding and kBusy, Holder() names that instance.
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
    // Sends the message to the instance listening at `socket` (one try);
    // `holder` is what it answered.
    static HandOver HandOverTo(const std::filesystem::path& socket, const InstanceMessage& message,
                               InstanceHolder& holder, std::string* error,
                               const std::function<bool()>& cancelled = {});
    // Tries `tryLock` until it takes the lock; while it is held, hands the
    // message to the socket its holder names, and while that holder is
    // ending, waits for its end.
    static Outcome HandOverOrWait(const std::function<LockAttempt(std::string*)>& tryLock,
                                  const InstanceMessage& message, InstanceHolder& holder,
                                  std::string* error, const Waiting& waiting);
    // Whether `path` is this user's own file of `type` (S_IFSOCK, S_IFREG),
    // not a link to one.
    static bool IsOwnFile(const std::filesystem::path& path, mode_t type);
    // Ends the listening thread (waits for it) and removes the socket; every
    // command line not yet answered is answered that the instance ends. The
    // lock goes with the object.
    void StopListening();

    const InstanceHolder& Holder() const { return holder_; }
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path SocketPath() const { return folder_ / "instance.sock"; }
    std::filesystem::path LockPath() const { return folder_ / "instance.lock"; }

    // The wire form of a message, and back (false on malformed bytes).
    static std::string Encode(const InstanceMessage& message);
    static bool Decode(const std::string& bytes, InstanceMessage& out);
    // The wire form of the answer, and back (false on malformed bytes).
    static std::string EncodeAnswer(const InstanceHolder& holder,
                                    InstanceAnswer answer = InstanceAnswer::kTaken);
    static bool DecodeAnswer(const std::string& bytes, InstanceHolder& out,
                             InstanceAnswer* answer = nullptr);

  private:
    struct Listener;

    LockAttempt TakeLock(std::string* error);

    std::filesystem::path folder_;
    int lockFd_ = -1;
    // Shared with the listening thread, so that nothing it uses goes away
    // before it has ended.
    std::shared_ptr<Listener> listener_;
    InstanceHolder holder_;  // what a later start was answered
    platform::Thread thread_;
};
