/*
 * Defines the report settings value, a schedule record plus a title, and its type record that ties
 * the "REP_INFO" name and arc list to a factory. Default construction starts from a schedule with
 * the fixed default flags and name. Assign and the decode hook both end with the title flag set,
 * so any value that has been assigned or read writes its title back when encoded.
 */
#include "stats/reports/report_info.h"

#include "foundation/values/ber_archive.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/val_string_data.h"

namespace {

constexpr uint32_t kReportInfoArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 29};
constexpr uint32_t kDefaultReportFlags = 0x0101067F;

omScheduleSettings ReportDefaults() {
    omScheduleSettings settings;
    settings.flags = kDefaultReportFlags;
    settings.name = "Vexa Report";
    return settings;
}

}  // namespace

omTypeRecord omReportInfo::typeRecord{"REP_INFO", kReportInfoArcs, &omReportInfo::CreateInstance};

omReportInfo::omReportInfo() : omRecordedValue(ReportDefaults()) {}

omReportInfo::omReportInfo(const omScheduleSettings& settings, std::string title)
    : omRecordedValue(settings), title_(std::move(title)) {}

omValBaseData* omReportInfo::CreateInstance() { return new omReportInfo(); }

bool omReportInfo::Assign(const omValBaseData& other) {
    // The type is checked by comparing factory functions before the base assignment runs, so a
    // value of any other type is refused before any field changes.
    if (!other.IsOfType(&CreateInstance) || !omScheduleInfo::Assign(other)) return false;
    title_ = static_cast<const omReportInfo&>(other).title_;
    Schedule().flags |= kReportHasTitle;
    return true;
}

size_t omReportInfo::EncodeExtra(omBerArchive& archive) const {
    if (!(Schedule().flags & kReportHasTitle)) return 0;
    return omValStringData(std::string_view(title_)).Encode(archive);
}

int omReportInfo::DecodeExtra(omBerArchive& archive) {
    if (Schedule().flags & kReportHasTitle) {
        omValStringData value;
        if (const int rc = value.Decode(archive); rc != kBerOk) return archive.FailWith(rc);
        title_.assign(value.View());
    } else {
        title_ = kDefaultReportTitle;
    }
    Schedule().flags |= kReportHasTitle;
    return kBerOk;
}

void RegisterReportValueTypes(omTypeRegistry& registry) { registry.Add(omReportInfo::typeRecord); }
