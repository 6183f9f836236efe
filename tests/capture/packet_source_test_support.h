#pragma once

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/packet_notification_sink.h"
#include "capture/packet_source_base.h"
#include "decode/decode_data_elem.h"
#include "decode/packet.h"
#include "platform/capture/capture_contract.h"
#include "platform/capture/capture_device_handle.h"

namespace sourcetest {

// A record: the 16-byte header and `frameBytes` bytes of frame.
inline std::vector<uint8_t> MakeRecord(int64_t ticks, uint32_t lost, size_t frameBytes = 60,
                                       uint8_t fill = 0xAB) {
    std::vector<uint8_t> record(kPacketRecordHeaderBytes + frameBytes, fill);
    WriteRecordHeader(record.data(), {static_cast<uint64_t>(ticks), lost, 0});
    return record;
}

// A device whose reads return records a test queues, one at a time; a queued
// empty record is a read that completes with 0 bytes, a queued status ends a
// read with it. Requests: the packet filter, cancel, idle time and the lost
// count no record carried.
class QueuedDeviceHandle : public platform::CaptureDeviceHandle {
  public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::vector<uint8_t>> records;
        std::deque<platform::CaptureStatus> statuses;  // used when no record is queued
        std::vector<uint32_t> filters;                 // every packet filter set
        uint32_t pendingLost = 0;  // answered (and cleared) by the lost-count request
        bool linkDown = false;     // answered by the media connect status query
        bool cancelled = false;
        bool destroyed = false;
        int reads = 0;
    };

    explicit QueuedDeviceHandle(Shared& shared) : shared_(shared) {}
    ~QueuedDeviceHandle() override {
        std::lock_guard guard(shared_.mutex);
        shared_.destroyed = true;
    }

    platform::CaptureResult Control(uint32_t code, std::span<uint8_t> buffer) override {
        std::lock_guard guard(shared_.mutex);
        switch (code) {
            case platform::kIoctlSetOid: {
                uint32_t filter;
                std::memcpy(&filter, &buffer[12], 4);
                shared_.filters.push_back(filter);
                return Ok(buffer);
            }
            case platform::kIoctlQueryOid: {
                uint32_t oid;
                std::memcpy(&oid, &buffer[4], 4);
                if (oid != platform::kOidGenMediaConnectStatus) break;
                const uint32_t state = shared_.linkDown ? platform::kMediaStateDisconnected
                                                        : platform::kMediaStateConnected;
                std::memcpy(&buffer[platform::kOidRequestHeaderBytes], &state, 4);
                return Ok(buffer);
            }
            case platform::kIoctlCancelReads:
                shared_.cancelled = true;
                shared_.changed.notify_all();
                return Ok(buffer);
            case platform::kIoctlIdleTime: {
                // Idle for good once the reads are cancelled.
                const uint32_t idle = shared_.cancelled ? 0xFFFFFFFE : 0;
                std::memcpy(&buffer[4], &idle, 4);
                return Ok(buffer);
            }
            case platform::kIoctlTakeLost:
                std::memcpy(&buffer[4], &shared_.pendingLost, 4);
                shared_.pendingLost = 0;
                return Ok(buffer);
            default:
                break;
        }
        return {platform::CaptureStatus::kInvalidRequest, 0};
    }

    platform::CaptureResult Read(std::span<uint8_t> buffer, int) override {
        std::unique_lock lock(shared_.mutex);
        ++shared_.reads;
        shared_.changed.wait(lock, [this] {
            return shared_.cancelled || !shared_.records.empty() || !shared_.statuses.empty();
        });
        if (shared_.cancelled) return {platform::CaptureStatus::kCancelled, 0};
        if (shared_.records.empty()) {
            const platform::CaptureStatus status = shared_.statuses.front();
            shared_.statuses.pop_front();
            return {status, 0};
        }
        std::vector<uint8_t> record = std::move(shared_.records.front());
        shared_.records.pop_front();
        const size_t n = std::min(record.size(), buffer.size());
        if (n != 0) std::memcpy(buffer.data(), record.data(), n);
        return {platform::CaptureStatus::kOk, static_cast<uint32_t>(n)};
    }

    std::string ErrorText() const override { return {}; }

  private:
    static platform::CaptureResult Ok(std::span<uint8_t> buffer) {
        return {platform::CaptureStatus::kOk, static_cast<uint32_t>(buffer.size())};
    }

    Shared& shared_;
};

// What a sink saw of one packet it received.
struct Received {
    uint64_t timestamp;
    uint32_t lostCount;
    uint32_t filterMask;
    uint32_t wantedBits;
    CPacketSourceBase* source;
    std::vector<uint8_t> frame;
};

class RecordingSink : public CPacketNotificationSink {
  public:
    explicit RecordingSink(uint32_t bit) { SetFilterBit(bit); }

    void OnPacket(CPacket* packet) override {
        received.push_back({packet->Timestamp(),
                            packet->lostCount,
                            packet->filterMask,
                            packet->wantedBits,
                            packet->decodeInfo->source,
                            {packet->FrameBegin(), packet->FrameEnd()}});
    }

    std::vector<Received> received;  // written under the hub lock
};

// A link protocol whose info function counts its calls and narrows the mask
// by `Narrow`.
struct CountingLink {
    static inline std::atomic<int> calls{0};
    static inline uint32_t narrow = 0xFFFFFFFF;

    static int Info(CPacket* packet) {
        ++calls;
        packet->filterMask &= narrow;
        packet->decodeInfo->link = &Descriptor();
        return 1;
    }
    static int Dump(CPacket*, CDumpWriter*) { return 5; }

    static omDecodeDataElem& Descriptor() {
        static omDecodeDataElem* elem = [] {
            auto* e = new omDecodeDataElem("Ethernet", "test link");
            e->info = &Info;
            e->dump = &Dump;
            return e;
        }();
        return *elem;
    }

    static void Reset() {
        calls = 0;
        narrow = 0xFFFFFFFF;
        Descriptor().SetFilterMask(0xFFFFFFFF);
    }
};

// Answers "Ethernet" with the counting link protocol and nothing else.
class TestFinder : public IF_LinkProtocolFinder {
  public:
    const omDecodeDataElem* FindLinkProtocol(const char* mediumName) override {
        asked.push_back(mediumName);
        return std::string(mediumName) == "Ethernet" ? &CountingLink::Descriptor() : nullptr;
    }
    std::vector<std::string> asked;
};

}  // namespace sourcetest
