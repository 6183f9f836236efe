#pragma once

#include "foundation/values/type_record.h"
#include "foundation/values/val_base_data.h"

// The type operations of a value class that has a type record, written once:
// its type key is Derived::CreateInstance, its name and identifier are those
// of Derived::typeRecord. `Base` is the class the value class builds on. The
// value class declares its factory and its record, and every other operation
// (clone, stored form, assignment) itself.
template <typename Derived, typename Base = omValBaseData>
class omRecordedValue : public Base {
public:
    using Base::Base;

    omTypeKey GetTypeKey() const override { return &Derived::CreateInstance; }
    const char* GetTypeName() const override { return Derived::typeRecord.name; }
    const omObjectIdentifier* GetTypeId() const override { return Derived::typeRecord.Id(); }
};
