#include "shell/gui/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/own_entry.h"

namespace {

// The message: this magic, the folder and every parameter, each ended by a
// zero byte.
constexpr std::string_view kMagic{"VEXA-INSTANCE-2\0", 16};
// The answer once the running instance has the message: this magic, its
// process id in decimal and its display, each ended by a zero byte.
constexpr std::string_view kAnswerMagic{"VEXA-TAKEN-2\0", 13};
// The answer of a running instance that is ending and took nothing: this
// magic, then as above.
constexpr std::string_view kEndingMagic{"VEXA-ENDING-2\0", 14};
// A command line larger than this is refused.
constexpr size_t kMaxMessageBytes = 256 * 1024;
constexpr size_t kMaxPidDigits = 10;
constexpr size_t kMaxDisplayBytes = 256;
constexpr int kIoTimeoutMs = 5000;
// How often a later start tries again while the running instance starts or
// ends, and how long it gives one that is starting to listen.
constexpr std::chrono::milliseconds kRetryInterval{100};
constexpr std::chrono::milliseconds kStartingWait{5000};

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

bool WaitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        if (!WaitFd(fd, POLLOUT, kIoTimeoutMs)) return false;
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads to the peer's end of writing; false on a timeout, an error or too much.
bool ReadAll(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        if (!WaitFd(fd, POLLIN, kIoTimeoutMs)) return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + static_cast<size_t>(n) > kMaxMessageBytes) return false;
        out.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::filesystem::path SingleInstance::DefaultFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        return std::filesystem::path(runtime) / "vexa";
    }
    const char* temp = std::getenv("TMPDIR");
    const std::filesystem::path base = temp && temp[0] == '/' ? temp : "/tmp";
    return base / ("vexa-" + std::to_string(getuid()));
}

SingleInstance::SingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    StopListening();
    if (lockFd_ >= 0) close(lockFd_);
}

std::string SingleInstance::Encode(const InstanceMessage& message) {
    std::string bytes(kMagic);
    bytes += message.folder;
    bytes += '\0';
    for (const std::string& param : message.params) {
        bytes += param;
        bytes += '\0';
    }
    return bytes;
}

bool SingleInstance::Decode(const std::string& bytes, InstanceMessage& out) {
    if (bytes.size() < kMagic.size() + 1 || bytes.compare(0, kMagic.size(), kMagic) != 0 ||
        bytes.back() != '\0') {
        return false;
    }
    out = {};
    size_t pos = kMagic.size();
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

std::string SingleInstance::EncodeAnswer(const InstanceHolder& holder, bool ending) {
    std::string bytes(ending ? kEndingMagic : kAnswerMagic);
    bytes += std::to_string(holder.pid);
    bytes += '\0';
    bytes += holder.display;
    bytes += '\0';
    return bytes;
}

bool SingleInstance::DecodeAnswer(const std::string& bytes, InstanceHolder& out, bool* ending) {
    std::string_view magic;
    for (const std::string_view candidate : {kAnswerMagic, kEndingMagic}) {
        if (bytes.compare(0, candidate.size(), candidate) == 0) magic = candidate;
    }
    if (magic.empty()) return false;
    const size_t pidEnd = bytes.find('\0', magic.size());
    if (pidEnd == std::string::npos) return false;
    const std::string_view pid =
        std::string_view(bytes).substr(magic.size(), pidEnd - magic.size());
    const size_t displayEnd = bytes.find('\0', pidEnd + 1);
    if (pid.empty() || pid.size() > kMaxPidDigits || pid.front() == '0' ||
        pid.find_first_not_of("0123456789") != std::string_view::npos ||
        displayEnd != bytes.size() - 1 || displayEnd - pidEnd - 1 > kMaxDisplayBytes) {
        return false;
    }
    out.pid = std::stol(std::string(pid));
    out.display = bytes.substr(pidEnd + 1, displayEnd - pidEnd - 1);
    if (ending) *ending = magic == kEndingMagic;
    return true;
}

bool SingleInstance::TakeLock(std::string* error, bool* held) {
    *held = false;
    lockFd_ = open(LockPath().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        *error = "Cannot open " + LockPath().string() + ": " + std::strerror(errno);
        return false;
    }
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
    const int lockError = errno;
    close(lockFd_);
    lockFd_ = -1;
    if (lockError == EWOULDBLOCK) {
        *held = true;
    } else {
        *error = "Cannot lock " + LockPath().string() + ": " + std::strerror(lockError);
    }
    return false;
}

SingleInstance::Outcome SingleInstance::Acquire(
    const InstanceMessage& message, std::string* error, std::chrono::milliseconds endingWait,
    const std::function<void(const InstanceHolder&)>& onEnding) {
    // The folder holds the socket that takes command lines: the user's alone,
    // or not used at all.
    std::string why;
    const int folderFd = platform::OpenOwnFolder(folder_, true, S_IRWXG | S_IRWXO, &why);
    if (folderFd < 0) {
        *error = "Cannot use the folder " + folder_.string() + " for the instance lock: " + why;
        return Outcome::kFailed;
    }
    close(folderFd);

    const auto start = std::chrono::steady_clock::now();
    bool toldEnding = false;
    for (;;) {
        bool held = false;
        if (TakeLock(error, &held)) return Outcome::kFirst;
        if (!held) return Outcome::kFailed;
        switch (HandOverTo(SocketPath(), message, holder_, error)) {
            case HandOver::kTaken:
                return Outcome::kHandedOver;
            case HandOver::kRefused:
                return Outcome::kFailed;
            case HandOver::kEnding:
                if (!toldEnding && onEnding) onEnding(holder_);
                toldEnding = true;
                break;
            case HandOver::kUnreachable:
                // The running instance may still be starting (its socket
                // comes right after its lock), or ending (its socket goes
                // before its lock).
                if (!toldEnding && std::chrono::steady_clock::now() - start >= kStartingWait) {
                    return Outcome::kFailed;
                }
                break;
        }
        if (toldEnding && std::chrono::steady_clock::now() - start >= endingWait) {
            return Outcome::kEnding;
        }
        platform::SleepFor(kRetryInterval);
    }
}

SingleInstance::HandOver SingleInstance::HandOverTo(const std::filesystem::path& socketPath,
                                                    const InstanceMessage& message,
                                                    InstanceHolder& holder, std::string* error) {
    sockaddr_un address;
    if (!MakeAddress(socketPath, address)) {
        *error = "The socket path " + socketPath.string() + " is too long.";
        return HandOver::kRefused;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        *error = "The running instance cannot be reached at " + socketPath.string() + ".";
        return HandOver::kUnreachable;
    }
    const std::string bytes = Encode(message);
    std::string answer;
    bool ending = false;
    const bool ok = WriteAll(fd, bytes.data(), bytes.size()) && shutdown(fd, SHUT_WR) == 0 &&
                    ReadAll(fd, answer) && DecodeAnswer(answer, holder, &ending);
    close(fd);
    if (!ok) {
        *error = "The running instance did not take the command line.";
        return HandOver::kRefused;
    }
    return ending ? HandOver::kEnding : HandOver::kTaken;
}

bool SingleInstance::Listen(std::function<bool(InstanceMessage)> handler, std::string display) {
    if (lockFd_ < 0 || listenFd_ >= 0) return false;
    sockaddr_un address;
    if (!MakeAddress(SocketPath(), address)) return false;
    // Only the lock holder gets here: a socket file left by an instance that
    // died is stale.
    unlink(SocketPath().c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    if (bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 8) != 0 || pipe2(wakeFds_, O_CLOEXEC) != 0) {
        StopListening();
        return false;
    }
    handler_ = std::move(handler);
    if (display.size() > kMaxDisplayBytes) display.resize(kMaxDisplayBytes);
    self_ = {static_cast<long>(getpid()), std::move(display)};
    if (!thread_.Start([this] { ServeLoop(); })) {
        StopListening();
        return false;
    }
    return true;
}

void SingleInstance::ServeLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string bytes;
        InstanceMessage message;
        if (ReadAll(fd, bytes) && Decode(bytes, message)) {
            // Taken or not is settled before the answer goes: a later start
            // is never told its command line was taken when it will not run.
            const bool taken = handler_ && handler_(std::move(message));
            const std::string answer = EncodeAnswer(self_, !taken);
            WriteAll(fd, answer.data(), answer.size());
        }
        close(fd);
    }
}

void SingleInstance::StopListening() {
    if (thread_.Running()) {
        const char wake = 1;
        if (write(wakeFds_[1], &wake, 1) < 0) {
        }
        thread_.JoinFor(std::chrono::milliseconds(10000));
    }
    for (int& fd : wakeFds_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        unlink(SocketPath().c_str());
    }
}
#include "platform/own_entry.h"
