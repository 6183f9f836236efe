#pragma once

#include <new>

#include "stats/stat_collector_families.h"
#include "stats/stat_type_entry.h"

// The concrete collector of one statistics type. Traits names the family and
// gives the layer (kLayer), the group substitution (kGroups), the protocol
// selector (kSelector), the array sizes (kArray) and the texts and bits of the
// type record (kTitle, kMenu, kKey, kCategory, kClasses, kKind).
template <class Traits>
class CStatCollector final : public Traits::Family {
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
    CStatCollector() : Traits::Family(Traits::kArray) {}

    static void Collect(CStatCollectorBase* self, CPacket* packet) {
        static_cast<CStatCollector*>(self)->template CountPacket<Traits>(*packet);
    }
};

// The type record of a collector type's traits.
template <class Traits>
inline constexpr StatTypeEntry kStatTypeOf{
    Traits::kTitle,
    Traits::kMenu,
    Traits::kKey,
    Traits::kCategory,
    &CStatCollector<Traits>::Create,
    Traits::Family::kColumnTable,
    Traits::Family::kColumnTable == StatColumnTable::kDuplex ? kDuplexColumnCount
                                                             : kNonDuplexColumnCount,
    Traits::kClasses,
    Traits::kKind,
};

template <class Traits>
const StatTypeEntry& CStatCollector<Traits>::GetStatType() const {
    return kStatTypeOf<Traits>;
}
