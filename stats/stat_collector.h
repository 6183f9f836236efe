#pragma once

#include <new>

#include "stats/stat_collector_families.h"
#include "stats/stat_type_entry.h"

// The concrete collector of one statistics type. Spec names the family and
// gives the layer (kLayer), the group substitution (kGroups), the protocol
// selector (kSelector), the array sizes (kArray) and the texts and bits of the
// type record (kTitle, kMenu, kKey, kCategory, kClasses, kKind).
template <class Spec>
class CStatCollector final : public Spec::Family {
  public:
    // A new empty collector, or null when memory fails.
    static CStatCollectorBase* Create() {
        auto* collector = new (std::nothrow) CStatCollector;
        if (collector && !collector->IsReady()) {
            delete collector;
            return nullptr;
        }
        return collector;
    }

    StatCollectFunction GetCollectFunction() const override { return &Collect; }
    const StatTypeEntry& GetStatType() const override;

  private:
    CStatCollector() : Spec::Family(Spec::kArray) {}

    static void Collect(CStatCollectorBase* self, CPacket* packet) {
        static_cast<CStatCollector*>(self)->template CountPacket<Spec>(*packet);
    }
};

// The type record of a spec.
template <class Spec>
inline constexpr StatTypeEntry kStatTypeOf{
    Spec::kTitle,
    Spec::kMenu,
    Spec::kKey,
    Spec::kCategory,
    &CStatCollector<Spec>::Create,
    Spec::Family::kColumnTable,
    Spec::Family::kColumnTable == StatColumnTable::kDuplex ? kDuplexColumnCount
                                                           : kNonDuplexColumnCount,
    Spec::kClasses,
    Spec::kKind,
};

template <class Spec>
const StatTypeEntry& CStatCollector<Spec>::GetStatType() const {
    return kStatTypeOf<Spec>;
}
