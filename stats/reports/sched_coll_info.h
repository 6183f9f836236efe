#pragma once

#include <cstdint>

#include "foundation/values/recorded_value.h"
#include "stats/reports/schedule_info.h"

class omTypeRegistry;

// Identifier octet of the collection settings: [APPLICATION 19], primitive.
inline constexpr uint8_t kTagSchedCollInfo = 0x53;
// Flag bit 8: the collection runs on its schedule; clear, it is started by hand.
inline constexpr uint32_t kSchedCollScheduled = 0x100;

// "SCHED_COLL_INFO": the settings of a scheduled packet collector. All seven
// weekdays, manual start, name "Vexa Packet Data" and the schedule's other
// defaults when new. Stored as the identifier octet and the schedule content.
class omSchedCollInfo : public omRecordedValue<omSchedCollInfo, omScheduleInfo> {
  public:
    static omTypeRecord typeRecord;

    omSchedCollInfo();
    explicit omSchedCollInfo(const omScheduleSettings& settings) : omRecordedValue(settings) {}
    static omValBaseData* CreateInstance();

    bool IsScheduled() const { return (Schedule().flags & kSchedCollScheduled) != 0; }

    omValBaseData* Clone() const override { return new omSchedCollInfo(Schedule()); }
    bool Assign(const omValBaseData& other) override;

  protected:
    uint8_t StoredTag() const override { return kTagSchedCollInfo; }
};

// Hands the records of the schedule values of this folder that are not the
// report's to the registry (at start-up, before it is built).
void RegisterScheduleValueTypes(omTypeRegistry& registry);
