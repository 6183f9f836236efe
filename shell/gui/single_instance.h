#pragma once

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

// One running instance per user: the first start holds a lock file in the
// user's runtime folder for as long as it runs and listens on a local
// socket beside it; a later start finds the lock taken, sends its command
// line over the socket and ends.
class SingleInstance {
  public:
    enum class Outcome {
        kFirst,       // this process is the running instance
        kHandedOver,  // another instance runs and took the command line
        kFailed,      // neither: the folder, the lock or the socket failed
    };

    // $XDG_RUNTIME_DIR/vexa; without a runtime folder $TMPDIR (or /tmp)
    // /vexa-<uid>.
    static std::filesystem::path DefaultFolder();

    explicit SingleInstance(std::filesystem::path folder = DefaultFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, or hands the message to the instance that holds it.
    Outcome Acquire(const InstanceMessage& message, std::string* error);
    // The running instance: receives every later start's message on a
    // thread of its own and passes it to the handler there. False when the
    // socket cannot be made.
    bool Listen(std::function<void(InstanceMessage)> handler);
    // Ends the listening thread (waits for it) and removes the socket; the
    // lock goes with the object.
    void StopListening();

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path SocketPath() const { return folder_ / "instance.sock"; }
    std::filesystem::path LockPath() const { return folder_ / "instance.lock"; }

    // The wire form of a message, and back (false on malformed bytes).
    static std::string Encode(const InstanceMessage& message);
    static bool Decode(const std::string& bytes, InstanceMessage& out);

  private:
    bool SendToRunning(const InstanceMessage& message, std::string* error) const;
    void ServeLoop();

    std::filesystem::path folder_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::function<void(InstanceMessage)> handler_;
    platform::Thread thread_;
};
