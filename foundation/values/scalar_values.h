#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/values/val_base_data.h"

// "0": the null value; the object is only the table and the count.
class omValNullData : public omValBaseData {
  public:
    OM_ALLOCATE_FROM(omPool8)

    static omValBaseData* CreateInstance();

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return CreateInstance(); }
    const char* GetTypeName() const override { return "0"; }
    const omObjectIdentifier* GetTypeId() const override;
    uint32_t Hash() const override { return 0; }
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }
};

// "BOOL": false or true.
class omValBoolData : public omValBaseData {
  public:
    OM_ALLOCATE_FROM(omPool12)

    explicit omValBoolData(bool value = false) : value_(value ? 1 : 0) {}
    omValBoolData(const omValBoolData&) = delete;
    omValBoolData& operator=(const omValBoolData&) = delete;
    static omValBaseData* CreateInstance();

    bool GetValue() const { return value_.load(std::memory_order_relaxed) != 0; }
    void SetValue(bool value) { value_.store(value ? 1 : 0, std::memory_order_relaxed); }

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override;
    const char* GetTypeName() const override { return "BOOL"; }
    const omObjectIdentifier* GetTypeId() const override;
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return value_.load(std::memory_order_relaxed); }
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;

  private:
    // Settings are read by other threads while the UI thread changes them.
    std::atomic<uint32_t> value_;
};

// "INT": a signed 32-bit integer.
class omValIntData : public omValBaseData {
  public:
    OM_ALLOCATE_FROM(omPool12)

    explicit omValIntData(int32_t value = 0) : value_(value) {}
    // The type key: an "INT" of 0.
    static omValBaseData* NewIntValue();

    int32_t GetValue() const { return value_.load(std::memory_order_relaxed); }
    void SetValue(int32_t value) { value_.store(value, std::memory_order_relaxed); }

    omTypeKey GetTypeKey() const override { return &NewIntValue; }
    omValBaseData* Clone() const override;
    const char* GetTypeName() const override { return "INT"; }
    const omObjectIdentifier* GetTypeId() const override;
    bool Equals(const omValBaseData& other) const override;
    uint32_t Hash() const override { return static_cast<uint32_t>(GetValue()); }
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override;
    bool Assign(const omValBaseData& other) override;

  private:
    std::atomic<int32_t> value_;
};

static_assert(omPoolHolds<omValNullData>(8));
static_assert(omPoolHolds<omValBoolData>(12));
static_assert(omPoolHolds<omValIntData>(12));
