/*
 * Plays several replay files as one device. Open builds the first file's adapter, and Read passes
 * records through until that adapter reports end of data. Advance then opens the next file,
 * cycling through the list until files × repeats passes are used, and gives it the last packet
 * filter. Frames a file lost after its last record are added to the next record's header or, at
 * the end of the chain, to the final result. Control, ErrorText and Advance share the mutex, so
 * requests from other threads never meet an adapter being swapped.
 */
#include "platform/capture/chained_replay_handle.h"

#include <algorithm>
#include <cstring>

#include "platform/capture/capture_contract.h"
#include "platform/capture/replay_capture_adapter.h"
#include "platform/packet_record_header.h"

namespace platform {

namespace {

// Zero speed: each adapter hands frames over as fast as they are read, with no recorded spacing.
constexpr double kAsFastAsRead = 0;

std::unique_ptr<CaptureDeviceHandle> OpenAdapter(std::shared_ptr<const ReplayFile> file,
                                                 std::string* error) {
    return ReplayCaptureAdapter::Open(std::move(file), 0, kAsFastAsRead, error);
}

bool IsPacketFilterRequest(std::span<const uint8_t> buffer) {
    // The OID sits at offset 4 of the 12-byte set-object header; a shorter buffer cannot hold it.
    if (buffer.size() < kOidRequestHeaderBytes) return false;
    uint32_t oid;
    std::memcpy(&oid, &buffer[4], sizeof oid);
    return oid == kOidGenCurrentPacketFilter;
}

}  // namespace

std::unique_ptr<ChainedReplayHandle> ChainedReplayHandle::Open(
    std::vector<std::shared_ptr<const ReplayFile>> files, int repeats,
    std::atomic<uint64_t>& recordsRead, std::string* error) {
    // No files or zero repeats would leave zero passes to play.
    if (files.empty() || repeats < 1) {
        *error = "nothing to replay";
        return nullptr;
    }
    std::unique_ptr<ChainedReplayHandle> chain(
        new ChainedReplayHandle(std::move(files), repeats, recordsRead));
    chain->current_ = OpenAdapter(chain->files_.front(), error);
    if (!chain->current_) return nullptr;
    return chain;
}

ChainedReplayHandle::ChainedReplayHandle(std::vector<std::shared_ptr<const ReplayFile>> files,
                                         int repeats, std::atomic<uint64_t>& recordsRead)
    : files_(std::move(files)),
      passes_(files_.size() * static_cast<size_t>(repeats)),
      records_(recordsRead) {
    // E.g. files whose largest frames are 1514 and 9018 make the chain announce 9018.
    for (const auto& file : files_) largestFrame_ = std::max(largestFrame_, file->LargestFrame());
}

CaptureResult ChainedReplayHandle::Control(uint32_t code, std::span<uint8_t> buffer) {
    std::lock_guard guard(mutex_);
    if (code == kIoctlSetOid && IsPacketFilterRequest(buffer)) {
        // Kept so that Advance can repeat it on each later file's adapter.
        filterRequest_.assign(buffer.begin(), buffer.end());
    } else if (code == kIoctlCancelReads) {
        cancelled_ = true;
    }
    const CaptureResult result = current_->Control(code, buffer);
    if (code == kIoctlAdapterRecord && result.Ok()) {
        // Overwrites the current file's own largest frame with the largest of all files.
        std::memcpy(&buffer[kAdapterRecordLargestFrameOffset], &largestFrame_,
                    sizeof largestFrame_);
    }
    return result;
}

CaptureResult ChainedReplayHandle::Read(std::span<uint8_t> buffer, int timeoutMs) {
    for (;;) {
        // Only this reading thread replaces the adapter (under the lock, for
        // the requests of other threads), so it reads the pointer without it.
        CaptureResult result = current_->Read(buffer, timeoutMs);
        if (result.status != CaptureStatus::kEndOfData) {
            if (result.Ok()) {
                records_.fetch_add(1, std::memory_order_relaxed);
                CarryLost(buffer);
            }
            return result;
        }
        // The frames a file left out after its last record go with the next
        // file's first record, or with the end of the chain.
        carriedLost_ += result.lost;
        if (!Advance()) {
            // At most UINT32_MAX is reported; any rest stays carried for the next read that
            // reaches the end.
            result.lost = static_cast<uint32_t>(std::min<uint64_t>(carriedLost_, UINT32_MAX));
            carriedLost_ -= result.lost;
            return result;
        }
    }
}

void ChainedReplayHandle::CarryLost(std::span<uint8_t> record) {
    if (carriedLost_ == 0) return;
    PacketRecordHeader header = ReadRecordHeader(record.data());
    // Keeps the sum within 32 bits: a header already at UINT32_MAX - 5 takes only 5 more, and the
    // rest waits for later records.
    const uint64_t room = UINT32_MAX - header.lostCount;
    const uint32_t added = static_cast<uint32_t>(std::min(carriedLost_, room));
    header.lostCount += added;
    carriedLost_ -= added;
    WriteRecordHeader(record.data(), header);
}

std::string ChainedReplayHandle::ErrorText() const {
    std::lock_guard guard(mutex_);
    return current_->ErrorText();
}

bool ChainedReplayHandle::Advance() {
    std::lock_guard guard(mutex_);
    // E.g. 2 files × 3 repeats give passes 0..5, which play files 0, 1, 0, 1, 0, 1 by position
    // modulo the file count.
    if (cancelled_ || position_ + 1 >= passes_) return false;
    ++position_;
    std::string error;
    std::unique_ptr<CaptureDeviceHandle> next =
        OpenAdapter(files_[position_ % files_.size()], &error);
    // A file that cannot be opened ends the chain as the last file would.
    if (!next) return false;
    if (!filterRequest_.empty()) {
        // A copy, because Control takes a writable buffer, so filterRequest_ stays as it was set.
        std::vector<uint8_t> request = filterRequest_;
        next->Control(kIoctlSetOid, request);
    }
    current_ = std::move(next);
    return true;
}

}  // namespace platform
