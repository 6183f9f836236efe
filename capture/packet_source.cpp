#include "capture/packet_source.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "addressdb/filter_bit_registry.h"
#include "capture/device.h"
#include "capture/notification_hub.h"
#include "capture/packet_notification_sink.h"
#include "decode/decode_data_elem.h"
#include "decode/packet.h"

using namespace std::chrono_literals;

namespace {

// How long Close waits for the capture thread, which a cancel wakes at once.
constexpr auto kCaptureThreadWait = 10000ms;
// Close lets the driver drain until it has been idle this long, asking at
// most kIdleQueries times.
constexpr uint32_t kDriverIdleMs = 10000;
constexpr int kIdleQueries = 10;
// Reads wait for a frame until one comes or the reads are cancelled.
// A read ends after this long without a frame, so that losses of a quiet
// adapter are counted within a second even when no frame carries them.
constexpr int kQuietReadMs = 500;

// Divisors beyond this are no calibrated scale.
constexpr double kWholeDivisorLimit = 1e9;

// What the read that ended capture makes of the source: a replay that ran
// out of frames (or a record too short) has ended; an adapter that stopped
// working, or whose capture starter ended, has failed.
SourceCondition EndCondition(platform::CaptureStatus status) {
    switch (status) {
        case platform::CaptureStatus::kRemoved:
            return SourceCondition::kRemoved;
        case platform::CaptureStatus::kFailed:
            return SourceCondition::kFailed;
        default:
            return SourceCondition::kEnded;
    }
}

}  // namespace

int64_t TicksToMicroseconds(int64_t ticks, double scale) {
    // A scale of a whole number of ticks per microsecond (the calibrated one)
    // divides exactly: a double holds today's wall-clock nanoseconds only to
    // 256 ns, and the scale 0.001 itself is not exact, so the product would
    // move frames across microsecond boundaries.
    const double ticksPerMicro = 1.0 / scale;
    if (ticksPerMicro >= 1.0 && ticksPerMicro <= kWholeDivisorLimit &&
        ticksPerMicro == std::floor(ticksPerMicro)) {
        return ticks / static_cast<int64_t>(ticksPerMicro);  // truncates toward zero
    }
    const double micros = static_cast<double>(ticks) * scale;
    constexpr double kTop = 9223372036854775808.0;  // 2^63, one past the largest value
    if (std::isnan(micros)) return 0;
    if (micros >= kTop) return std::numeric_limits<int64_t>::max();
    if (micros < -kTop) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(micros);  // truncates toward zero
}

CPacketSource::CPacketSource(CDevice& device, const CFilterBitRegistry& registry, double scale)
    : CPacketSourceBase(&device.Info(), device.IsOpen()),
      device_(device),
      scale_(scale),
      activeBits_(registry.ActiveBitsWord()),
      sinkBits_(registry.SinkBitsWord()) {}

CPacketSource::~CPacketSource() {
    DetachFromHub();  // no Start or Stop from the hub thread from here on
    Close();
}

void CPacketSource::OnFirstSink() {
    ResetLostSinceStart();
    if (IF_PacketSourceView* view = View()) {
        view->PostSourceMessage(kMsgSourceReceptionStarted, deviceInfo_->sourceMask);
    }
    std::lock_guard guard(deviceMutex_);
    receiving_ = true;
    device_.SetPromiscuous();
}

void CPacketSource::OnLastSink() {
    {
        std::lock_guard guard(deviceMutex_);
        receiving_ = false;
        device_.StopReception();
    }
    if (IF_PacketSourceView* view = View()) {
        view->PostSourceMessage(kMsgSourceReceptionStopped, deviceInfo_->sourceMask);
    }
}

bool CPacketSource::StartCaptureThread(IF_LinkProtocolFinder& finder, std::string* why) {
    if (thread_.Running() || !IsOpen()) return false;
    // The read slot: one record (header and frame) of the adapter's buffer
    // size. The device fills it and the packet points into it until Dispatch
    // returns, so it is reused for the next read at once.
    if (!readSlot_) readSlot_.reset(new (std::nothrow) uint8_t[deviceInfo_->bufferSize]);
    if (!readSlot_) {
        const std::string text = "Cannot capture on " + deviceInfo_->adapterName +
                                 ": there is no memory for its read buffer of " +
                                 std::to_string(deviceInfo_->bufferSize) + " bytes.";
        std::fprintf(stderr, "vexa: %s\n", text.c_str());
        if (why) *why = text;
        // A source that cannot read is not left open.
        if (open_.exchange(0, std::memory_order_acq_rel) != 0) {
            condition_.store(SourceCondition::kEnded, std::memory_order_release);
            Shutdown(false);
        }
        return false;
    }
    BindLinkProtocol(finder);
    return StartReading();
}

bool CPacketSource::StartReading() {
    captureEnded_.Reset();
    if (!thread_.Start([this] { CaptureThreadProc(); })) {
        captureEnded_.Set();
        return false;
    }
    threadStarted_.store(true, std::memory_order_release);
    return true;
}

bool CPacketSource::WaitForCaptureEnd(std::chrono::milliseconds timeout) const {
    return !threadStarted_.load(std::memory_order_acquire) || captureEnded_.WaitFor(timeout);
}

void CPacketSource::CaptureThreadProc() {
    const std::span<uint8_t> slot(readSlot_.get(), deviceInfo_->bufferSize);
    platform::CaptureResult read;
    for (;;) {
        read = device_.Read(slot, kQuietReadMs);
        if (read.status == platform::CaptureStatus::kTimedOut) {
            if (const uint32_t lost = device_.TakeLostCount(); lost != 0) {
                std::lock_guard guard(CNotificationHub::Lock());
                AccountLost(lost);
            }
            continue;
        }
        // A failed read, the end of the frames, a cancel and a record shorter
        // than its header all end capture.
        if (!read.Ok() || read.bytes < kPacketRecordHeaderBytes) break;
        if (CPacket* packet = deviceInfo_->CreatePacket(slot.data(), read.bytes, nullptr)) {
            Dispatch(packet);
        } else {
            // Pools exhausted: the frame is dropped and counted as lost with
            // the frames the driver lost before it.
            const uint32_t lost = ReadRecordHeader(slot.data()).lostCount;
            std::lock_guard guard(CNotificationHub::Lock());
            AccountLost(lost == std::numeric_limits<uint32_t>::max() ? lost : lost + 1);
        }
    }
    // Frames lost after the last record of a replay have no record to carry them.
    if (read.status == platform::CaptureStatus::kEndOfData && read.lost != 0) {
        std::lock_guard guard(CNotificationHub::Lock());
        AccountLost(read.lost);
    }
    // Not ended by Close: the thread closes its source itself, without
    // waiting for its own end.
    if (open_.exchange(0, std::memory_order_acq_rel) != 0) {
        SetCondition(EndCondition(read.status), device_.ErrorText());
        PostConditionChanged();
        Shutdown(false);
    }
    captureEnded_.Set();
}

void CPacketSource::WatchAdapter() {
    if (Condition() == SourceCondition::kRemoved) {
        TryComeBack();
    } else {
        WatchLink();
    }
}

void CPacketSource::TryComeBack() {
    // The capture thread closed the source when the adapter went; it is
    // joined before another starts.
    if (!opener_ || IsOpen() || !captureEnded_.IsSet()) return;
    AwaitCaptureThread();
    std::string error;
    std::unique_ptr<platform::CaptureDeviceHandle> handle = opener_(&error);
    if (!handle) return;  // not back (yet)
    CDevice::LinkQuery query;
    {
        std::lock_guard guard(deviceMutex_);
        if (!device_.Reopen(std::move(handle))) return;
        if (receiving_) device_.SetPromiscuous();
        query = device_.MakeLinkQuery();
    }
    open_.store(1, std::memory_order_release);
    // An adapter made again is often down at first: it is then told as down,
    // and as up once its link is.
    const std::optional<bool> connected = query();
    SetCondition(connected == false ? SourceCondition::kDown : SourceCondition::kCapturing, {});
    if (!StartReading()) {
        open_.store(0, std::memory_order_release);
        SetCondition(SourceCondition::kFailed, "No capture thread could be started.");
        Shutdown(false);
    }
    PostConditionChanged();
}

void CPacketSource::WatchLink() {
    CDevice::LinkQuery query;
    {
        std::lock_guard guard(deviceMutex_);
        if (!IsOpen()) return;
        query = device_.MakeLinkQuery();
    }
    // Asked without the device lock: a slow answer holds up no start, stop
    // or close of the source.
    const std::optional<bool> connected = query ? query() : std::nullopt;
    if (!connected) return;
    // Only between these two: a source that has ended stays ended.
    SourceCondition was = *connected ? SourceCondition::kDown : SourceCondition::kCapturing;
    const SourceCondition now = *connected ? SourceCondition::kCapturing : SourceCondition::kDown;
    if (condition_.compare_exchange_strong(was, now, std::memory_order_acq_rel)) {
        NoteConditionTime(now);
        PostConditionChanged();
    }
}

void CPacketSource::PostConditionChanged() {
    // The view is let go of under the hub lock.
    std::lock_guard guard(CNotificationHub::Lock());
    if (IF_PacketSourceView* view = View()) {
        view->PostSourceMessage(kMsgSourceConditionChanged, deviceInfo_->sourceMask);
    }
}

bool CPacketSource::Close() {
    if (open_.exchange(0, std::memory_order_acq_rel) == 0) {
        // A capture thread that closed the source itself may still be ending.
        AwaitCaptureThread();
        return true;
    }
    return Shutdown(true);
}

void CPacketSource::AwaitCaptureThread() {
    if (!thread_.Running() || thread_.IsCurrent() || thread_.JoinFor(kCaptureThreadWait)) return;
    // Left running after the wait (and reported so): it still reads the
    // device and hands frames to the sinks, so neither the source nor the
    // device it reads may go before it has ended.
    captureEnded_.Wait();
}

bool CPacketSource::Shutdown(bool waitForThread) {
    {
        std::lock_guard guard(deviceMutex_);
        device_.CancelReads();
    }
    if (waitForThread) AwaitCaptureThread();
    platform::YieldThread();
    WaitForDriverIdle();
    std::lock_guard guard(deviceMutex_);
    return device_.Close();
}

void CPacketSource::WaitForDriverIdle() {
    for (int query = 0; query < kIdleQueries; ++query) {
        uint32_t idle;
        {
            std::lock_guard guard(deviceMutex_);
            idle = device_.QueryIdleTime();  // a failed query answers 0xFFFFFFFF
        }
        if (idle >= kDriverIdleMs) return;
        platform::SleepFor(std::chrono::milliseconds(kDriverIdleMs - idle));
    }
}

void CPacketSource::Dispatch(CPacket* packet) {
    packet->decodeInfo->source = this;
    packet->filterMask &= activeBits_->load(std::memory_order_relaxed);
    packet->wantedBits = sinkBits_->load(std::memory_order_relaxed);
    const omDecodeDataElem* link = linkProtocol_;
    packet->filterMask &= link ? link->FilterMask() : 0;
    // Classify only when some collecting sink can still want the packet; the
    // info function's result is not needed here.
    if (link && link->info && (packet->filterMask & packet->wantedBits) != 0) link->info(packet);

    if (packet->filterMask == 0) {
        // Nobody receives it, but the frames lost before it still count.
        // Releasing it touches no sink state, so only counting needs the lock.
        if (const uint32_t lost = packet->lostCount; lost != 0) {
            std::lock_guard guard(CNotificationHub::Lock());
            AccountLost(lost);
        }
        delete packet;
        return;
    }

    const int64_t ticks = static_cast<int64_t>(packet->Timestamp());
    packet->SetTimestamp(static_cast<uint64_t>(TicksToMicroseconds(ticks, scale_)));

    std::lock_guard guard(CNotificationHub::Lock());
    if (packet->lostCount != 0) AccountLost(packet->lostCount);
    // A packet source's list holds packet sinks only.
    ForEachActiveSink([packet](CNotificationSinkBase* base) {
        auto* sink = static_cast<CPacketNotificationSink*>(base);
        if ((packet->filterMask & sink->FilterBit()) != 0) sink->OnPacket(packet);
    });
    delete packet;  // sinks that kept the frame hold their own decode record reference
}

void CPacketSource::AccountLost(uint32_t lost) {
    CountLost(lost);
    if (IF_PacketSourceView* view = View()) view->MarkSourcesChanged(deviceInfo_->sourceMask);
    const uint32_t index = deviceInfo_->sourceIndex;
    ForEachActiveSink([lost, index](CNotificationSinkBase* base) {
        static_cast<CPacketNotificationSink*>(base)->AddLost(index, lost);
    });
}
