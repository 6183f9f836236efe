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

namespace {

// The message: this magic, the folder and every parameter, each ended by a
// zero byte.
constexpr std::string_view kMagic{"VEXA-INSTANCE-2\0", 16};
// The answer once the running instance has the message: this magic, its
// process id in decimal and its display, each ended by a zero byte.
constexpr std::string_view kAnswerMagic{"VEXA-TAKEN-2\0", 13};
// A command line larger than this is refused.
constexpr size_t kMaxMessageBytes = 256 * 1024;
constexpr size_t kMaxPidDigits = 10;
constexpr size_t kMaxDisplayBytes = 256;
constexpr int kIoTimeoutMs = 5000;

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

std::string SingleInstance::EncodeAnswer(const InstanceHolder& holder) {
    std::string bytes(kAnswerMagic);
    bytes += std::to_string(holder.pid);
    bytes += '\0';
    bytes += holder.display;
    bytes += '\0';
    return bytes;
}

bool SingleInstance::DecodeAnswer(const std::string& bytes, InstanceHolder& out) {
    if (bytes.size() < kAnswerMagic.size() ||
        bytes.compare(0, kAnswerMagic.size(), kAnswerMagic) != 0) {
        return false;
    }
    const size_t pidEnd = bytes.find('\0', kAnswerMagic.size());
    if (pidEnd == std::string::npos) return false;
    const std::string_view pid = std::string_view(bytes).substr(kAnswerMagic.size(),
                                                                pidEnd - kAnswerMagic.size());
    const size_t displayEnd = bytes.find('\0', pidEnd + 1);
    if (pid.empty() || pid.size() > kMaxPidDigits || pid.front() == '0' ||
        pid.find_first_not_of("0123456789") != std::string_view::npos ||
        displayEnd != bytes.size() - 1 || displayEnd - pidEnd - 1 > kMaxDisplayBytes) {
        return false;
    }
    out.pid = std::stol(std::string(pid));
    out.display = bytes.substr(pidEnd + 1, displayEnd - pidEnd - 1);
    return true;
}

SingleInstance::Outcome SingleInstance::Acquire(const InstanceMessage& message,
                                                std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // The folder holds the socket that takes command lines: the user's alone.
    struct stat st {};
    if (stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        *error = "Cannot use the folder " + folder_.string() + " for the instance lock.";
        return Outcome::kFailed;
    }
    chmod(folder_.c_str(), 0700);

    lockFd_ = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        *error = "Cannot open " + LockPath().string() + ": " + std::strerror(errno);
        return Outcome::kFailed;
    }
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return Outcome::kFirst;
    const int lockError = errno;
    close(lockFd_);
    lockFd_ = -1;
    if (lockError != EWOULDBLOCK) {
        *error = "Cannot lock " + LockPath().string() + ": " + std::strerror(lockError);
        return Outcome::kFailed;
    }
    return SendToRunning(message, error) ? Outcome::kHandedOver : Outcome::kFailed;
}

bool SingleInstance::SendToRunning(const InstanceMessage& message, std::string* error) {
    sockaddr_un address;
    if (!MakeAddress(SocketPath(), address)) {
        *error = "The socket path " + SocketPath().string() + " is too long.";
        return false;
    }
    const std::string bytes = Encode(message);
    // The running instance may still be starting: its socket comes right
    // after its lock, so a few tries suffice.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            std::string answer;
            const bool ok = WriteAll(fd, bytes.data(), bytes.size()) &&
                            shutdown(fd, SHUT_WR) == 0 && ReadAll(fd, answer) &&
                            DecodeAnswer(answer, holder_);
            close(fd);
            if (!ok) *error = "The running instance did not take the command line.";
            return ok;
        }
        close(fd);
        platform::SleepFor(std::chrono::milliseconds(100));
    }
    *error = "The running instance cannot be reached at " + SocketPath().string() + ".";
    return false;
}

bool SingleInstance::Listen(std::function<void(InstanceMessage)> handler, std::string display) {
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
    answer_ = EncodeAnswer({static_cast<long>(getpid()), std::move(display)});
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
            WriteAll(fd, answer_.data(), answer_.size());
            close(fd);
            if (handler_) handler_(std::move(message));
        } else {
            close(fd);
        }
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
