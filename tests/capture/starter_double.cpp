// A stand-in for the capture starter, for the program's side of the
// conversation: it serves one adapter ("dbl0", a ring that stays empty)
// through the starter's socket, the way a starter of another kind would.
//
//   starter_double MODE temp "<folder>" <prefix>
//
// MODE "old": a starter of version 1. It announces nothing, and a request
// other than open, set filter and close makes it end with 1, as that
// starter did.
// MODE "mute": announces this version but never answers the link question,
// nor anything after it; it ends when the program hangs up.
//
// Either ends with 0 when the program hangs up, and on SIGTERM writes a last
// line to standard error and ends with 1.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/capture/capture_contract.h"
#include "platform/capture/starter_channel.h"
#include "platform/capture/starter_ring.h"

using namespace platform;
using starter::MessageType;

namespace {

void EndOnTerm(int) {
    static const char kLastWords[] = "starter double: told to end\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kLastWords, sizeof kLastWords - 1);
    _exit(1);
}

int Listen(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0) {
        return -1;
    }
    return fd;
}

bool Reply(int fd, MessageType type, uint32_t device, uint32_t value) {
    return SendStarterMessage(fd, type, device, value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string mode = argv[1];
    const bool old = mode == "old";
    std::string folder = argv[3];
    if (folder.size() >= 2 && folder.front() == '"') folder = folder.substr(1, folder.size() - 2);
    signal(SIGTERM, EndOnTerm);

    const std::string path = folder + "/" + argv[4];
    const int listener = Listen(path);
    if (listener < 0) return 3;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    unlink(path.c_str());
    close(listener);
    if (connection < 0) return 3;

    std::string error;
    const std::unique_ptr<StarterRing> ring =
        StarterRing::Create(starter::kDefaultRingCapacity, &error);
    if (!ring) return 4;
    const starter::Announcement announced{
        starter::kProtocolVersion,
        starter::kVersion1Requests | starter::RequestBit(MessageType::kQueryMedia)};
    const bool sent =
        old ? Reply(connection, MessageType::kSucceeded, 0, 1)
            : SendStarterMessage(connection, MessageType::kSucceeded, 0, 1,
                                 {reinterpret_cast<const uint8_t*>(&announced), sizeof announced});
    if (!sent) return 5;

    bool silent = false;
    for (;;) {
        StarterMessage request;
        const ChannelResult got = ReceiveStarterMessage(connection, &request);
        if (got == ChannelResult::kClosed) return 0;
        if (got != ChannelResult::kDone) return 1;
        if (silent) continue;
        const uint32_t device = request.header.device;
        switch (static_cast<MessageType>(request.header.type)) {
            case MessageType::kOpen: {
                starter::DeviceFacts facts{};
                std::strcpy(facts.name, "dbl0");
                facts.medium = kMediumEthernet;
                facts.largestFrame = 1514;
                facts.ringBytes = ring->MappedBytes();
                const int fds[starter::kOpenedDescriptors] = {ring->MemoryFd(), ring->DataFd(),
                                                              ring->SpaceFd()};
                SendStarterMessage(connection, MessageType::kOpened, device, 0,
                                   {reinterpret_cast<const uint8_t*>(&facts), sizeof facts}, fds);
                break;
            }
            case MessageType::kSetFilter:
                Reply(connection, MessageType::kFilterSet, device, 0);
                break;
            case MessageType::kClose:
                Reply(connection, MessageType::kClosed, device, 0);
                break;
            case MessageType::kQueryMedia:
                if (!old) {
                    silent = true;
                    break;
                }
                [[fallthrough]];
            default:
                std::fprintf(stderr,
                             "starter double: the program sent request %u, which this "
                             "starter does not know\n",
                             request.header.type);
                return 1;
        }
    }
}
