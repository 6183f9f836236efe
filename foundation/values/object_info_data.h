#pragma once

#include "foundation/values/val_base_data.h"

struct omTypeRecord;

// "OBJINFO": refers to a type record. The values of the type registry's map and
// of the reader's type table; any two are equal, and none is stored.
class omObjectInfoData : public omValBaseData {
  public:
    OM_ALLOCATE_FROM(omPool12)

    explicit omObjectInfoData(const omTypeRecord* record = nullptr) : record_(record) {}
    static omValBaseData* CreateInstance();
    static omObjectInfoData* New(const omTypeRecord* record);

    const omTypeRecord* GetRecord() const { return record_; }

    omTypeKey GetTypeKey() const override { return &CreateInstance; }
    omValBaseData* Clone() const override { return New(record_); }
    const char* GetTypeName() const override { return "OBJINFO"; }
    const omObjectIdentifier* GetTypeId() const override;
    bool Assign(const omValBaseData& other) override;

  private:
    const omTypeRecord* record_;
};

static_assert(omPoolHolds<omObjectInfoData>(12));
