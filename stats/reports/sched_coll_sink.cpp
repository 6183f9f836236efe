/*
 * Registers the scheduled collector's settings pages in their display order, and builds its sink
 * type once as a function-local static whose factory makes a new CSchedCollSink on each call.
 */
#include "stats/reports/sched_coll_sink.h"

#include "capture/settings_page_list.h"

void CSchedCollSink::AddSettingsPages(IF_SettingsPageList& pages) {
    pages.AddVisiblePage("psources");
    pages.AddVisiblePage("fltio");
    pages.AddVisiblePage(kSchedCollSection, true);
    pages.AddVisiblePage("typeflt");
    AddFilterPages(pages);
}

const CPacketSinkType& ScheduledCollectorSinkType() {
    static constexpr uint32_t kName = 285;
    static const CPacketSinkType type(
        kName, []() -> CPacketSink* { return new CSchedCollSink; }, true);
    return type;
}
