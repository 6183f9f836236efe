#include "stats/stat_sink.h"

#include <mutex>

#include "capture/notification_hub.h"
#include "capture/settings_page_list.h"

void CStatSink::OnPacket(CPacket* packet) {
    if (collect_) collect_(collector_, packet);
}

void CStatSink::AddSettingsPages(IF_SettingsPageList& pages) {
    pages.AddVisiblePage("psources");
    pages.AddVisiblePage("fltio");
    pages.AddVisiblePage(kStatSettingsSection, true);
    pages.AddVisiblePage("typeflt");
    AddFilterPages(pages);
}

void CStatSink::SetCollector(CStatCollectorBase* collector) {
    std::lock_guard hub(CNotificationHub::Lock());
    collector_ = collector;
    collect_ = collector ? collector->GetCollectFunction() : nullptr;
    SetOwner(collector);
}

const CPacketSinkType& StatisticsSinkType() {
    static constexpr uint32_t kName = 215;
    static const CPacketSinkType type(
        kName, []() -> CPacketSink* { return new CStatSink; }, true);
    return type;
}

const char* StatModuleKeyOf(const CPacketSink* sink) {
    if (!sink) return nullptr;
    omDir section;
    if (!sink->Settings().FindSubDir(kStatSettingsSection, section)) return nullptr;
    return section.GetString(kStatModuleKey, nullptr);
}
