#pragma once

// The capture the suite RingDrops replays at its recorded pace into a live
// packet list whose ring holds fewer frames than it: three bursts of UDP
// frames a second apart, each frame carrying its number (from 1).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/packet_record_header.h"

namespace ringdrops {

// A 1 MB ring holds about 800 of these frames: the first burst fits, the
// second drops the oldest rows, the third every row of the first burst.
inline constexpr uint32_t kFrameLength = 1200;
inline constexpr size_t kBursts[] = {600, 400, 800};
// Where a frame's number stands: after the Ethernet, IPv4 and UDP headers.
inline constexpr size_t kNumberOffset = 14 + 20 + 8;

inline void Append32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

inline std::string Frame(uint32_t number) {
    std::string frame(kFrameLength, '\0');
    const std::vector<uint8_t> headers = {2,    0,    0,    0,    0,    2,    2, 0, 0,  0,  0,
                                          1,    0x08, 0x00,  // Ethernet II
                                          0x45, 0,    0x04, 0xA2, 0,    0,    0, 0, 64, 17, 0,
                                          0,    192,  0,    2,    1,    192,  0, 2, 2,  // IPv4
                                          0x13, 0x88, 0x13, 0x89, 0x04, 0x8E, 0, 0};    // UDP
    std::copy(headers.begin(), headers.end(), frame.begin());
    for (int i = 0; i < 4; ++i)
        frame[kNumberOffset + i] = static_cast<char>(number >> (24 - 8 * i));
    return frame;
}

// Writes the capture; false when it cannot be written.
inline bool Write(const std::string& path) {
    std::string bytes;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) Append32(bytes, v);
    uint32_t number = 0;
    uint32_t second = 1'700'000'000;
    for (const size_t burst : kBursts) {
        for (size_t i = 0; i < burst; ++i) {
            ++number;
            for (uint32_t v : {second, number, kFrameLength, kFrameLength}) Append32(bytes, v);
            bytes += Frame(number);
        }
        ++second;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// The number of the frame a stored record holds; 0 when it holds none.
inline uint32_t FrameNumber(const uint8_t* record, uint32_t recordLength) {
    const size_t at = kPacketRecordHeaderBytes + kNumberOffset;
    if (!record || recordLength < at + 4) return 0;
    return uint32_t{record[at]} << 24 | uint32_t{record[at + 1]} << 16 |
           uint32_t{record[at + 2]} << 8 | record[at + 3];
}

}  // namespace ringdrops
