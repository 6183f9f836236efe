#include "shell/gui/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/own_entry.h"
#include "platform/peer_credentials.h"
#include "platform/process_id_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// The message: this magic, the length of the rest in decimal ended by a zero
// byte, then the folder and every parameter, each ended by a zero byte. The
// connection stays open after it: the start confirms its command line.
constexpr std::string_view kMagic{"VEXA-INSTANCE-4\0", 16};
// The answers, by InstanceAnswer: the magic, then the running instance's
// process id in decimal and its display, each ended by a zero byte. Every
// answer but kClaimed is the last bytes of the connection.
constexpr std::string_view kAnswerMagics[] = {
    {"VEXA-TAKEN-4\0", 13},      {"VEXA-ENDING-4\0", 14},  {"VEXA-BUSY-4\0", 12},
    {"VEXA-NOT-OPENED-4\0", 18}, {"VEXA-CLAIMED-4\0", 15},
};
// The start's confirmation of a claimed command line.
constexpr std::string_view kConfirmation{"VEXA-CONFIRMED-4\0", 17};
// A command line larger than this is refused.
constexpr size_t kMaxMessageBytes = 256 * 1024;
// Digits of the message's length field.
constexpr size_t kMaxLengthDigits = 7;
constexpr size_t kMaxDisplayBytes = 256;
// What did not open of a command line and why, as the running instance tells it.
constexpr size_t kMaxReasonBytes = 128 * 1024;
// Connections the running instance reads or holds unanswered at once; more
// are answered busy at once.
constexpr size_t kMaxConnections = 32;
// How often a later start tries again while the running instance starts or
// ends, how long it gives one that is starting to listen, and how often a
// wait looks whether it was cut short.
constexpr std::chrono::milliseconds kRetryInterval{100};
constexpr std::chrono::milliseconds kStartingWait{5000};
constexpr std::chrono::milliseconds kCancelCheck{50};
// How long StopListening waits for the listening thread, which ends as soon
// as it is woken.
constexpr std::chrono::milliseconds kStopWait{10000};

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

bool PeerIsThisUser(int fd) {
    ucred cred{};
    return platform::PeerCredentials(fd, &cred) && cred.uid == geteuid();
}

// `name` in the folder held open as `folderFd`, as a path that reaches that
// very folder whatever becomes of its name: what bind makes there.
std::filesystem::path InHeldFolder(int folderFd, const char* name) {
    return std::filesystem::path(platform::DescriptorPath(folderFd)) / name;
}

// Sends `bytes` without waiting: a few hundred bytes into a socket whose
// peer only reads fit at once, or the peer has gone.
bool SendNow(int fd, const std::string& bytes) {
    ssize_t n;
    do {
        n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(bytes.size());
}

bool Cancelled(const std::function<bool()>& cancelled) { return cancelled && cancelled(); }

enum class Wait { kReady, kTimedOut, kCancelled };

// Waits for `events` on `fd` until `deadline`, looking every so often
// whether the wait was cut short.
Wait WaitFd(int fd, short events, Clock::time_point deadline,
            const std::function<bool()>& cancelled) {
    for (;;) {
        if (Cancelled(cancelled)) return Wait::kCancelled;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Wait::kTimedOut;
        const auto slice = cancelled ? std::min(left, kCancelCheck) : left;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(slice.count(), INT_MAX)));
        // An error shows in the call that follows.
        if (r > 0 || (r < 0 && errno != EINTR)) return Wait::kReady;
    }
}

// Sleeps for `duration`; false when the wait was cut short.
bool SleepUnlessCancelled(std::chrono::milliseconds duration,
                          const std::function<bool()>& cancelled) {
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
        if (Cancelled(cancelled)) return false;
        platform::SleepFor(std::min(
            kCancelCheck, std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now())));
    }
    return !Cancelled(cancelled);
}

enum class Io { kDone, kFailed, kTimedOut, kCancelled };

// Sends `bytes` by as much as the socket takes at a time: a command line
// larger than its buffer never blocks past `deadline`.
Io WriteAll(int fd, const std::string& bytes, Clock::time_point deadline,
            const std::function<bool()>& cancelled) {
    size_t done = 0;
    while (done < bytes.size()) {
        const Wait wait = WaitFd(fd, POLLOUT, deadline, cancelled);
        if (wait == Wait::kCancelled) return Io::kCancelled;
        if (wait == Wait::kTimedOut) return Io::kTimedOut;
        const ssize_t n =
            send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return Io::kFailed;
        done += static_cast<size_t>(n);
    }
    return Io::kDone;
}

// Reads what is there now, to the peer's end of writing; kDone at that end,
// kFailed on an error or too much, kTimedOut while more may come.
Io ReadAvailable(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return Io::kDone;
        if (n < 0) {
            // A busy instance closes a connection whose message it did not
            // read: the system tells that once, then hands over its answer.
            if (errno == EINTR || errno == ECONNRESET) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Io::kTimedOut : Io::kFailed;
        }
        if (out.size() + static_cast<size_t>(n) > kMaxMessageBytes) return Io::kFailed;
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Reads to the peer's end of writing, or until `complete` holds for what
// came (kDone both), at most until `deadline`.
Io ReadUntil(int fd, std::string& out, Clock::time_point deadline,
             const std::function<bool()>& cancelled,
             const std::function<bool(const std::string&)>& complete) {
    for (;;) {
        const Wait wait = WaitFd(fd, POLLIN, deadline, cancelled);
        if (wait == Wait::kCancelled) return Io::kCancelled;
        if (wait == Wait::kTimedOut) return Io::kTimedOut;
        const Io read = ReadAvailable(fd, out);
        if (read != Io::kTimedOut) return read;
        if (complete(out)) return Io::kDone;
    }
}

// How far the bytes of a message have come.
enum class Framing { kIncomplete, kComplete, kMalformed };

Framing MessageFraming(std::string_view bytes) {
    const size_t prefix = std::min(bytes.size(), kMagic.size());
    if (bytes.substr(0, prefix) != kMagic.substr(0, prefix)) return Framing::kMalformed;
    const size_t lengthEnd = bytes.find('\0', kMagic.size());
    if (lengthEnd == std::string_view::npos) {
        return bytes.size() > kMagic.size() + kMaxLengthDigits ? Framing::kMalformed
                                                               : Framing::kIncomplete;
    }
    size_t length = 0;
    const char* first = bytes.data() + kMagic.size();
    const char* last = bytes.data() + lengthEnd;
    const auto parsed = std::from_chars(first, last, length);
    if (first == last || parsed.ptr != last || parsed.ec != std::errc() ||
        length > kMaxMessageBytes) {
        return Framing::kMalformed;
    }
    const size_t whole = lengthEnd + 1 + length;
    if (bytes.size() < whole) return Framing::kIncomplete;
    return bytes.size() == whole ? Framing::kComplete : Framing::kMalformed;
}

}  // namespace

// --- The running instance's side ----------------------------------------------

PendingHandOver::PendingHandOver(int fd, InstanceMessage message, InstanceHolder self)
    : fd_(fd), message_(std::move(message)), self_(std::move(self)) {}

PendingHandOver::~PendingHandOver() {
    std::lock_guard lock(mutex_);
    Send(InstanceAnswer::kEnding);
}

bool PendingHandOver::Claim() {
    {
        std::lock_guard lock(mutex_);
        if (fd_ < 0 || claimed_) return false;
        // From here on neither the listener's limit nor an end answers it.
        claimed_ = true;
        if (!SendNow(fd_, SingleInstance::EncodeAnswer(self_, InstanceAnswer::kClaimed))) {
            close(fd_);
            fd_ = -1;
            return false;
        }
    }
    // The descriptor is this caller's alone while the command line is
    // claimed: it is waited on without the lock.
    if (AwaitConfirmation()) return true;
    // The start no longer waits; whatever it may still read says nothing
    // was carried out.
    std::lock_guard lock(mutex_);
    Send(InstanceAnswer::kBusy);
    return false;
}

bool PendingHandOver::AwaitConfirmation() const {
    const auto deadline = Clock::now() + kConfirmLimit;
    std::string bytes;
    const Io read = ReadUntil(fd_, bytes, deadline, {}, [](const std::string& b) {
        return b.size() >= kConfirmation.size();
    });
    return read == Io::kDone && bytes == kConfirmation;
}

void PendingHandOver::Finish(const std::string& notOpened) {
    std::lock_guard lock(mutex_);
    if (claimed_) {
        Send(notOpened.empty() ? InstanceAnswer::kTaken : InstanceAnswer::kNotOpened, notOpened);
    }
}

void PendingHandOver::Refuse(InstanceAnswer why) {
    std::lock_guard lock(mutex_);
    if (!claimed_) Send(why);
}

void PendingHandOver::Withdraw() {
    std::lock_guard lock(mutex_);
    if (claimed_) Send(InstanceAnswer::kEnding);
}

bool PendingHandOver::Answered() const {
    std::lock_guard lock(mutex_);
    return fd_ < 0;
}

bool PendingHandOver::Claimed() const {
    std::lock_guard lock(mutex_);
    return claimed_;
}

bool PendingHandOver::Send(InstanceAnswer answer, const std::string& reason) {
    if (fd_ < 0) return false;
    const bool sent = SendNow(fd_, SingleInstance::EncodeAnswer(self_, answer, reason));
    close(fd_);
    fd_ = -1;
    return sent;
}

struct SingleInstance::Listener {
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    std::function<void(std::shared_ptr<PendingHandOver>)> handler;
    InstanceHolder self;
    std::chrono::milliseconds limit{};

    ~Listener() {
        for (int fd : {listenFd, wakeFds[0], wakeFds[1]}) {
            if (fd >= 0) close(fd);
        }
    }
    void Serve();
};

// Every connection is read and answered within its limit, all of them side
// by side: a peer that sends slowly or not at all holds up nobody, and the
// loop is always ready for its wake-up.
void SingleInstance::Listener::Serve() {
    struct Reading {
        int fd;
        Clock::time_point deadline;
        std::string bytes;
    };
    struct Unanswered {
        std::shared_ptr<PendingHandOver> pending;
        Clock::time_point deadline;
    };
    std::vector<Reading> reading;
    std::vector<Unanswered> unanswered;
    for (;;) {
        const auto now = Clock::now();
        std::erase_if(reading, [&](const Reading& r) {
            if (r.deadline > now) return false;
            close(r.fd);
            return true;
        });
        // One claimed is its claimer's to answer, however long it takes.
        std::erase_if(unanswered, [&](const Unanswered& u) {
            if (u.deadline <= now) u.pending->Refuse(InstanceAnswer::kBusy);
            return u.pending->Answered() || u.pending->Claimed();
        });
        std::vector<pollfd> fds{{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        auto next = Clock::time_point::max();
        for (const Reading& r : reading) {
            fds.push_back({r.fd, POLLIN, 0});
            next = std::min(next, r.deadline);
        }
        for (const Unanswered& u : unanswered) next = std::min(next, u.deadline);
        const int timeout =
            next == Clock::time_point::max()
                ? -1
                : static_cast<int>(std::clamp<long long>(
                      std::chrono::ceil<std::chrono::milliseconds>(next - now).count(), 0,
                      INT_MAX));
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;
        for (size_t i = reading.size(); i-- > 0;) {
            if (fds[2 + i].revents == 0) continue;
            // A start keeps its connection open while it waits: one that
            // closed it, message whole or not, is no longer waiting.
            const Io read = ReadAvailable(reading[i].fd, reading[i].bytes);
            const Framing framing = MessageFraming(reading[i].bytes);
            if (read == Io::kTimedOut && framing == Framing::kIncomplete) continue;
            Reading done = std::move(reading[i]);
            reading.erase(reading.begin() + static_cast<std::ptrdiff_t>(i));
            InstanceMessage message;
            if (read != Io::kTimedOut || framing != Framing::kComplete ||
                !Decode(done.bytes, message)) {
                close(done.fd);
                continue;
            }
            auto pending = std::make_shared<PendingHandOver>(done.fd, std::move(message), self);
            unanswered.push_back({pending, done.deadline});
            if (handler) handler(std::move(pending));
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            // Only a start of this user hands anything over, and hears that
            // the instance is busy when it has too many to settle already.
            if (!PeerIsThisUser(fd)) {
                close(fd);
            } else if (reading.size() + unanswered.size() < kMaxConnections) {
                reading.push_back({fd, Clock::now() + limit, {}});
            } else {
                SendNow(fd, EncodeAnswer(self, InstanceAnswer::kBusy));
                close(fd);
            }
        }
    }
    for (const Reading& r : reading) close(r.fd);
    for (const Unanswered& u : unanswered) u.pending->Refuse(InstanceAnswer::kEnding);
}

bool SingleInstance::Listen(std::function<void(std::shared_ptr<PendingHandOver>)> handler,
                            std::string display, std::chrono::milliseconds connectionLimit) {
    if (lockFd_ < 0 || folderFd_ < 0 || listener_) return false;
    sockaddr_un address;
    if (!MakeAddress(InHeldFolder(folderFd_, kSocketName), address)) return false;
    // Only the lock holder gets here: a socket file left by an instance that
    // died is stale.
    unlinkat(folderFd_, kSocketName, 0);
    auto listener = std::make_shared<Listener>();
    listener->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener->listenFd < 0 ||
        bind(listener->listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
        return false;
    }
    listener_ = listener;
    if (listen(listener->listenFd, 8) != 0 || pipe2(listener->wakeFds, O_CLOEXEC) != 0) {
        StopListening();
        return false;
    }
    listener->handler = std::move(handler);
    if (display.size() > kMaxDisplayBytes) display.resize(kMaxDisplayBytes);
    listener->self = {static_cast<long>(getpid()), std::move(display)};
    listener->limit = connectionLimit;
    if (!thread_.Start([listener] { listener->Serve(); })) {
        StopListening();
        return false;
    }
    return true;
}

void SingleInstance::StopListening() {
    if (!listener_) return;
    if (thread_.Running()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = write(listener_->wakeFds[1], &wake, 1);
        thread_.JoinFor(kStopWait);
    }
    listener_.reset();
    unlinkat(folderFd_, kSocketName, 0);
}

// --- The later start's side ----------------------------------------------------

namespace {

// Connects without blocking: a listener whose queue is full (it is stopped,
// or flooded) is tried again until `deadline`.
Io Connect(int fd, const sockaddr_un& address, Clock::time_point deadline,
           const std::function<bool()>& cancelled) {
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return Io::kDone;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return Io::kFailed;
        if (Clock::now() >= deadline) return Io::kTimedOut;
        if (!SleepUnlessCancelled(
                std::min(kCancelCheck,
                         std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())),
                cancelled)) {
            return Io::kCancelled;
        }
    }
}

// A whole claim has come: nothing follows it until the start confirms.
bool IsClaim(const std::string& bytes) {
    InstanceHolder holder;
    InstanceAnswer kind{};
    return SingleInstance::DecodeAnswer(bytes, holder, &kind) && kind == InstanceAnswer::kClaimed;
}

}  // namespace

SingleInstance::HandOver SingleInstance::HandOverTo(const std::filesystem::path& socketPath,
                                                    const InstanceMessage& message,
                                                    InstanceHolder& holder, std::string* error,
                                                    Clock::time_point deadline,
                                                    const std::function<bool()>& cancelled) {
    sockaddr_un address;
    if (!MakeAddress(socketPath, address)) {
        *error = "The socket path " + socketPath.string() + " is too long.";
        return HandOver::kRefused;
    }
    const std::string unreachable =
        "The running vexa cannot be reached at " + socketPath.string() + ".";
    struct stat st {};
    if (lstat(socketPath.c_str(), &st) != 0) {
        *error = unreachable;
        return HandOver::kUnreachable;
    }
    const std::string foreign = "The socket " + socketPath.string() +
                                " belongs to another user's process: nothing was handed over.";
    if (!platform::IsOwnEntry(socketPath, S_IFSOCK)) {
        *error = foreign;
        return HandOver::kForeign;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    Io io = fd < 0 ? Io::kFailed : Connect(fd, address, deadline, cancelled);
    if (io == Io::kFailed) {
        if (fd >= 0) close(fd);
        *error = unreachable;
        return HandOver::kUnreachable;
    }
    // The file may be this user's while another process listens on it.
    if (io == Io::kDone && !PeerIsThisUser(fd)) {
        close(fd);
        *error = foreign;
        return HandOver::kForeign;
    }
    if (io == Io::kDone) io = WriteAll(fd, Encode(message), deadline, cancelled);
    // A busy instance answers without reading what it was sent.
    std::string answer;
    InstanceAnswer kind = InstanceAnswer::kTaken;
    std::string reason;
    bool confirmed = false;
    while (io == Io::kDone || io == Io::kFailed) {
        answer.clear();
        io = ReadUntil(fd, answer, deadline, cancelled, IsClaim);
        if (io != Io::kDone || confirmed || !IsClaim(answer)) break;
        if (Cancelled(cancelled)) {
            io = Io::kCancelled;
            break;
        }
        // Still waiting: the command line may be carried out from now on,
        // and what came of it is the answer that follows.
        confirmed = SendNow(fd, std::string(kConfirmation));
        if (!confirmed) io = Io::kFailed;
    }
    // An answer that came whole as the wait was cut short still counts.
    if (io == Io::kCancelled || io == Io::kTimedOut) {
        ReadAvailable(fd, answer);
        if (DecodeAnswer(answer, holder, &kind, &reason) && kind != InstanceAnswer::kClaimed) {
            io = Io::kDone;
        }
    }
    close(fd);
    const std::string limit = std::to_string(kAnswerLimit.count() / 1000) + " s";
    switch (io) {
        case Io::kCancelled:
            *error = confirmed ? "The running vexa took the command line; this start was ended "
                                 "before it told what came of it."
                               : "The hand-over to the running vexa was cut short.";
            return confirmed ? HandOver::kCutShort : HandOver::kCancelled;
        case Io::kTimedOut:
            if (confirmed) {
                *error = "The running vexa took the command line but did not tell within " + limit +
                         " what came of it.";
                return HandOver::kCutShort;
            }
            *error = "it did not take the command line within " + limit +
                     ", so nothing of it was carried out.";
            return HandOver::kBusy;
        case Io::kFailed:
        case Io::kDone:
            if (answer.empty()) {
                // It was ending or starting, or it is of another version.
                *error = "The running vexa at " + socketPath.string() +
                         " closed the connection without an answer.";
                return confirmed ? HandOver::kCutShort : HandOver::kUnreachable;
            }
            if (!DecodeAnswer(answer, holder, &kind, &reason) || kind == InstanceAnswer::kClaimed) {
                *error = "The running vexa at " + socketPath.string() +
                         " answered in a form of another version.";
                return HandOver::kRefused;
            }
            break;
    }
    switch (kind) {
        case InstanceAnswer::kTaken:
            return HandOver::kTaken;
        case InstanceAnswer::kEnding:
            return HandOver::kEnding;
        case InstanceAnswer::kBusy:
            *error =
                "it did not take the command line in time, so nothing of it was carried "
                "out.";
            return HandOver::kBusy;
        case InstanceAnswer::kNotOpened:
            *error = reason;
            return HandOver::kNotOpened;
        case InstanceAnswer::kClaimed:
            break;
    }
    return HandOver::kRefused;
}

SingleInstance::Outcome SingleInstance::HandOverOrWait(
    const std::function<LockAttempt(std::string*)>& tryLock, const InstanceMessage& message,
    InstanceHolder& holder, std::string* error, const Waiting& waiting) {
    const auto start = Clock::now();
    const auto deadline =
        waiting.deadline == Clock::time_point{} ? start + kAnswerLimit : waiting.deadline;
    bool toldEnding = false;
    for (;;) {
        if (Cancelled(waiting.cancelled)) return Outcome::kCancelled;
        const LockAttempt attempt = tryLock(error);
        switch (attempt.result) {
            case LockAttempt::Result::kTaken:
                return Outcome::kFirst;
            case LockAttempt::Result::kForeign:
                return Outcome::kForeign;
            case LockAttempt::Result::kFailed:
                return Outcome::kFailed;
            case LockAttempt::Result::kHeld:
                break;
        }
        HandOver handOver = HandOver::kRefused;
        if (attempt.socket.empty()) {
            *error = "The running vexa takes no command lines.";
        } else if (!toldEnding || Clock::now() < deadline) {
            // Out of time, a start waits only for an ending instance's end.
            handOver =
                HandOverTo(attempt.socket, message, holder, error, deadline, waiting.cancelled);
        }
        switch (handOver) {
            case HandOver::kTaken:
                return Outcome::kHandedOver;
            case HandOver::kNotOpened:
                return Outcome::kNotOpened;
            case HandOver::kCutShort:
                return Outcome::kCutShort;
            case HandOver::kBusy:
                return Outcome::kBusy;
            case HandOver::kForeign:
                return Outcome::kForeign;
            case HandOver::kCancelled:
                return Outcome::kCancelled;
            case HandOver::kEnding:
                if (!toldEnding && waiting.onEnding) waiting.onEnding(holder);
                toldEnding = true;
                break;
            case HandOver::kUnreachable:
                // The running instance may still be starting (it listens a
                // moment after it took its lock) or ending.
                if (!toldEnding && Clock::now() - start >= kStartingWait) {
                    return Outcome::kNoAnswer;
                }
                break;
            case HandOver::kRefused:
                // Once it is known to be ending, only its end is awaited.
                if (!toldEnding) return Outcome::kNoAnswer;
                break;
        }
        if (toldEnding && Clock::now() - start >= waiting.endingWait) return Outcome::kEnding;
        if (!SleepUnlessCancelled(kRetryInterval, waiting.cancelled)) return Outcome::kCancelled;
    }
}

// --- The lock ---------------------------------------------------------------------

SingleInstance::SingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    StopListening();
    if (lockFd_ >= 0) close(lockFd_);
    if (folderFd_ >= 0) close(folderFd_);
}

SingleInstance::LockAttempt SingleInstance::TakeLock(std::string* error) {
    LockAttempt attempt;
    std::string why;
    lockFd_ = platform::OpenOwnFile(folderFd_, kLockFileName, O_RDWR | O_CREAT, &why);
    if (lockFd_ < 0) {
        *error = "Cannot use " + LockPath().string() + ": " + why;
        return attempt;
    }
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        attempt.result = LockAttempt::Result::kTaken;
        return attempt;
    }
    const int lockError = errno;
    close(lockFd_);
    lockFd_ = -1;
    if (lockError == EWOULDBLOCK) {
        attempt.result = LockAttempt::Result::kHeld;
        attempt.socket = SocketPath();
    } else {
        *error = "Cannot lock " + LockPath().string() + ": " + std::strerror(lockError);
    }
    return attempt;
}

SingleInstance::Outcome SingleInstance::Acquire(const InstanceMessage& message, std::string* error,
                                                const Waiting& waiting) {
    // The folder holds the socket that takes command lines: the user's alone,
    // or not used at all.
    std::string why;
    if (folderFd_ < 0) folderFd_ = platform::OpenOwnFolder(folder_, true, S_IRWXG | S_IRWXO, &why);
    if (folderFd_ < 0) {
        *error = "Cannot use the folder " + folder_.string() + " for the instance lock: " + why;
        return Outcome::kFailed;
    }
    return HandOverOrWait([this](std::string* why) { return TakeLock(why); }, message, holder_,
                          error, waiting);
}

// --- The wire form ------------------------------------------------------------------

std::string SingleInstance::Encode(const InstanceMessage& message) {
    std::string body = message.folder;
    body += '\0';
    for (const std::string& param : message.params) {
        body += param;
        body += '\0';
    }
    std::string bytes(kMagic);
    bytes += std::to_string(body.size());
    bytes += '\0';
    return bytes + body;
}

bool SingleInstance::Decode(const std::string& bytes, InstanceMessage& out) {
    if (MessageFraming(bytes) != Framing::kComplete) return false;
    const size_t bodyStart = bytes.find('\0', kMagic.size()) + 1;
    if (bodyStart == bytes.size() || bytes.back() != '\0') return false;
    out = {};
    size_t pos = bodyStart;
    bool first = true;
    while (pos < bytes.size()) {
        const size_t end = bytes.find('\0', pos);
        std::string part = bytes.substr(pos, end - pos);
        if (first) {
            out.folder = std::move(part);
            first = false;
        } else {
            out.params.push_back(std::move(part));
        }
        pos = end + 1;
    }
    return true;
}

std::string SingleInstance::EncodeAnswer(const InstanceHolder& holder, InstanceAnswer answer,
                                         const std::string& reason) {
    std::string bytes(kAnswerMagics[static_cast<size_t>(answer)]);
    bytes += std::to_string(holder.pid);
    bytes += '\0';
    bytes += holder.display;
    bytes += '\0';
    if (answer == InstanceAnswer::kNotOpened) {
        bytes += reason.substr(0, kMaxReasonBytes);
        bytes += '\0';
    }
    return bytes;
}

bool SingleInstance::DecodeAnswer(const std::string& bytes, InstanceHolder& out,
                                  InstanceAnswer* answer, std::string* reason) {
    size_t kind = std::size(kAnswerMagics);
    for (size_t i = 0; i < std::size(kAnswerMagics); ++i) {
        if (bytes.compare(0, kAnswerMagics[i].size(), kAnswerMagics[i]) == 0) kind = i;
    }
    if (kind == std::size(kAnswerMagics)) return false;
    const std::string_view magic = kAnswerMagics[kind];
    const size_t pidEnd = bytes.find('\0', magic.size());
    if (pidEnd == std::string::npos) return false;
    const std::string_view pid =
        std::string_view(bytes).substr(magic.size(), pidEnd - magic.size());
    const size_t displayEnd = bytes.find('\0', pidEnd + 1);
    const bool withReason = static_cast<InstanceAnswer>(kind) == InstanceAnswer::kNotOpened;
    const size_t reasonEnd = withReason && displayEnd != std::string::npos
                                 ? bytes.find('\0', displayEnd + 1)
                                 : displayEnd;
    long pidValue = 0;
    if (!platform::ParseProcessId(pid, &pidValue) || displayEnd == std::string::npos ||
        reasonEnd != bytes.size() - 1 || displayEnd - pidEnd - 1 > kMaxDisplayBytes ||
        reasonEnd - displayEnd > kMaxReasonBytes + 1) {
        return false;
    }
    out.pid = pidValue;
    out.display = bytes.substr(pidEnd + 1, displayEnd - pidEnd - 1);
    if (answer) *answer = static_cast<InstanceAnswer>(kind);
    if (reason)
        *reason = withReason ? bytes.substr(displayEnd + 1, reasonEnd - displayEnd - 1) : "";
    return true;
}

std::string_view SingleInstance::Confirmation() { return kConfirmation; }
