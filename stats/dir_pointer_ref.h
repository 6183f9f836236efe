#pragma once

#include <cstdint>

#include "foundation/values/hash_record_store.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/shared_pools.h"
#include "foundation/values/val_base_data.h"

// Key values made of one, two or three object references (address infos,
// protocol descriptors, packet sources). They refer to objects owned elsewhere
// and own nothing; two keys are equal when they are of the same class and hold
// the same references in the same order. Their hash mixes every bit of the
// references, so hash arrays keyed by them keep short chains.

// "PTR_REF"
class omDirPointerRef : public omRecordedValue<omDirPointerRef> {
  public:
    OM_ALLOCATE_FROM(omPool12)

    explicit omDirPointerRef(const void* ref = nullptr) : ref_(ref) {}
    static omValBaseData* CreateInstance();
    static omTypeRecord& typeRecord;

    const void* Ref() const { return ref_; }

    omValBaseData* Clone() const override { return new omDirPointerRef(ref_); }
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return omPointerHash(ref_); }
    bool Assign(const omValBaseData& other) override;

  private:
    const void* ref_;
};

// "PTR_PAIR_REF"
class omDirPointerPairRef : public omRecordedValue<omDirPointerPairRef> {
  public:
    OM_ALLOCATE_FROM(omPool16)

    omDirPointerPairRef(const void* first = nullptr, const void* second = nullptr)
        : first_(first), second_(second) {}
    static omValBaseData* CreateInstance();
    static omTypeRecord& typeRecord;

    const void* First() const { return first_; }
    const void* Second() const { return second_; }

    omValBaseData* Clone() const override { return new omDirPointerPairRef(first_, second_); }
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return omPointerHash(first_, second_); }
    bool Assign(const omValBaseData& other) override;

  private:
    const void* first_;
    const void* second_;
};

// "PTR_TRIPLE_REF"
class omDirPointerTripleRef : public omRecordedValue<omDirPointerTripleRef> {
  public:
    OM_ALLOCATE_FROM(omPool20)

    omDirPointerTripleRef(const void* first = nullptr, const void* second = nullptr,
                          const void* third = nullptr)
        : first_(first), second_(second), third_(third) {}
    static omValBaseData* CreateInstance();
    static omTypeRecord& typeRecord;

    const void* First() const { return first_; }
    const void* Second() const { return second_; }

    omValBaseData* Clone() const override {
        return new omDirPointerTripleRef(first_, second_, third_);
    }
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return omPointerHash(first_, second_, third_); }
    bool Assign(const omValBaseData& other) override;

  private:
    const void* first_;
    const void* second_;
    const void* third_;
};

static_assert(omPoolHolds<omDirPointerRef>(12));
static_assert(omPoolHolds<omDirPointerPairRef>(16));
static_assert(omPoolHolds<omDirPointerTripleRef>(20));
