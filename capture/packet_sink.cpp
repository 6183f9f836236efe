#include "capture/packet_sink.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "capture/buffer_iterator.h"
#include "capture/device_info.h"
#include "capture/notification_hub.h"
#include "capture/packet_source_base.h"
#include "capture/settings_page_list.h"
#include "decode/decode_module_manager.h"
#include "decode/packet.h"

std::string SinkSourceKey(int32_t adapterNumber, const std::string& macText) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%.2d: ", adapterNumber);
    return prefix + macText;
}

CPacketSink::~CPacketSink() { ReleaseFilterBit(); }

void CPacketSink::ReleaseFilterBit() {
    const uint32_t bit = FilterBit();
    if (bit == 0) return;
    if (engines_.registry) engines_.registry->ReleaseFilter(settings_, bit);
    if (engines_.manager) engines_.manager->SetFilterBitsInAllProtocols(bit);
    SetFilterBit(0);
}

void CPacketSink::ForEachStoredDecodeInfo(const std::function<void(CPacketDecodeInfo*)>& change) {
    std::lock_guard guard(CNotificationHub::Lock());
    std::unique_ptr<CCookieIterator> records(CreateCookieIterator());
    if (!records) return;
    while (CPacketDecodeInfo* info = records->Next()) change(info);
}

void CPacketSink::AddSettingsPages(IF_SettingsPageList& pages) {
    for (const char* key : {"psources", "fltio", "plcols", "typeflt"}) pages.AddVisiblePage(key);
    AddFilterPages(pages);
}

void CPacketSink::AddFilterPages(IF_SettingsPageList& pages) {
    for (const char* key :
         {"macflt", "ip4flt", "ip6flt", "novflt", "sysidflt", "nbiflt", "vlanflt", "agrflt"}) {
        pages.AddVisiblePage(key);
    }
}

bool CPacketSink::AttachToSources(std::span<CPacketSourceBase* const> sources, bool apply) {
    if (sources.empty() || !settings_) return false;
    omDir sourcesDir;
    if (!settings_.FindSubDir(kSinkSourcesKey, sourcesDir)) return false;
    bool touched = false;
    for (CPacketSourceBase* source : sources) {
        const CDeviceInfo* device = source ? source->GetDeviceInfo() : nullptr;
        if (!device) continue;
        omDir adapter;
        if (!sourcesDir.FindSubDir(SinkSourceKey(device->adapterNumber, device->currentMacText),
                                   adapter)) {
            continue;
        }
        const bool active = adapter.GetInt(kSinkActiveKey, 0) != 0;
        if (apply) {
            source->SetSubscription(this, active);
            touched = true;
        } else if (active) {
            source->Subscribe(this);
            touched = true;
        }
    }
    return touched;
}

bool CPacketSink::ChoosesSource(const CPacketSourceBase& source) const {
    const CDeviceInfo* device = source.GetDeviceInfo();
    omDir sourcesDir;
    omDir adapter;
    return device && settings_ && settings_.FindSubDir(kSinkSourcesKey, sourcesDir) &&
           sourcesDir.FindSubDir(SinkSourceKey(device->adapterNumber, device->currentMacText),
                                 adapter) &&
           adapter.GetInt(kSinkActiveKey, 0) != 0;
}

std::vector<CPacketSourceBase*> CPacketSink::SourcesNotDelivering(
    std::span<CPacketSourceBase* const> sources) const {
    std::vector<CPacketSourceBase*> silent;
    for (CPacketSourceBase* source : sources) {
        if (source && source->Condition() != SourceCondition::kCapturing &&
            ChoosesSource(*source)) {
            silent.push_back(source);
        }
    }
    return silent;
}

std::string CPacketSink::SourcesNotDeliveringNote(
    std::span<CPacketSourceBase* const> sources) const {
    std::string note;
    for (const CPacketSourceBase* source : SourcesNotDelivering(sources)) {
        if (!note.empty()) note += '\n';
        note += source->ConditionNote();
    }
    return note;
}

bool CPacketSink::DetachFromSources(std::span<CPacketSourceBase* const> sources) {
    if (sources.empty()) return false;
    for (CPacketSourceBase* source : sources) {
        if (source) source->SetSubscription(this, false);
    }
    ClearAllLost();
    return true;
}

void CPacketSink::SetOwner(void* owner) {
    owner_ = owner;
    packetCallback_ = nullptr;
    dropCallback_ = nullptr;
}

void CPacketSink::SetPacketCallback(PacketCallback callback) {
    if (owner_) packetCallback_ = callback;
}

void CPacketSink::SetDropCallback(DropCallback callback) {
    if (owner_) dropCallback_ = callback;
}

void CPacketSink::Close() {
    SetOwner(nullptr);
    ReleaseFilterBit();
    if (view_ && viewIndex_ >= 0) view_->RemoveSink(this);
}

void CPacketSink::ApplyPendingLosses(CPacket* copy, uint32_t sourceIndex) {
    if (sourceIndex >= kMaxPacketSources) return;
    if ((ChangedSources() & (uint32_t{1} << sourceIndex)) == 0) return;
    const uint32_t lost = LostCount(sourceIndex);
    if (lost != copy->lostCount) copy->SetLostCount(lost);
    ClearLost(sourceIndex);
}
