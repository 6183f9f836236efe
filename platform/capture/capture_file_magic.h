#pragma once

#include <cstdint>

namespace platform {

// The first word of a capture file, read in the file's own byte order: pcap
// with microsecond or nanosecond time stamps, or the type of the pcapng
// section header block (the same in both byte orders).
inline constexpr uint32_t kPcapMagicMicro = 0xA1B2C3D4;
inline constexpr uint32_t kPcapMagicNano = 0xA1B23C4D;
inline constexpr uint32_t kPcapngSectionHeader = 0x0A0D0D0A;

}  // namespace platform
