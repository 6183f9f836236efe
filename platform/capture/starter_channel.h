#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/capture/starter_protocol.h"

namespace platform {

// One message of the starter conversation, as received: checked for size,
// never longer than starter::kMaxMessageBytes.
struct StarterMessage {
    starter::MessageHeader header{};
    std::vector<uint8_t> payload;
    std::vector<int> fds;  // descriptors that came with it; the receiver owns them

    StarterMessage() = default;
    StarterMessage(StarterMessage&& other) noexcept;
    StarterMessage& operator=(StarterMessage&& other) noexcept;
    ~StarterMessage();
    StarterMessage(const StarterMessage&) = delete;
    StarterMessage& operator=(const StarterMessage&) = delete;

    // Takes descriptor i out of the message (-1 when there is none).
    int TakeFd(size_t i);
};

// kTimedOut only from a receive with a time limit.
enum class ChannelResult { kDone, kClosed, kBroken, kTimedOut };

// Sends one message on a sequenced-packet socket, with descriptors.
bool SendStarterMessage(int socket, starter::MessageType type, uint32_t device, uint32_t value,
                        std::span<const uint8_t> payload = {}, std::span<const int> fds = {});

// Receives one message (blocking). kClosed when the other end hung up;
// kBroken for a failed receive or a message that is cut, too long, shorter
// than its header or than its stated length, or carries more than 3
// descriptors.
ChannelResult ReceiveStarterMessage(int socket, StarterMessage* message);

// Text of a payload: up to its first NUL, at most the payload's length.
std::string PayloadText(std::span<const uint8_t> payload);

// The path of an entry of a folder held open (the folder of the starter's
// socket), short enough for a socket address whatever the folder's own path.
std::string PathInFolder(int folderFd, const std::string& name);

}  // namespace platform
