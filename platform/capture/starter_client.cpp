#include "platform/capture/starter_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// A base folder fit for the private folder: absolute, a real folder of ours.
bool UsableBase(const char* path) {
    if (!path || path[0] != '/') return false;
    struct stat st {};
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RuntimeBase() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (UsableBase(runtime) && lstat(runtime, &st) == 0 && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0) {
        return runtime;
    }
    const char* temp = std::getenv("TMPDIR");
    return UsableBase(temp) ? temp : "/tmp";
}

constexpr std::string_view kFolderPrefix = "vexa-";

// The process id in a folder name "vexa-<pid>-XXXXXX", or 0.
pid_t FolderProcess(std::string_view name) {
    if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return 0;
    name.remove_prefix(kFolderPrefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || name.size() - dash != 7) return 0;
    unsigned long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + static_cast<unsigned long>(c - '0');
    }
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Removes the folders that programs of this user which no longer run left
// behind (a program killed outright cannot remove its own).
void RemoveStaleFolders(const std::string& base) {
    std::error_code ec;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        const pid_t pid = FolderProcess(name);
        struct stat st {};
        if (pid == 0 || lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid() || kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

std::unique_ptr<PrivateRuntimeFolder> PrivateRuntimeFolder::Make(std::string* error) {
    const std::string base = RuntimeBase();
    RemoveStaleFolders(base);
    std::string pattern = base + "/" + std::string(kFolderPrefix) + std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(pattern.data())) {
        *error = "cannot make a private folder for the capture starter: " +
                 std::string(std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<PrivateRuntimeFolder> folder(new PrivateRuntimeFolder());
    folder->path_ = pattern;
    folder->fd_ = open(pattern.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder->fd_ < 0) {
        *error = "cannot open the capture starter's folder: " + std::string(std::strerror(errno));
        return nullptr;
    }
    return folder;
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

std::string PathInFolder(int folderFd, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
}

std::unique_ptr<StarterProcess> StarterProcess::Start(const std::string& program,
                                                      const std::vector<std::string>& args,
                                                      std::string* error) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int status = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (status != 0) {
        *error = "cannot start " + program + ": " + std::strerror(status);
        return nullptr;
    }
    return std::make_unique<StarterProcess>(pid);
}

StarterProcess::~StarterProcess() {
    // A starter that did not end is left to end by itself once its
    // connection is gone; only a finished one can be reaped without waiting.
    if (!ended_) {
        int code;
        WaitEnd(0, &code);
    }
}

bool StarterProcess::WaitEnd(int timeoutMs, int* exitCode) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ended_) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            ended_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (r < 0 && errno != EINTR) {
            // Not our child any more (reaped elsewhere): treat as ended.
            ended_ = true;
            exitCode_ = -1;
            break;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *exitCode = exitCode_;
    return ended_;
}

StarterConnection::ConnectResult StarterConnection::Connect(
    int folderFd, const std::string& prefix, pid_t expectedPid,
    std::unique_ptr<StarterConnection>* connection) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = PathInFolder(folderFd, prefix);
    if (path.size() >= sizeof address.sun_path) return ConnectResult::kFailed;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return ConnectResult::kFailed;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int why = errno;
        close(fd);
        errno = why;
        return why == ENOENT || why == ECONNREFUSED || why == EAGAIN ? ConnectResult::kNotYet
                                                                     : ConnectResult::kFailed;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        (expectedPid > 0 && peer.pid != expectedPid)) {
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
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        *status = StarterMessage();
        return ChannelResult::kDone;
    }
    if (ready < 0) return ChannelResult::kBroken;
    return ReceiveStarterMessage(fd_, status);
}

bool StarterConnection::Transact(starter::MessageType request, uint32_t device, uint32_t value,
                                 starter::MessageType answer, StarterMessage* reply) {
    std::lock_guard guard(mutex_);
    if (!SendStarterMessage(fd_, request, device, value)) return false;
    if (ReceiveStarterMessage(fd_, reply) != ChannelResult::kDone) return false;
    return reply->header.type == static_cast<uint32_t>(answer) && reply->header.device == device;
}

bool StarterConnection::Alive() const {
    pollfd fd{fd_, 0, 0};
    return poll(&fd, 1, 0) == 0 || (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void StarterConnection::HangUp() { shutdown(fd_, SHUT_RDWR); }

}  // namespace platform
