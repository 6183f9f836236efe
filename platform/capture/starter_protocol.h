#pragma once

#include <cstddef>
#include <cstdint>

// The conversation between the program and its capture starter (Wirekeep),
// which holds the captures when the program itself may not capture. Both
// programs run on the same machine, so numbers travel in host order.
//
// The starter listens on a Unix sequenced-packet socket named by the name
// prefix ("om<pid>") inside a folder of the caller's runtime folder that only
// the caller can enter. Its first message on an accepted connection is the
// status: succeeded (the captures are open) or failed (with the reason). The
// connection stands for the program's hold on the captures: when it closes,
// the starter releases everything and ends.
//
// The status "succeeded" announces the starter's protocol version and the
// requests it answers (Announcement); the program sends no other request, so
// a program and a starter of different versions still work together as far
// as both know. A starter of version 1 announced nothing and answers kOpen,
// kSetFilter and kClose only; it takes any other message for an attack and
// ends.
//
// After success the program sends requests and the starter answers each in
// order; an opened device comes with a shared-memory ring through which its
// frames travel, so that no frame costs a message.
//
// Once the captures are open the starter keeps, of its privileges, only the
// capture capability in its permitted set; it raises it only while it opens
// an adapter again (kReopen: an adapter removed and made again under its
// name), for the adapter it listed under that number and nothing else.
namespace platform::starter {

enum class MessageType : uint32_t {
    kSucceeded = 1,  // value: number of adapters; payload: Announcement (none: version 1)
    kFailed = 2,     // payload: why, as text
    kOpen = 3,       // device: number
    kOpened = 4,     // value: 0 done, else failed; payload: DeviceFacts (+3 descriptors)
    kSetFilter = 5,  // device, value: the packet filter
    kFilterSet = 6,  // value: 0 done, else failed
    kClose = 7,      // device
    kClosed = 8,
    kQueryMedia = 9,  // device
    kMedia = 10,      // value: the media connect status (capture_contract.h) or kMediaUnknown
    kReopen = 11,     // device: number of an adapter listed at the start, not open now
    kReopened = 12,   // value: 0 done, else failed; payload: why, as text
};

// The answer kMedia when the starter cannot tell the link's state.
inline constexpr uint32_t kMediaUnknown = 0xFFFFFFFF;

// The version of the conversation this program and its starter speak.
inline constexpr uint32_t kProtocolVersion = 3;

inline constexpr uint32_t RequestBit(MessageType type) {
    return uint32_t{1} << static_cast<uint32_t>(type);
}

// What a starter of version 1, which announced nothing, answers.
inline constexpr uint32_t kVersion1Requests = RequestBit(MessageType::kOpen) |
                                              RequestBit(MessageType::kSetFilter) |
                                              RequestBit(MessageType::kClose);

// The payload of kSucceeded. Later versions may append fields: a reader takes
// the fields it knows and ignores the rest.
struct Announcement {
    uint32_t version;
    uint32_t requests;  // RequestBit of every request the starter answers
};

struct MessageHeader {
    uint32_t type;
    uint32_t device;
    uint32_t value;
    uint32_t length;  // payload bytes after the header
};

// No message is larger: the longest payload is a device's facts or a reason.
inline constexpr size_t kMaxPayloadBytes = 2048;
inline constexpr size_t kMaxMessageBytes = sizeof(MessageHeader) + kMaxPayloadBytes;

// What an opened device tells about itself: the answers of the driver
// requests that describe an adapter, asked while the starter held its
// capture capability (at the start, and again at each kReopen).
struct DeviceFacts {
    char name[256];  // NUL-terminated
    int32_t number;
    uint32_t medium;
    uint32_t largestFrame;
    uint32_t linkSpeed;  // units of 100 bit/s
    uint8_t hasLinkSpeed;
    uint8_t hasCurrentMac;
    uint8_t hasPermanentMac;
    uint8_t reserved;
    uint8_t currentMac[6];
    uint8_t permanentMac[6];
    char description[200];  // NUL-terminated
    uint64_t ringBytes;     // size of the shared ring mapping
};
static_assert(sizeof(DeviceFacts) <= kMaxPayloadBytes);

// Descriptors that come with kOpened, in this order.
inline constexpr int kOpenedDescriptors = 3;  // ring memory, data event, space event

// Longest name prefix: the named objects' names were limited to 49
// characters with the longest suffix ("Succ") included.
inline constexpr size_t kMaxPrefixChars = 45;

// The ring of one device: a header, then the data area. Entries are an
// 8-byte entry header (u32 record length, u32 unused) and one read record
// (the 16-byte record header and the frame), padded to 8 bytes. An entry that
// does not fit before the end of the area is preceded by a wrap marker.
//
// One producer (the starter's pump of that device) and one consumer (the
// program's reading thread). Each side publishes its position and sleeps on
// an event only after announcing it, and the other side writes that event only
// when the sleeper has announced itself: wake-ups cost a system call only when
// somebody really sleeps.
struct RingHeader {
    alignas(64) uint64_t head;           // bytes produced (atomic)
    uint32_t ended;                      // 1 once the producer delivers no more (atomic)
    uint32_t endStatus;                  // a CaptureStatus, valid once ended
    alignas(64) uint64_t tail;           // bytes consumed (atomic)
    alignas(64) uint32_t readerWaiting;  // atomic
    alignas(64) uint32_t writerWaiting;  // atomic: free bytes the producer waits for, 0 none
    alignas(64) uint64_t capacity;       // bytes of the data area, a power of two
};

inline constexpr size_t kRingDataOffset = 512;
static_assert(sizeof(RingHeader) <= kRingDataOffset);
inline constexpr uint32_t kRingEntryHeaderBytes = 8;
inline constexpr uint32_t kRingWrapMarker = 0xFFFFFFFF;
// Room for bursts: thousands of full-size frames.
inline constexpr uint64_t kDefaultRingCapacity = uint64_t{8} << 20;

inline constexpr uint32_t RingEntryBytes(uint32_t recordLength) {
    return kRingEntryHeaderBytes + ((recordLength + 7u) & ~7u);
}

}  // namespace platform::starter
