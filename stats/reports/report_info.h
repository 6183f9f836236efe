#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/recorded_value.h"
#include "stats/reports/report_writer.h"
#include "stats/reports/schedule_info.h"

class omTypeRegistry;

// Identifier octet of the report settings: [APPLICATION 14], primitive.
inline constexpr uint8_t kTagReportInfo = 0x4E;
// Where a report document finds its settings in its sink's settings.
inline constexpr const char* kReportSettingsSection = "reports";
inline constexpr const char* kReportInfoKey = "ri";
inline constexpr const char* kDefaultReportTitle = "Network Report";

// "REP_INFO": the settings of a report: its schedule, output formats and
// options (report_writer.h) and a title. Stored as the identifier octet, the
// schedule content and, when the flags carry kReportHasTitle, the title as a
// string element. A value read without that flag gets the default title;
// after reading or assigning the flag is always set.
class omReportInfo : public omRecordedValue<omReportInfo, omScheduleInfo> {
  public:
    static omTypeRecord typeRecord;

    // All weekdays, text output, heading, times and total; "Vexa Report" in
    // the default output folder, titled "Network Report".
    omReportInfo();
    omReportInfo(const omScheduleSettings& settings, std::string title);
    static omValBaseData* CreateInstance();

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    omValBaseData* Clone() const override { return new omReportInfo(Schedule(), title_); }
    // Takes only another report value.
    bool Assign(const omValBaseData& other) override;

  protected:
    uint8_t StoredTag() const override { return kTagReportInfo; }
    size_t EncodeExtra(omBerArchive& archive) const override;
    int DecodeExtra(omBerArchive& archive) override;

  private:
    std::string title_ = kDefaultReportTitle;
};

// Hands the report settings' record to the registry (at start-up).
void RegisterReportValueTypes(omTypeRegistry& registry);
