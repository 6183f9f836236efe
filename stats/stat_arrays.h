#pragma once

#include <cstdint>
#include <memory>

#include "foundation/values/hash_array.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/type_record.h"
#include "stats/dir_stat_data.h"
#include "stats/stat_value_types.h"

// Bucket count, initial capacity and growth step of an entry array.
struct StatArrayParams {
    uint32_t buckets;
    uint32_t initialCapacity;
    uint32_t growthStep;
};

// The entry array of a collector: entries of kind Entry (duplex or non-duplex)
// keyed by the references they hold, so no key value is made per entry. The
// collectors find entries with a hash of the key parts and a match on the
// entry's own key fields.
template <class Entry>
class CStatArray : public omValArrayBase {
    static_assert(alignof(Entry) <= 8);

  public:
    ~CStatArray() override {
        store_.ForEach([](void* p, uint32_t) { std::destroy_at(static_cast<Entry*>(p)); });
    }

    bool Init(const StatArrayParams& p) {
        return store_.Init(p.buckets, sizeof(Entry), p.initialCapacity, p.growthStep);
    }

    // The entry that `match` accepts among those of the probe's hash, else a new entry
    // that `init` fills with its key parts before anyone can see it. Null when
    // the array cannot grow.
    template <class Match, class Init>
    Entry* FindOrAdd(const omHashRecordStore::Probe& probe, Match&& match, Init&& init,
                     bool& created) {
        return static_cast<Entry*>(store_.FindOrAdd(
            probe, [&](void* p) { return match(*static_cast<const Entry*>(p)); },
            [&](void* p) {
                init(*std::construct_at(static_cast<Entry*>(p)));
                return true;
            },
            created));
    }

    Entry* At(uint32_t offset) const { return static_cast<Entry*>(PayloadAt(offset)); }
    template <class F>
    void ForEachEntry(F&& f) const {
        store_.ForEach([&](void* p, uint32_t) { f(*static_cast<Entry*>(p)); });
    }

    void ConstructRecord(void* payload) override {
        std::construct_at(static_cast<Entry*>(payload));
    }
    void DestroyRecord(void* payload) override { std::destroy_at(static_cast<Entry*>(payload)); }
};

// One of the seven array classes.
template <class Entry, const omTypeRecord& Type>
class CStatArrayOf final : public omRecordedValue<CStatArrayOf<Entry, Type>, CStatArray<Entry>> {
  public:
    static omValBaseData* CreateInstance() { return new CStatArrayOf; }
    static constexpr const omTypeRecord& typeRecord = Type;

    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData&) override { return false; }
};

using CAddrStatArray = CStatArrayOf<StatDuplexEntry, kAddrStatArrayType>;
using CAddrPairStatArray = CStatArrayOf<StatNonDuplexEntry, kAddrPairStatArrayType>;
using CAddrProtStatArray = CStatArrayOf<StatDuplexEntry, kAddrProtStatArrayType>;
using CConnStatArray = CStatArrayOf<StatDuplexEntry, kConnStatArrayType>;
using CProtStatArray = CStatArrayOf<StatDuplexEntry, kProtStatArrayType>;
using CPSourceStatArray = CStatArrayOf<StatNonDuplexEntry, kPSourceStatArrayType>;
using CVLanStatArray = CStatArrayOf<StatNonDuplexEntry, kVLanStatArrayType>;
