#include "foundation/values/val_string_data.h"

#include "foundation/values/library_types.h"

omValBaseData* omValStringData::CreateInstance() { return new omValStringData; }

omValStringData* omValStringData::New(std::string_view text) {
    auto* value = new omValStringData;
    if (value && !value->SetBytes(AsBytes(text))) {
        value->Release();
        return nullptr;
    }
    return value;
}

omValBaseData* omValStringData::Clone() const {
    auto* copy = new omValStringData;
    if (copy && !copy->buffer_.Copy(buffer_)) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

const omObjectIdentifier* omValStringData::GetTypeId() const { return omStringTypeRecord.Id(); }

// Every class derived from the string value stores its bytes in the buffer, so
// the buffers compare once the type keys agree.
bool omValStringData::Equals(const omValBaseData& other) const {
    return other.IsOfType(GetTypeKey()) &&
           static_cast<const omValStringData&>(other).buffer_.Equals(buffer_);
}

bool omValStringData::Assign(const omValBaseData& other) {
    if (!other.IsOfType(GetTypeKey())) return false;
    return buffer_.Copy(static_cast<const omValStringData&>(other).buffer_);
}
