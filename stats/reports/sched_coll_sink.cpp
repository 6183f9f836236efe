#include "stats/reports/sched_coll_sink.h"

#include "foundation/ui/settings_manager.h"

void CSchedCollSink::AddSettingsPages(omSettingsManager& manager) {
    manager.AddVisiblePage("psources");
    manager.AddVisiblePage("fltio");
    manager.AddVisiblePage(kSchedCollSection, true);
    manager.AddVisiblePage("typeflt");
    AddFilterPages(manager);
}

const CPacketSinkType& ScheduledCollectorSinkType() {
    static constexpr uint32_t kName = 285;
    static const CPacketSinkType type(
        kName, []() -> CPacketSink* { return new CSchedCollSink; }, true);
    return type;
}
