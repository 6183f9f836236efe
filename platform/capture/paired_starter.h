#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/capture/starter_client.h"

namespace platform {

// The capture starter that a root run on another user's folders starts for
// itself before it becomes that user: run as root, without pkexec, with an
// empty environment, and reached over a socket pair whose other end it is
// handed at its start, so that no name in any folder leads to it and nobody
// but this process can talk to it. It ends when its connection closes, and
// with this process.
class PairedStarter {
  public:
    // Starts `program` with the words "pair <descriptor> <uid>": it serves
    // this process, acting for the user `served`. Null with *error set when
    // it cannot be started.
    static std::unique_ptr<PairedStarter> Start(const std::string& program, uid_t served,
                                                std::string* error);
    // What was not taken is closed, and a starter not taken is awaited: it
    // ends once its connection closed.
    ~PairedStarter();
    PairedStarter(const PairedStarter&) = delete;
    PairedStarter& operator=(const PairedStarter&) = delete;

    // The starter's process, from now on reaped (and its standard error read)
    // by threads of its own: taken only once this process has its final
    // identity, since threads keep the identity they were made with.
    std::unique_ptr<StarterProcess> TakeProcess();
    // This process's end of the conversation.
    std::unique_ptr<StarterConnection> TakeConnection();

  private:
    PairedStarter(pid_t pid, int connection, int errors)
        : pid_(pid), connection_(connection), errors_(errors) {}

    pid_t pid_;
    int connection_;
    int errors_;
};

}  // namespace platform
