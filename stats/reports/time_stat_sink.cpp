#include "stats/reports/time_stat_sink.h"

#include "capture/settings_page_list.h"
#include "stats/reports/time_stat_info.h"

void CTimeStatSink::AddSettingsPages(IF_SettingsPageList& pages) {
    pages.AddVisiblePage("psources");
    pages.AddVisiblePage("fltio");
    pages.AddVisiblePage(kTimeStatSection, true);
    pages.AddVisiblePage("typeflt");
    AddFilterPages(pages);
}

const CPacketSinkType& LoadOverTimeSinkType() {
    static constexpr uint32_t kName = 248;
    static const CPacketSinkType type(
        kName, []() -> CPacketSink* { return new CTimeStatSink; }, true);
    return type;
}
