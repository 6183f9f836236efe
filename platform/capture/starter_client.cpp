/*
 * Starts the capture starter, keeps track of its process and talks to it over its socket.
 * StarterProcess spawns the program with its standard error on a pipe. Two detached threads, each
 * holding a shared_ptr share, relay that error output (ErrorStream) and reap the child (Reaper),
 * so both keep working after the StarterProcess is gone. StarterConnection connects through the
 * held-open folder and checks the peer's pid. It then lets one request at a time use the line
 * under the timed mutex line_, and counts in owed_ the answers nobody waits for any more, draining
 * them before the next request so replies stay matched to requests.
 */
#include "platform/capture/starter_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/path_walk.h"
#include "platform/peer_credentials.h"
#include "platform/runtime_folder.h"
#include "platform/thread_event.h"

// Handed to posix_spawn so the starter gets the program's environment.
extern char** environ;

namespace platform {

namespace {

constexpr std::string_view kFolderPrefix = "vexa-";

// A descriptor of the process `pid`, which stays that process's after it was
// reaped (glibc's own declarations of these calls lack C linkage in C++).
int OpenProcessDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// True only when the call returns 0; no signal info and no flags are passed.
bool SignalProcessDescriptor(int pidFd, int signal) {
    return syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0) == 0;
}

}  // namespace

std::unique_ptr<PrivateRuntimeFolder> PrivateRuntimeFolder::Make(std::string* error) {
    std::unique_ptr<PrivateRuntimeFolder> folder(new PrivateRuntimeFolder());
    if (!folder->folder_.Create(ChooseRuntimeBase().folder, kFolderPrefix)) {
        *error = "cannot make a private folder for the capture starter: " +
                 std::string(std::strerror(errno));
        return nullptr;
    }
    // O_NOFOLLOW makes the open fail if a symbolic link stands where the new folder should be.
    folder->fd_ = open(folder->Path().c_str(), kFolderFlags | O_NOFOLLOW);
    if (folder->fd_ < 0) {
        *error = "cannot open the capture starter's folder: " + std::string(std::strerror(errno));
        return nullptr;
    }
    return folder;
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    if (fd_ >= 0) close(fd_);
}

// The standard error of a started process: a thread passes it on to the
// program's own, line by line, and keeps the last line, until the process and
// every copy of its descriptor are gone.
class StarterProcess::ErrorStream {
  public:
    explicit ErrorStream(int fd) : fd_(fd) {}
    ~ErrorStream() { close(fd_); }

    // The thread holds its own share, so the stream and its descriptor live until reading ends.
    // EINTR is retried; end of file or an error ends the loop.
    static void Run(std::shared_ptr<ErrorStream> self) {
        std::string line;
        char buffer[512];
        for (;;) {
            const ssize_t n = read(self->fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // What went to the terminal before still goes there.
            [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, buffer, static_cast<size_t>(n));
            // Bytes beyond kMaxLineBytes are dropped, but a newline still ends the line: a
            // 500-character line is kept as its first 400.
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') {
                    self->Keep(line);
                    line.clear();
                } else if (line.size() < kMaxLineBytes) {
                    line += buffer[i];
                }
            }
        }
        // Text after the last newline counts as a line too; Keep ignores it when it is empty.
        self->Keep(line);
        std::lock_guard guard(self->mutex_);
        // done_ is set under the mutex so LastLine's predicate cannot miss the notification.
        self->done_ = true;
        self->ended_.notify_all();
    }

    // The last line, once the stream ended (or after `wait`).
    std::string LastLine(std::chrono::milliseconds wait) {
        std::unique_lock guard(mutex_);
        // After `wait` this returns whatever line was kept so far, even if the stream has not
        // ended.
        ended_.wait_for(guard, wait, [this] { return done_; });
        return last_;
    }

  private:
    static constexpr size_t kMaxLineBytes = 400;

    void Keep(const std::string& line) {
        // Only printable text reaches a notice: no terminal control sequence.
        std::string clean;
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            // Tabs, escapes and DEL are dropped; bytes of 0x80 and above, as in UTF-8 text, are
            // kept.
            if (byte >= 0x20 && byte != 0x7F) clean += c;
        }
        // A line that was empty or only control characters leaves the earlier last line in place.
        if (clean.empty()) return;
        std::lock_guard guard(mutex_);
        last_ = std::move(clean);
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::string last_;
};

std::unique_ptr<StarterProcess> StarterProcess::Start(const std::string& program,
                                                      const std::vector<std::string>& args,
                                                      std::string* error) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    // posix_spawn takes non-const char pointers, so the strings are copied; the copies must
    // outlive the spawn call.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipes[2];
    // Both ends are close-on-exec: dup2 into standard error gives the child a copy without that
    // flag, and no other child inherits the pipe.
    if (pipe2(pipes, O_CLOEXEC) != 0) {
        *error = "cannot start " + program + ": " + std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDERR_FILENO);
    pid_t pid = -1;
    const int status = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, the reader sees end of file once the child and every
    // copy of its standard error close it.
    close(pipes[1]);
    if (status != 0) {
        close(pipes[0]);
        *error = "cannot start " + program + ": " + std::strerror(status);
        return nullptr;
    }
    return Adopt(pid, pipes[0]);
}

std::unique_ptr<StarterProcess> StarterProcess::Adopt(pid_t pid, int errorFd) {
    auto process = std::make_unique<StarterProcess>(pid);
    process->errors_ = std::make_shared<ErrorStream>(errorFd);
    try {
        // The thread owns a share of the stream: it may outlive a starter
        // left to end by itself.
        std::thread(&ErrorStream::Run, process->errors_).detach();
    } catch (...) {
        // With no reading thread, LastErrorLine gives an empty string; the stream's destructor
        // closes the read end.
        process->errors_.reset();
    }
    return process;
}

// The end of the process, told by the thread that reaps it.
struct StarterProcess::Reaper {
    explicit Reaper(pid_t pid) : pid(pid) {}

    // Reaps the process when it ended (with WNOHANG) or once it ends; false
    // while it runs.
    bool Reap(int options) {
        int status = 0;
        pid_t r;
        do {
            // EINTR is retried; with options 0 this blocks until the child ends.
            r = waitpid(pid, &status, options);
        } while (r < 0 && errno == EINTR);
        // Only WNOHANG on a running child gives 0.
        if (r == 0) return false;
        // Not our child (reaped elsewhere): ended, with no code.
        const int code = r != pid            ? -1
                         : WIFEXITED(status) ? WEXITSTATUS(status)
                                             : 128 + WTERMSIG(status);
        exitCode.store(code, std::memory_order_relaxed);
        ended.Set();
        return true;
    }

    // Blocks until the process ends, so the zombie goes at once.
    static void Run(std::shared_ptr<Reaper> self) { self->Reap(0); }

    const pid_t pid;
    // Set only after the thread started; otherwise WaitEnd polls with WNOHANG itself.
    bool watched = false;  // a thread reaps it
    std::atomic<int> exitCode{-1};
    Event ended{true};
};

StarterProcess::StarterProcess(pid_t pid)
    // Taken before the reaper runs: the id is still the child's.
    : pid_(pid), pidFd_(OpenProcessDescriptor(pid)), reaper_(std::make_shared<Reaper>(pid)) {
    try {
        // The thread owns a share: a starter left to end by itself is still
        // reaped after this object is gone.
        std::thread(&Reaper::Run, reaper_).detach();
        reaper_->watched = true;
    } catch (...) {
        // No thread to spare: WaitEnd looks for the end itself.
    }
}

StarterProcess::~StarterProcess() {
    if (pidFd_ >= 0) close(pidFd_);
}

bool StarterProcess::Ended() const { return reaper_->ended.IsSet(); }

bool StarterProcess::Signal(int signal) const {
    return pidFd_ >= 0 && !Ended() && SignalProcessDescriptor(pidFd_, signal);
}

int StarterProcess::ExitCode() const { return reaper_->exitCode.load(std::memory_order_relaxed); }

namespace {

// The process has ended: its last words follow within moments.
constexpr auto kLastWordsWait = std::chrono::seconds(2);

}  // namespace

std::string StarterProcess::LastErrorLine() {
    return errors_ ? errors_->LastLine(kLastWordsWait) : std::string();
}

std::function<std::string()> StarterProcess::LastErrorLineLater() const {
    // The lambda captures its own share of the stream, so it stays usable after this object is
    // gone.
    return [errors = errors_] { return errors ? errors->LastLine(kLastWordsWait) : std::string(); };
}

bool StarterProcess::WaitEnd(int timeoutMs, int* exitCode) {
    const auto wait = std::chrono::milliseconds(timeoutMs);
    if (reaper_->watched) {
        if (timeoutMs < 0) {
            reaper_->ended.Wait();
        } else {
            reaper_->ended.WaitFor(wait);
        }
    } else {
        const auto until = std::chrono::steady_clock::now() + wait;
        // Polls every 5 ms until the child is reaped or the time runs out; timeoutMs -1 never runs
        // out.
        while (!Ended() && !reaper_->Reap(WNOHANG) &&
               (timeoutMs < 0 || std::chrono::steady_clock::now() < until)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    *exitCode = ExitCode();
    return Ended();
}

StarterConnection::ConnectResult StarterConnection::Connect(
    int folderFd, const std::string& prefix, pid_t expectedPid,
    std::unique_ptr<StarterConnection>* connection) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = PathInFolder(folderFd, prefix);
    // The path and its NUL must fit in sun_path; a path of exactly its size is refused.
    if (path.size() >= sizeof address.sun_path) return ConnectResult::kFailed;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return ConnectResult::kFailed;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int why = errno;
        close(fd);
        errno = why;
        // These mean the socket is not made yet, not listening yet or its backlog is full: the
        // caller may try again. errno is restored after close for the caller.
        return why == ENOENT || why == ECONNREFUSED || why == EAGAIN ? ConnectResult::kNotYet
                                                                     : ConnectResult::kFailed;
    }
    ucred peer{};
    if (!PeerCredentials(fd, &peer) || (expectedPid > 0 && peer.pid != expectedPid)) {
        close(fd);
        return ConnectResult::kWrongPeer;
    }
    connection->reset(new StarterConnection(fd));
    return ConnectResult::kConnected;
}

StarterConnection::~StarterConnection() { close(fd_); }

ChannelResult StarterConnection::AwaitStatus(int timeoutMs, StarterMessage* status) {
    pollfd fd{fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, timeoutMs);
    // A timeout or an interrupted wait gives kDone with an empty message (header type 0), distinct
    // from kClosed.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        *status = StarterMessage();
        return ChannelResult::kDone;
    }
    if (ready < 0) return ChannelResult::kBroken;
    return ReceiveStarterMessage(fd_, status);
}

bool StarterConnection::ReadAnnouncement(const StarterMessage& status,
                                         starter::Announcement* announced) {
    if (status.payload.empty()) {
        *announced = {1, starter::kVersion1Requests};
        return true;
    }
    // Longer payloads are accepted; only the known leading fields are copied.
    if (status.payload.size() < sizeof *announced) return false;
    std::memcpy(announced, status.payload.data(), sizeof *announced);
    return true;
}

ChannelResult StarterConnection::ReceiveBy(Clock::time_point deadline, StarterMessage* message) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fd{fd_, POLLIN, 0};
        // The remaining time is clamped at 0, so past the deadline poll returns at once; after
        // EINTR the loop recomputes it.
        const int ready = poll(&fd, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready > 0) return ReceiveStarterMessage(fd_, message);
        if (ready < 0 && errno != EINTR) return ChannelResult::kBroken;
        // A timeout is reported only once no time is left; an early return of poll with time
        // remaining loops again.
        if (ready == 0 && left.count() <= 0) return ChannelResult::kTimedOut;
    }
}

ChannelResult StarterConnection::Exchange(starter::MessageType request, uint32_t device,
                                          uint32_t value, Clock::time_point deadline,
                                          StarterMessage* reply) {
    // Answers come in the order of the requests: those owed come first.
    while (owed_ > 0) {
        StarterMessage late;
        const ChannelResult got = ReceiveBy(deadline, &late);
        if (got != ChannelResult::kDone) return got;
        --owed_;
    }
    if (!SendStarterMessage(fd_, request, device, value)) return ChannelResult::kBroken;
    const ChannelResult got = ReceiveBy(deadline, reply);
    // The late answer is counted, so the next Exchange throws it away instead of taking it for its
    // own.
    if (got == ChannelResult::kTimedOut) ++owed_;
    return got;
}

bool StarterConnection::IsAnswer(const StarterMessage& reply, starter::MessageType answer,
                                 uint32_t device) {
    return reply.header.type == static_cast<uint32_t>(answer) && reply.header.device == device;
}

bool StarterConnection::Transact(starter::MessageType request, uint32_t device, uint32_t value,
                                 starter::MessageType answer, StarterMessage* reply) {
    if (!Answers(request)) return false;
    const Clock::time_point deadline = Clock::now() + kAnswerWait;
    // Waiting for the line uses the same deadline, so turn and answer together take at most
    // kAnswerWait.
    std::unique_lock line(line_, deadline);
    // The line is held by a request that is itself being waited for: that
    // one hangs up when its answer does not come.
    if (!line.owns_lock()) return false;
    const ChannelResult got = Exchange(request, device, value, deadline, reply);
    if (got == ChannelResult::kTimedOut) {
        // Set before hanging up, with release ordering matched by the acquire in EndText.
        silent_.store(true, std::memory_order_release);
        HangUp();
    }
    return got == ChannelResult::kDone && IsAnswer(*reply, answer, device);
}

bool StarterConnection::Ask(starter::MessageType request, uint32_t device, uint32_t value,
                            starter::MessageType answer, StarterMessage* reply,
                            std::chrono::milliseconds wait) {
    if (!Answers(request)) return false;
    // Ask never waits for the line: if anyone holds it, the question goes unasked.
    std::unique_lock line(line_, std::try_to_lock);
    if (!line.owns_lock()) return false;
    // A timeout here does not hang up; the answer stays owed.
    return Exchange(request, device, value, Clock::now() + wait, reply) == ChannelResult::kDone &&
           IsAnswer(*reply, answer, device);
}

bool StarterConnection::Tell(starter::MessageType request, uint32_t device, uint32_t value) {
    if (!Answers(request)) return false;
    std::unique_lock line(line_, Clock::now() + kTellLineWait);
    if (!line.owns_lock() || !SendStarterMessage(fd_, request, device, value)) return false;
    // Nobody will read this answer, so it is counted as owed.
    ++owed_;
    return true;
}

std::string StarterConnection::EndText() const {
    // The program runs a new starter only when it starts.
    const std::string wayBack = " Capture comes back when vexa is started again.";
    if (silent_.load(std::memory_order_acquire)) {
        // kAnswerWait of 5000 ms reads as "5 s".
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kAnswerWait);
        return "the capture starter did not answer within " + std::to_string(seconds.count()) +
               " s and was let go." + wayBack;
    }
    const std::string words = lastWords_ ? lastWords_() : std::string();
    if (words.empty()) return "the capture starter has ended." + wayBack;
    // words is not empty here, so back() is valid; a period is added only when the words lack one.
    return "the capture starter has ended: " + words + (words.back() == '.' ? "" : ".") + wayBack;
}

bool StarterConnection::Alive() const {
    pollfd fd{fd_, 0, 0};
    // With no events asked for, poll still reports HUP, ERR and NVAL: nothing reported, or none of
    // these, means alive.
    return poll(&fd, 1, 0) == 0 || (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// shutdown rather than close keeps fd_ valid for other threads until the destructor, while the
// starter sees the end and pending receives return.
void StarterConnection::HangUp() { shutdown(fd_, SHUT_RDWR); }

}  // namespace platform
