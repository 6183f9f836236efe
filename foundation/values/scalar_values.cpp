#include "foundation/values/scalar_values.h"

#include "foundation/values/library_types.h"

omValBaseData* omValNullData::CreateInstance() { return new omValNullData; }

const omObjectIdentifier* omValNullData::GetTypeId() const { return omNullTypeRecord.Id(); }

omValBaseData* omValBoolData::CreateInstance() { return new omValBoolData; }

omValBaseData* omValBoolData::Clone() const { return new omValBoolData(GetValue()); }

const omObjectIdentifier* omValBoolData::GetTypeId() const { return omBoolTypeRecord.Id(); }

bool omValBoolData::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) &&
           static_cast<const omValBoolData&>(other).value_ == value_;
}

bool omValBoolData::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    value_ = static_cast<const omValBoolData&>(other).value_;
    return true;
}

omValBaseData* omValIntData::NewIntValue() { return new omValIntData; }

omValBaseData* omValIntData::Clone() const { return new omValIntData(value_); }

const omObjectIdentifier* omValIntData::GetTypeId() const { return omIntTypeRecord.Id(); }

bool omValIntData::Equals(const omValBaseData& other) const {
    return other.IsOfType(&NewIntValue) && static_cast<const omValIntData&>(other).value_ == value_;
}

bool omValIntData::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&NewIntValue)) return false;
    value_ = static_cast<const omValIntData&>(other).value_;
    return true;
}
