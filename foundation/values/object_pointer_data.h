#pragma once

#include <cstdint>

#include "foundation/values/val_base_data.h"

// A key that stands for one object by its address (the reference is not
// counted): the stored-form writer remembers under it which objects it wrote.
// It answers the type of the object it wraps but equals only another wrapper
// of the very same object.
class omObjectPointerData : public omValBaseData {
  public:
    OM_ALLOCATE_FROM(omPool12)

    explicit omObjectPointerData(const omValBaseData* target = nullptr) : target_(target) {}

    omTypeKey GetTypeKey() const override;
    omValBaseData* Clone() const override { return nullptr; }
    const char* GetTypeName() const override;
    const omObjectIdentifier* GetTypeId() const override;
    bool IsPointerWrapper() const override { return true; }
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target_) / 16);
    }
    bool Assign(const omValBaseData& other) override;

  private:
    const omValBaseData* target_;
};

static_assert(omPoolHolds<omObjectPointerData>(12));
