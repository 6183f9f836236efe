#include "foundation/values/object_pointer_data.h"

omTypeKey omObjectPointerData::GetTypeKey() const {
    return target_ ? target_->GetTypeKey() : nullptr;
}

const char* omObjectPointerData::GetTypeName() const {
    return target_ ? target_->GetTypeName() : "";
}

const omObjectIdentifier* omObjectPointerData::GetTypeId() const {
    return target_ ? target_->GetTypeId() : nullptr;
}

bool omObjectPointerData::Equals(const omValBaseData& other) const {
    return other.IsPointerWrapper() &&
           static_cast<const omObjectPointerData&>(other).target_ == target_;
}

bool omObjectPointerData::Assign(const omValBaseData& other) {
    if (!other.IsPointerWrapper()) return false;
    target_ = static_cast<const omObjectPointerData&>(other).target_;
    return true;
}
