#include "foundation/values/scalar_values.h"

#include "foundation/values/library_types.h"

omValBaseData* omValNullData::CreateInstance() { return new omValNullData; }

const omObjectIdentifier* omValNullData::GetTypeId() const { return omNullTypeRecord.Id(); }

omValBaseData* omValBoolData::CreateInstance() { return new omValBoolData; }

omValBaseData* omValBoolData::Clone() const { return new omValBoolData(GetValue()); }

const omObjectIdentifier* omValBoolData::GetTypeId() const { return omBoolTypeRecord.Id(); }

bool omValBoolData::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) &&
           static_cast<const omValBoolData&>(other).GetValue() == GetValue();
}

bool omValBoolData::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    SetValue(static_cast<const omValBoolData&>(other).GetValue());
    return true;
}

omValBaseData* omValIntData::NewIntValue() { return new omValIntData; }

omValBaseData* omValIntData::Clone() const { return new omValIntData(GetValue()); }

const omObjectIdentifier* omValIntData::GetTypeId() const { return omIntTypeRecord.Id(); }

bool omValIntData::Equals(const omValBaseData& other) const {
    return other.IsOfType(&NewIntValue) &&
           static_cast<const omValIntData&>(other).GetValue() == GetValue();
}

bool omValIntData::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&NewIntValue)) return false;
    SetValue(static_cast<const omValIntData&>(other).GetValue());
    return true;
}
