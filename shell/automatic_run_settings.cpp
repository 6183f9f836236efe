/*
 * Checks, before an unattended run opens or writes anything, that its settings file holds a report
 * or scheduled collection of the requested kind that the run can carry through.
 * AutomaticRunRefusal picks the report or collection check. Each check first finds its stored
 * object in its section, then checks the schedule's name length and folder. A report then needs
 * every content slot to name a known statistics module, and a collection must be scheduled rather
 * than started by hand. Each check returns the first reason it finds, or empty when the run can go
 * ahead.
 */
#include "shell/automatic_run_settings.h"

#include "foundation/values/dir_handle.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_object.h"
#include "stats/reports/sched_coll_info.h"
#include "stats/reports/sched_coll_sink.h"
#include "stats/reports/schedule_output_folder.h"
#include "stats/stat_sink.h"
#include "stats/stat_type_entry.h"

namespace {

// The characters of UTF-8 text (the bytes that begin one).
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    // Continuation bytes have the form 10xxxxxx, so only lead bytes and ASCII bytes count: a
    // two-byte "é" counts as one character.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Why the schedule's name or folder would keep the run from writing its
// output as they name it; empty when they can be used.
std::string ScheduleRefusal(const omScheduleInfo& info) {
    const omScheduleSettings& schedule = info.Schedule();
    // The name limit is in characters, not bytes, so a name of multi-byte letters may be longer in
    // bytes than kMaxScheduleNameChars.
    if (CharacterCount(schedule.name) > kMaxScheduleNameChars) {
        return "names a file prefix of more than " + std::to_string(kMaxScheduleNameChars) +
               " characters";
    }
    return ScheduleFolderLengthProblem(schedule.directory);
}

const omReportInfo* StoredReport(const omDir& settings) {
    omDir section;
    // A missing section and a missing value both give nullptr, which the callers treat as "no
    // settings of this kind".
    if (!settings.FindSubDir(kReportSettingsSection, section)) return nullptr;
    return static_cast<const omReportInfo*>(
        section.FindNamedValue(kReportInfoKey, &omReportInfo::CreateInstance));
}

const omSchedCollInfo* StoredCollection(const omDir& settings) {
    omDir section;
    if (!settings.FindSubDir(kSchedCollSection, section)) return nullptr;
    return static_cast<const omSchedCollInfo*>(
        section.FindNamedValue(kSchedCollInfoKey, &omSchedCollInfo::CreateInstance));
}

std::string ReportRefusal(const omDir& settings) {
    const omReportInfo* report = StoredReport(settings);
    if (!report) {
        // When the other kind is present, the reason points to the switch that runs it instead of
        // just saying nothing was found.
        return StoredCollection(settings)
                   ? "holds the settings of a scheduled collection, not of a report (-c runs it)"
                   : "holds no report settings";
    }
    if (std::string why = ScheduleRefusal(*report); !why.empty()) return why;
    omDir content;
    if (!settings.FindSubDir(kReportContentSection, content)) {
        return "names no statistics module for the report";
    }
    // A content section with no slots passes this loop; otherwise the first slot without a module,
    // or with an unknown one, decides the reason.
    for (const omDir& slot : ReportContentSlots(content)) {
        const char* module = slot.GetString(kStatModuleKey, nullptr);
        if (!module) return "names no statistics module for the report";
        if (!FindStatType(module)) {
            return "names the unknown statistics module \"" + std::string(module) + "\"";
        }
    }
    return {};
}

std::string CollectionRefusal(const omDir& settings) {
    const omSchedCollInfo* collection = StoredCollection(settings);
    if (!collection) {
        return StoredReport(settings)
                   ? "holds the settings of a report, not of a scheduled collection (-r runs it)"
                   : "holds no scheduled collection settings";
    }
    if (std::string why = ScheduleRefusal(*collection); !why.empty()) return why;
    // A collection started by hand is refused even when its schedule fields are valid, because it
    // would never end on its own.
    if (!collection->IsScheduled()) {
        return "holds a collection started by hand, which never ends by itself; an unattended "
               "run needs a scheduled collection";
    }
    return {};
}

}  // namespace

std::string AutomaticRunRefusal(const omDir& settings, AutomaticRunKind kind) {
    // Any kind other than kReport is checked as a collection.
    return kind == AutomaticRunKind::kReport ? ReportRefusal(settings)
                                             : CollectionRefusal(settings);
}
