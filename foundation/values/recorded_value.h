#pragma once

#include <utility>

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

// A recorded value whose whole state is one `FieldsRecord`: read and replaced
// whole, copied by Clone, and by Assign from a value of its own type. The
// value class declares its factory, its record and its stored form.
template <typename Derived, typename FieldsRecord>
class omRecordedFields : public omRecordedValue<Derived> {
  public:
    using Fields = FieldsRecord;

    omRecordedFields() = default;
    explicit omRecordedFields(Fields fields) : fields_(std::move(fields)) {}

    const Fields& Get() const { return fields_; }
    void Set(Fields fields) { fields_ = std::move(fields); }

    omValBaseData* Clone() const override { return new Derived(fields_); }
    bool Assign(const omValBaseData& other) override {
        if (!other.IsOfType(&Derived::CreateInstance)) return false;
        fields_ = static_cast<const omRecordedFields&>(other).fields_;
        return true;
    }

  protected:
    Fields fields_;
};
