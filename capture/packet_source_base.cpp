/*
 * Holds what every packet source shares: the names and user notes for its conditions, its outage
 * times, its lost-frame counters and the packets it builds from stored records. SetCondition
 * stores the failure reason under reasonMutex_, then publishes the condition and notes the time,
 * which SourceGapNote later summarises for a period. BindLinkProtocol must run before
 * CreateLoadedPacket, which returns null while no link protocol is bound.
 */
#include "capture/packet_source_base.h"

#include "capture/device_info.h"
#include "capture/packet_notification_sink.h"
#include "decode/decode_data_elem.h"
#include "decode/decode_module_manager.h"
#include "decode/packet.h"
#include "platform/clock.h"

const omDecodeDataElem* CModuleManagerLinkFinder::FindLinkProtocol(const char* mediumName) {
    return manager_.FindProtocol(mediumName, true);
}

const char* SourceConditionName(SourceCondition condition) {
    switch (condition) {
        case SourceCondition::kCapturing:
            // Capturing is the normal condition, so it has no name.
            return "";
        case SourceCondition::kDown:
            return "went down";
        case SourceCondition::kEnded:
            return "ended";
        case SourceCondition::kRemoved:
            return "removed";
        case SourceCondition::kFailed:
            return "failed";
    }
    return "";
}

std::string SourceConditionNote(uint32_t sourceIndex, const std::string& adapterName,
                                SourceCondition condition, const std::string& reason,
                                bool mayComeBack) {
    // Sources are counted from 1 for the user, so index 0 reads "Packet source 1".
    std::string note =
        "Packet source " + std::to_string(sourceIndex + 1) + " (" + adapterName + ")";
    switch (condition) {
        case SourceCondition::kCapturing:
            return note + " is up again: it delivers packets again.";
        case SourceCondition::kDown:
            return note + " went down: it delivers no packets until it is up again.";
        case SourceCondition::kEnded:
            return note + " has ended: it delivers no more packets.";
        case SourceCondition::kRemoved:
            return note + (mayComeBack ? " was removed: it delivers no packets until an adapter "
                                         "named " +
                                             adapterName + " is back."
                                       : " was removed: it delivers no more packets.");
        case SourceCondition::kFailed:
            // A non-empty reason is followed by a space before the closing sentence; an empty
            // reason adds nothing.
            return note + " failed: " + (reason.empty() ? "" : reason + " ") +
                   "It delivers no more packets.";
    }
    // Reached only for a value outside the enumeration.
    return note;
}

std::string SourceGapNote(const CPacketSourceBase& source, int64_t from, int64_t to) {
    const CDeviceInfo* info = source.GetDeviceInfo();
    const CSourceOutages::Summary gone = source.Outages().Within(from, to);
    if (!info || gone.spans == 0) return {};
    // Zero whole seconds with at least one span reads "less than a second". For example, 2 spans
    // over 7 s end with "was gone for 7 s of this period (2 times)".
    const std::string length =
        gone.seconds == 0 ? "less than a second" : std::to_string(gone.seconds) + " s";
    return "Packet source " + std::to_string(info->sourceIndex + 1) + " (" + info->adapterName +
           ") was gone for " + length + " of this period (" + std::to_string(gone.spans) +
           (gone.spans == 1 ? " time" : " times") + "): nothing it carried then is counted.";
}

std::string CPacketSourceBase::FailureReason() const {
    // The reason is copied under the lock because the capture thread may replace it through
    // SetCondition at the same time.
    std::lock_guard guard(reasonMutex_);
    return failureReason_;
}

std::string CPacketSourceBase::ConditionNote() const {
    const CDeviceInfo* info = deviceInfo_;
    return info ? SourceConditionNote(info->sourceIndex, info->adapterName, Condition(),
                                      FailureReason(), MayComeBack())
                : std::string();
}

void CPacketSourceBase::SetCondition(SourceCondition condition, std::string reason) {
    {
        // The reason is written before the condition is published, so a reader that sees the new
        // condition never gets the previous reason with it.
        std::lock_guard guard(reasonMutex_);
        failureReason_ = std::move(reason);
    }
    condition_.store(condition, std::memory_order_release);
    NoteConditionTime(condition);
}

void CPacketSourceBase::NoteConditionTime(SourceCondition now) {
    // A replay played to its end misses nothing: it had no more to carry.
    if (now == SourceCondition::kEnded) return;
    const int64_t at = platform::UnixTimeSeconds();
    // Capturing closes the open outage; down, removed and failed open one at the current Unix
    // second.
    if (now == SourceCondition::kCapturing) {
        outages_.Ended(at);
    } else {
        outages_.Began(at);
    }
}

CPacketSourceBase::CPacketSourceBase(CDeviceInfo* deviceInfo, bool open)
    : deviceInfo_(deviceInfo), open_(open ? 1 : 0) {}

bool CPacketSourceBase::SetSourceIndex(uint32_t index) {
    // Indices at or above kMaxPacketSources are refused, and the description stays unchanged.
    if (index >= kMaxPacketSources || !deviceInfo_) return false;
    // The mask follows the index alone, whatever index the description held.
    deviceInfo_->sourceMask = 1;
    deviceInfo_->SetSourceIndex(index);
    return true;
}

const omDecodeDataElem* CPacketSourceBase::BindLinkProtocol(IF_LinkProtocolFinder& finder) {
    // Dispatch and CreateLoadedPacket read this cached result. With no description it becomes
    // null, so neither of them produces a packet.
    linkProtocol_ =
        deviceInfo_ ? finder.FindLinkProtocol(deviceInfo_->mediumName.c_str()) : nullptr;
    return linkProtocol_;
}

void CPacketSourceBase::CountLost(uint32_t count) {
    // Relaxed order is enough: these are plain counters that order no other data.
    lostTotal_.fetch_add(count, std::memory_order_relaxed);
    lostSinceStart_.fetch_add(count, std::memory_order_relaxed);
}

std::unique_ptr<CPacket> CPacketSourceBase::CreateLoadedPacket(uint8_t* record, uint32_t length,
                                                               uint32_t bits) {
    const omDecodeDataElem* link = linkProtocol_;
    // Bits that share nothing with the link protocol's filter mask give no packet. For example,
    // bits 0x4 against mask 0x3 give null.
    if (!link || !deviceInfo_ || (bits & link->FilterMask()) == 0) return nullptr;
    if (length < kPacketRecordHeaderBytes) return nullptr;  // not even a whole header
    // The unique_ptr frees the packet on every early return below.
    std::unique_ptr<CPacket> packet(deviceInfo_->CreatePacket(record, length, nullptr));
    if (!packet) return nullptr;
    packet->decodeInfo->source = this;
    // Unlike Dispatch, the given bits are used as they are, not masked by the active bits. They
    // serve as both mask and wanted bits, so the info function classifies for exactly those.
    packet->filterMask = bits;
    packet->wantedBits = bits;
    if (link->info) link->info(packet.get());
    return packet;
}
