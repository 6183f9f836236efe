/*
 * Maps each capture status to the words shown to a user; the switch has a case for all eight
 * statuses the enum names.
 */
#include "platform/capture/capture_device_handle.h"

namespace platform {

const char* CaptureStatusText(CaptureStatus status) {
    switch (status) {
        case CaptureStatus::kOk:
            return "done";
        case CaptureStatus::kTimedOut:
            return "no frame arrived in time";
        case CaptureStatus::kCancelled:
            return "the reads were cancelled";
        case CaptureStatus::kEndOfData:
            return "the replayed capture file has no more frames";
        case CaptureStatus::kFailed:
            return "the adapter stopped working";
        case CaptureStatus::kInvalidRequest:
            return "the request is not known or its buffer is too small";
        case CaptureStatus::kBusy:
            return "another thread is reading this adapter";
        case CaptureStatus::kRemoved:
            return "the adapter was removed";
    }
    // Reached only by a value outside the named statuses, such as CaptureStatus(8) made from a raw
    // byte.
    return "unknown status";
}

}  // namespace platform
