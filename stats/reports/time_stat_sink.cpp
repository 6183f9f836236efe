#include "stats/reports/time_stat_sink.h"

#include "foundation/ui/settings_manager.h"
#include "stats/reports/time_stat_info.h"

void CTimeStatSink::AddSettingsPages(omSettingsManager& manager) {
    manager.AddVisiblePage("psources");
    manager.AddVisiblePage("fltio");
    manager.AddVisiblePage(kTimeStatSection, true);
    manager.AddVisiblePage("typeflt");
    AddFilterPages(manager);
}

const CPacketSinkType& LoadOverTimeSinkType() {
    static constexpr uint32_t kName = 248;
    static const CPacketSinkType type(kName, []() -> CPacketSink* { return new CTimeStatSink; },
                                      true);
    return type;
}
