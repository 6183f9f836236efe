/*
 * Helpers shared by the capture tests. They cover 32-bit loads and stores in native byte order, a
 * packet-filter set request shaped as the device layer sends one, a splitter for read records, and
 * a back end that replays capture files.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/capture/capture_backend.h"
#include "platform/capture/capture_contract.h"

inline uint32_t LoadU32At(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t v;
    // memcpy allows any offset, aligned or not; the caller must keep offset + 4 within the span.
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

inline void StoreU32At(std::span<uint8_t> bytes, size_t offset, uint32_t v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

// A set-object request of the packet filter, as the device layer sends it.
inline platform::CaptureResult SetPacketFilter(platform::CaptureDeviceHandle& device,
                                               uint32_t filter) {
    // The extra 4 bytes hold the filter value: the OID goes at offset 4, the value's length (4) at
    // 8 and the filter itself at 12.
    std::vector<uint8_t> buffer(4 + platform::kOidRequestHeaderBytes + platform::kOidRequestSlack);
    StoreU32At(buffer, 4, platform::kOidGenCurrentPacketFilter);
    StoreU32At(buffer, 8, 4);
    StoreU32At(buffer, 12, filter);
    return device.Control(platform::kIoctlSetOid, buffer);
}

// One record of a read, taken apart.
struct ReadRecord {
    int64_t ticks = 0;
    uint32_t lost = 0;
    uint32_t reserved = 0;
    std::vector<uint8_t> frame;
};

inline ReadRecord SplitRecord(std::span<const uint8_t> record) {
    ReadRecord r;
    // The record must hold at least 16 bytes: an 8-byte tick count, the lost count at 8, a
    // reserved word at 12, then the frame to the end.
    std::memcpy(&r.ticks, record.data(), 8);
    r.lost = LoadU32At(record, 8);
    r.reserved = LoadU32At(record, 12);
    r.frame.assign(record.begin() + 16, record.end());
    return r;
}

inline std::unique_ptr<platform::CaptureBackend> ReplayBackend(std::vector<std::string> files,
                                                               double speed = 0) {
    platform::CaptureOptions options;
    options.replayFiles = std::move(files);
    options.replaySpeed = speed;
    return platform::CaptureBackend::Create(options);
}
