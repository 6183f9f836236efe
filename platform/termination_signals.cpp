#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Written by Stop to end the watcher; no signal has the number 0.
constexpr unsigned char kStopByte = 0;

// The write end of the pipe of the installed object, and which kinds of
// signal came already: a signal handler can reach nothing else.
std::atomic<int> g_signalPipe{-1};
std::atomic<bool> g_taken[std::size(kSignals)];
std::atomic<bool> g_repeatIgnored{false};
static_assert(std::atomic<bool>::is_always_lock_free, "touched in a signal handler");

void OnTerminationSignal(int signal) {
    const int saved = errno;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal || !g_taken[i].exchange(true)) continue;
        if (g_repeatIgnored.load()) return;
        // The second of its kind: the default action, which takes effect as
        // soon as the handler returns (the signal is blocked until then).
        std::signal(signal, SIG_DFL);
        raise(signal);
        errno = saved;
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal for the watcher.
    [[maybe_unused]] const ssize_t n = write(g_signalPipe.load(), &byte, 1);
    errno = saved;
}

}  // namespace

bool TerminationSignals::Start(Handler onSignal, Repeat repeat) {
    if (writeFd_ >= 0) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    int none = -1;
    if (!g_signalPipe.compare_exchange_strong(none, fds[1])) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // The handler must never block on a pipe the watcher no longer reads.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    readFd_ = fds[0];
    writeFd_ = fds[1];
    onSignal_ = std::move(onSignal);
    repeat_ = repeat;
    g_repeatIgnored.store(repeat == Repeat::kIgnored);
    try {
        watcher_ = std::thread([this] { Watch(); });
    } catch (...) {
        g_signalPipe.store(-1);
        close(readFd_);
        close(writeFd_);
        readFd_ = writeFd_ = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        g_taken[i].store(false);
        sigaction(kSignals[i], &action, &previous_[i]);
    }
    return true;
}

void TerminationSignals::Stop() {
    if (writeFd_ < 0) return;
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], repeat_ == Repeat::kIgnored ? &ignored : &previous_[i], nullptr);
    }
    const unsigned char stop = kStopByte;
    while (write(writeFd_, &stop, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    g_signalPipe.store(-1);
    close(readFd_);
    close(writeFd_);
    readFd_ = writeFd_ = -1;
    onSignal_ = nullptr;
}

void TerminationSignals::Watch() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = read(readFd_, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == kStopByte) return;
        onSignal_(byte);
    }
}

}  // namespace platform
