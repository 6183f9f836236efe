/*
 * Frames one message per packet on a sequenced-packet socket: a MessageHeader, then the payload,
 * plus up to kMaxFds descriptors passed as SCM_RIGHTS. SendStarterMessage puts header and payload
 * into a single sendmsg call. ReceiveStarterMessage reads one whole packet and moves every passed
 * descriptor into the message before it checks anything else. StarterMessage owns the descriptors
 * it holds: its destructor and its move assignment close them, and TakeFd hands one to the caller
 * by leaving -1 in its slot.
 */
#include "platform/capture/starter_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/descriptor.h"

namespace platform {

namespace {

constexpr size_t kMaxFds = starter::kOpenedDescriptors;

}  // namespace

StarterMessage::StarterMessage(StarterMessage&& other) noexcept
    : header(other.header), payload(std::move(other.payload)), fds(std::move(other.fds)) {
    // The moved-from vector is emptied, so the source's destructor closes none of the descriptors
    // that now belong to this message.
    other.fds.clear();
}

StarterMessage& StarterMessage::operator=(StarterMessage&& other) noexcept {
    if (this != &other) {
        // Descriptors this message still holds are closed before the other's replace them;
        // otherwise they would leak.
        for (int fd : fds) {
            if (fd >= 0) close(fd);
        }
        header = other.header;
        payload = std::move(other.payload);
        fds = std::move(other.fds);
        other.fds.clear();
    }
    return *this;
}

StarterMessage::~StarterMessage() {
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
}

int StarterMessage::TakeFd(size_t i) {
    if (i >= fds.size()) return -1;
    const int fd = fds[i];
    // The -1 left in the slot makes the destructor skip it; the caller now owns the descriptor.
    fds[i] = -1;
    return fd;
}

bool SendStarterMessage(int socket, starter::MessageType type, uint32_t device, uint32_t value,
                        std::span<const uint8_t> payload, std::span<const int> fds) {
    if (payload.size() > starter::kMaxPayloadBytes || fds.size() > kMaxFds) return false;
    starter::MessageHeader header{static_cast<uint32_t>(type), device, value,
                                  static_cast<uint32_t>(payload.size())};
    iovec parts[2] = {{&header, sizeof header},
                      {const_cast<uint8_t*>(payload.data()), payload.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = payload.empty() ? 1 : 2;
    // Sized for the largest count; msg_controllen below covers only the descriptors actually sent,
    // so sending 3 uses CMSG_SPACE(12).
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
    if (!fds.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(rights), fds.data(), sizeof(int) * fds.size());
    }
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a write to a peer that hung up into an EPIPE failure instead of a
        // SIGPIPE to the whole program.
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // A partial send counts as failure: with a 16-byte header and a 100-byte payload, only 116
    // returns true.
    return sent == static_cast<ssize_t>(sizeof header + payload.size());
}

ChannelResult ReceiveStarterMessage(int socket, StarterMessage* message) {
    alignas(starter::MessageHeader) uint8_t buffer[starter::kMaxMessageBytes];
    iovec part{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
    msghdr received{};
    received.msg_iov = &part;
    received.msg_iovlen = 1;
    received.msg_control = control;
    received.msg_controllen = sizeof control;
    ssize_t n;
    do {
        // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec, so processes started later do
        // not inherit them.
        n = recvmsg(socket, &received, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    // Descriptors are taken first, so that none leaks whatever else is wrong.
    std::vector<int> fds;
    for (cmsghdr* c = CMSG_FIRSTHDR(&received); c; c = CMSG_NXTHDR(&received, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // The count comes from the length of the control message: 3 descriptors give CMSG_LEN(12)
        // - CMSG_LEN(0) = 12 bytes, divided by 4.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            fds.push_back(fd);
        }
    }
    *message = StarterMessage();
    // The message owns them from here on, so every early return below still closes them when the
    // message is destroyed or reused.
    message->fds = std::move(fds);
    if (n == 0) return ChannelResult::kClosed;
    if (n < 0) return errno == ECONNRESET ? ChannelResult::kClosed : ChannelResult::kBroken;
    // MSG_TRUNC means the packet was longer than the buffer; MSG_CTRUNC means descriptors were
    // dropped.
    if ((received.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        static_cast<size_t>(n) < sizeof(starter::MessageHeader) || message->fds.size() > kMaxFds) {
        return ChannelResult::kBroken;
    }
    std::memcpy(&message->header, buffer, sizeof message->header);
    // The stated length must match exactly: a 56-byte packet with a 16-byte header needs
    // header.length 40.
    if (message->header.length != static_cast<size_t>(n) - sizeof(starter::MessageHeader)) {
        return ChannelResult::kBroken;
    }
    message->payload.assign(buffer + sizeof(starter::MessageHeader), buffer + n);
    return ChannelResult::kDone;
}

std::string PayloadText(std::span<const uint8_t> payload) {
    if (payload.empty()) return {};
    const char* text = reinterpret_cast<const char*>(payload.data());
    // strnlen stops at the first NUL or at the payload's end, so a payload with no NUL is never
    // read past its end.
    return std::string(text, strnlen(text, payload.size()));
}

std::string PathInFolder(int folderFd, const std::string& name) {
    return DescriptorPath(folderFd) + "/" + name;
}

}  // namespace platform
