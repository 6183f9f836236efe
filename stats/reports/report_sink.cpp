/*
 * Builds the report sink's settings page list in a fixed order, and provides the single report
 * sink type, which is created on first use and shared after that.
 */
#include "stats/reports/report_sink.h"

#include "capture/settings_page_list.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"

void CReportSink::AddSettingsPages(IF_SettingsPageList& pages) {
    pages.AddVisiblePage("psources");
    pages.AddVisiblePage("fltio");
    pages.AddVisiblePage(kReportSettingsSection);
    pages.AddVisiblePage(kReportContentSection, true);
    pages.AddVisiblePage("typeflt");
    AddFilterPages(pages);
}

const CPacketSinkType& ReportGeneratorSinkType() {
    static constexpr uint32_t kName = 221;
    static const CPacketSinkType type(
        kName, []() -> CPacketSink* { return new CReportSink; }, true);
    return type;
}
