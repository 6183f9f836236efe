#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

enum class CaptureStatus : uint8_t {
    kOk,
    kTimedOut,        // no frame arrived within the read's time limit
    kCancelled,       // the reads of the device were cancelled
    kEndOfData,       // a replayed file has no more frames
    kFailed,          // the adapter stopped working (see ErrorText)
    kInvalidRequest,  // unknown code, or a buffer too small for the request
    kBusy,            // another thread is reading the same device
    kRemoved,         // the adapter was removed from the system
};

const char* CaptureStatusText(CaptureStatus status);

struct CaptureResult {
    CaptureStatus status = CaptureStatus::kFailed;
    uint32_t bytes = 0;  // bytes written into the caller's buffer
    // kEndOfData: frames left out after the last record (no record follows
    // to carry their count).
    uint32_t lost = 0;

    bool Ok() const { return status == CaptureStatus::kOk; }
};

// One opened capture device: what a driver handle answers. Requests may come
// from any thread while a read is blocked on another one; a device has one
// reading thread at a time.
class CaptureDeviceHandle {
  public:
    virtual ~CaptureDeviceHandle() = default;

    // An I/O-control request; the buffer is input and output.
    virtual CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) = 0;

    // Waits for the next frame and writes one record into the buffer: the
    // 16-byte record header and the frame cut to the buffer. timeoutMs < 0
    // waits until a frame comes or the reads are cancelled. Once cancelled,
    // every read of the device ends at once.
    virtual CaptureResult Read(std::span<uint8_t> buffer, int timeoutMs) = 0;

    // Why the device failed (kFailed), or empty.
    virtual std::string ErrorText() const = 0;
};

}  // namespace platform
