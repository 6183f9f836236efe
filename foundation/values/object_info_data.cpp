#include "foundation/values/object_info_data.h"

#include "foundation/values/library_types.h"

omValBaseData* omObjectInfoData::CreateInstance() { return new omObjectInfoData; }

omObjectInfoData* omObjectInfoData::New(const omTypeRecord* record) {
    return new omObjectInfoData(record);
}

const omObjectIdentifier* omObjectInfoData::GetTypeId() const {
    return omObjectInfoTypeRecord.Id();
}

bool omObjectInfoData::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    record_ = static_cast<const omObjectInfoData&>(other).record_;
    return true;
}
