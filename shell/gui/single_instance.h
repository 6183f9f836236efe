#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/threads.h"

// What a later start of the program hands to the running one: its current
// folder (relative file names are resolved against it) and its parameters.
struct InstanceMessage {
    std::string folder;
    std::vector<std::string> params;
};

// The running instance that took a later start's command line, as its answer
// names it: the later start tells its user where the command went.
struct InstanceHolder {
    long pid = 0;
    std::string display;  // the display its windows are on; empty when unknown
};

// One running instance per user: the first start holds a lock file in the
// user's runtime folder for as long as it runs and listens on a local
// socket beside it; a later start finds the lock taken, sends its command
// line over the socket, reads the answer that names the running instance
// and ends. A running instance that has begun to end takes nothing more: it
// answers so, and the later start waits for it to end (or to take the
// command line after all, when its end was called off) and then runs as the
// first. Both ends are the same build: a message or an answer of another
// form is refused.
class SingleInstance {
  public:
    enum class Outcome {
        kFirst,       // this process is the running instance
        kHandedOver,  // another instance runs and took the command line
        kEnding,      // another instance is ending and did not end in the time given
        kFailed,      // neither: the folder, the lock or the socket failed
    };
    // What a hand-over to a running instance came to.
    enum class HandOver {
        kTaken,        // it took the command line
        kEnding,       // it is ending and took nothing
        kUnreachable,  // nobody listens at the socket
        kRefused,      // no answer in time, or not in the form of this build
    };
    // How long a later start waits for an ending instance to end.
    static constexpr std::chrono::milliseconds kEndingWait{30000};

    // $XDG_RUNTIME_DIR/vexa; without a runtime folder $TMPDIR (or /tmp)
    // /vexa-<uid>.
    static std::filesystem::path DefaultFolder();

    explicit SingleInstance(std::filesystem::path folder = DefaultFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, or hands the message to the instance that holds it;
    // while that instance is ending, waits up to `endingWait` for its lock.
    // After kHandedOver and kEnding, Holder() names that instance;
    // `onEnding` is called once when it is first answered that it is ending.
    Outcome Acquire(const InstanceMessage& message, std::string* error,
                    std::chrono::milliseconds endingWait = kEndingWait,
                    const std::function<void(const InstanceHolder&)>& onEnding = {});
    // The running instance: receives every later start's message on a
    // thread of its own and passes it to the handler there, which returns
    // false once the program is ending; each message is answered with this
    // process's id and `display`, and whether it was taken. False when the
    // socket cannot be made.
    bool Listen(std::function<bool(InstanceMessage)> handler, std::string display = {});
    // Sends the message to the instance listening at `socket` (one try);
    // `holder` is what it answered.
    static HandOver HandOverTo(const std::filesystem::path& socket, const InstanceMessage& message,
                               InstanceHolder& holder, std::string* error);
    // Ends the listening thread (waits for it) and removes the socket; the
    // lock goes with the object.
    void StopListening();

    const InstanceHolder& Holder() const { return holder_; }
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path SocketPath() const { return folder_ / "instance.sock"; }
    std::filesystem::path LockPath() const { return folder_ / "instance.lock"; }

    // The wire form of a message, and back (false on malformed bytes).
    static std::string Encode(const InstanceMessage& message);
    static bool Decode(const std::string& bytes, InstanceMessage& out);
    // The wire form of the answer, and back (false on malformed bytes);
    // `ending` tells an answer that took nothing because the instance ends.
    static std::string EncodeAnswer(const InstanceHolder& holder, bool ending = false);
    static bool DecodeAnswer(const std::string& bytes, InstanceHolder& out, bool* ending = nullptr);

  private:
    bool TakeLock(std::string* error, bool* held);
    void ServeLoop();

    std::filesystem::path folder_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::function<bool(InstanceMessage)> handler_;
    InstanceHolder self_;    // what the running instance answers every message
    InstanceHolder holder_;  // what a later start was answered
    platform::Thread thread_;
};
