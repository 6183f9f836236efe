#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The 16 bytes in front of every frame in driver reads, ring buffers, file
// buffers and packet-list files. Little-endian on disk and in memory (x86-64).
struct PacketRecordHeader {
    uint64_t timestamp;  // driver ticks until dispatch rewrites it to microseconds
    uint32_t lostCount;  // frames lost before this one
    uint32_t reserved;   // carried unchanged
};
static_assert(sizeof(PacketRecordHeader) == 16);
static_assert(offsetof(PacketRecordHeader, lostCount) == 8);
static_assert(offsetof(PacketRecordHeader, reserved) == 12);

inline constexpr uint32_t kPacketRecordHeaderBytes = sizeof(PacketRecordHeader);

// Records sit at arbitrary byte offsets inside buffers, so the header is read
// and written by copy.
inline PacketRecordHeader ReadRecordHeader(const uint8_t* record) {
    PacketRecordHeader h;
    std::memcpy(&h, record, sizeof h);
    return h;
}

inline void WriteRecordHeader(uint8_t* record, const PacketRecordHeader& h) {
    std::memcpy(record, &h, sizeof h);
}
