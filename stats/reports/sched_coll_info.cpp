/*
 * Defines the collection settings value type: its type record pairs the name "SCHED_COLL_INFO" and
 * its identifier arcs with the factory, new values start from fixed schedule defaults, and Assign
 * takes only values of this same type. The folder's registration function adds this record and the
 * web log record.
 */
#include "stats/reports/sched_coll_info.h"

#include "foundation/values/type_registry.h"
#include "stats/reports/web_log_info.h"

namespace {

constexpr uint32_t kSchedCollInfoArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 43};

// Every weekday of the mask is set and the name is fixed; all other settings keep the schedule's
// defaults.
omScheduleSettings CollectionDefaults() {
    omScheduleSettings settings;
    settings.flags = kScheduleWeekdayMask;
    settings.name = "Vexa Packet Data";
    return settings;
}

}  // namespace

omTypeRecord omSchedCollInfo::typeRecord{"SCHED_COLL_INFO", kSchedCollInfoArcs,
                                         &omSchedCollInfo::CreateInstance};

omSchedCollInfo::omSchedCollInfo() : omRecordedValue(CollectionDefaults()) {}

omValBaseData* omSchedCollInfo::CreateInstance() { return new omSchedCollInfo(); }

bool omSchedCollInfo::Assign(const omValBaseData& other) {
    // A value of any other type gives false and leaves this one unchanged.
    if (!other.IsOfType(&CreateInstance)) return false;
    return omScheduleInfo::Assign(other);
}

void RegisterScheduleValueTypes(omTypeRegistry& registry) {
    registry.Add(omSchedCollInfo::typeRecord);
    registry.Add(omWebLogInfo::typeRecord);
}
