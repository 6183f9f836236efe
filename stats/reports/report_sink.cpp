#include "stats/reports/report_sink.h"

#include "foundation/ui/settings_manager.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"

void CReportSink::AddSettingsPages(omSettingsManager& manager) {
    manager.AddVisiblePage("psources");
    manager.AddVisiblePage("fltio");
    manager.AddVisiblePage(kReportSettingsSection);
    manager.AddVisiblePage(kReportContentSection, true);
    manager.AddVisiblePage("typeflt");
    AddFilterPages(manager);
}

const CPacketSinkType& ReportGeneratorSinkType() {
    static constexpr uint32_t kName = 221;
    static const CPacketSinkType type(
        kName, []() -> CPacketSink* { return new CReportSink; }, true);
    return type;
}
