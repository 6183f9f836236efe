#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mac_address.h"
#include "platform/packet_record_header.h"

// The contract between the program and its capture driver: request codes, the
// network objects passed through, the adapter record and the read layout.
// Both sides use these numbers: the device layer builds the buffers and the
// back end answers them.
namespace platform {

// I/O-control requests (device type 0x9300, buffered, any access).
inline constexpr uint32_t kIoctlSetOid = 0x93002000;
inline constexpr uint32_t kIoctlQueryOid = 0x93002004;
inline constexpr uint32_t kIoctlCurrentMac = 0x9300200C;
inline constexpr uint32_t kIoctlPermanentMac = 0x93002010;
inline constexpr uint32_t kIoctlAdapterRecord = 0x93002014;
inline constexpr uint32_t kIoctlFramesPerRead = 0x930020C4;
inline constexpr uint32_t kIoctlCancelReads = 0x930020C8;
inline constexpr uint32_t kIoctlIdleTime = 0x930020CC;
// The frames lost since the last record that no record has carried yet; they
// count as told (a quiet adapter reports its losses without a next frame).
inline constexpr uint32_t kIoctlTakeLost = 0x930020D0;

// Network object identifiers (the public NDIS numbers).
inline constexpr uint32_t kOidGenLinkSpeed = 0x00010107;
inline constexpr uint32_t kOidGenVendorDescription = 0x0001010D;
inline constexpr uint32_t kOidGenCurrentPacketFilter = 0x0001010E;
inline constexpr uint32_t kOidGenMediaConnectStatus = 0x00010114;

// Media connect status answers: the link is up and carries frames, or not.
inline constexpr uint32_t kMediaStateConnected = 0;
inline constexpr uint32_t kMediaStateDisconnected = 1;

// Packet filter values: promiscuous and delivering, or delivering nothing.
inline constexpr uint32_t kPacketFilterPromiscuous = 0x20;
inline constexpr uint32_t kPacketFilterNone = 0;

// Set/query object buffer: {u32 0, u32 OID, u32 length, data}.
inline constexpr uint32_t kOidRequestHeaderBytes = 12;
// The device layer sends length + 15 bytes (and allocates length + 23).
inline constexpr uint32_t kOidRequestSlack = 3;
inline constexpr uint32_t kOidRequestAllocSlack = 11;
inline constexpr uint32_t kVendorDescriptionBytes = 200;

// MAC requests: 12 bytes, the address at offset 4.
inline constexpr uint32_t kMacRequestBytes = 12;
inline constexpr uint32_t kMacRequestOffset = 4;

// Frames per read, idle time and lost count: 8 bytes, the answer at offset 4.
inline constexpr uint32_t kSmallRequestBytes = 8;
inline constexpr uint32_t kIdleTimePreset = 123;

// Media (the NDIS medium numbers). The back end reports kMediumOther for link
// types it cannot name; the program shows every unnamed medium as "?".
inline constexpr uint32_t kMediumEthernet = 0;
inline constexpr uint32_t kMediumTokenRing = 1;
inline constexpr uint32_t kMediumFddi = 2;
inline constexpr uint32_t kMediumOther = 0xFFFFFFFF;

// Adapter record (request kIoctlAdapterRecord).
inline constexpr size_t kAdapterRecordBytes = 276;
inline constexpr size_t kAdapterRecordMediumOffset = 4;
inline constexpr size_t kAdapterRecordNameOffset = 8;
inline constexpr size_t kAdapterRecordNameBytes = 256;
inline constexpr size_t kAdapterRecordNumberOffset = 264;
inline constexpr size_t kAdapterRecordNumberBytes = 8;
inline constexpr size_t kAdapterRecordLargestFrameOffset = 272;

// Reads: one record header, then the 14-byte link header, then the rest of the
// frame. A read smaller than the header and the link header fails.
inline constexpr uint32_t kLinkHeaderBytes = 14;
inline constexpr uint32_t kMinReadBytes = kPacketRecordHeaderBytes + kLinkHeaderBytes;
// The largest frame any capture back end takes: an adapter or a stored record
// that claims more is not from a working driver.
inline constexpr uint32_t kMaxLargestFrame = 262144;

// Device numbers the program tries (0..9).
inline constexpr int kMaxCaptureDevices = 10;

}  // namespace platform
