#pragma once

#include <csignal>
#include <functional>
#include <thread>

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on a thread of its own, so
// that a program asked to end (a shutdown, a service manager, Ctrl+C, a
// closed terminal) ends as it ends by itself. The signal handler only writes
// the signal's number into a pipe; a watcher thread reads it and calls the
// handler given to Start, which hands the work to the program's main loop.
// The handlers stay installed until Stop. Each kind of signal is taken once;
// what a second one of the same kind does is chosen at Start.
//
// One object at a time installs the handlers in a process.
class TerminationSignals {
  public:
    using Handler = std::function<void(int signal)>;
    // What a signal of a kind that was taken already does.
    enum class Repeat {
        // Its default effect: the program ends at once (the way out when
        // the orderly end hangs).
        kEndsAtOnce,
        // Nothing, also after Stop: the orderly end under way decides how
        // the program ends and with which status.
        kIgnored,
    };

    TerminationSignals() = default;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    ~TerminationSignals() { Stop(); }

    // Installs the signal handlers; false when the pipe or the thread cannot
    // be made, or another object has them installed.
    bool Start(Handler onSignal, Repeat repeat = Repeat::kEndsAtOnce);
    // Puts back what the signals did before (with kIgnored: ignores them)
    // and ends the watcher; no call of the handler is under way or comes
    // once it returns.
    void Stop();

  private:
    void Watch();

    Handler onSignal_;
    int readFd_ = -1;
    int writeFd_ = -1;
    std::thread watcher_;
    Repeat repeat_ = Repeat::kEndsAtOnce;
    struct sigaction previous_[3] = {};
};

}  // namespace platform
