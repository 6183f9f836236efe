#pragma once

#include <cstdint>

// The jobs of the main frame's worker thread, by message id: the one table
// of them, which the documents that post them and the worker that runs them
// share. The worker refuses an id it does not run.
namespace worker {
inline constexpr uint32_t kQuit = 0xDC5;
// Detail decode of one view's request: wParam the view container's
// CDumpWriter, lParam the PacketDecodeRequest. The worker releases the
// request in every case, also when the job is cancelled or still queued at
// shut-down.
inline constexpr uint32_t kDetailDecode = 0xDC6;
// Packet-list document jobs, lParam the document: reset the cached
// background colours of its stored packets; clear flag bits (wParam the
// mask); re-apply the column layout (wParam a list view or 0).
inline constexpr uint32_t kResetPacketTypes = 0xDC7;
inline constexpr uint32_t kClearPacketFlags = 0xDCA;
inline constexpr uint32_t kReapplyColumns = 0xDCC;
// A finished report run, lParam the run: the worker writes and deletes it.
inline constexpr uint32_t kWriteReport = 0xDCB;

// Whether the worker runs jobs of this id.
constexpr bool IsJob(uint32_t message) {
    switch (message) {
        case kQuit:
        case kDetailDecode:
        case kResetPacketTypes:
        case kClearPacketFlags:
        case kReapplyColumns:
        case kWriteReport:
            return true;
        default:
            return false;
    }
}
}  // namespace worker
