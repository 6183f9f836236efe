#include "foundation/values/struct_wrapper.h"

bool omStructWrapperBase::CopyOut(const omValBaseData* value, void* out, size_t size) {
    if (!value || !value->IsOfType(&omValStringData::CreateInstance)) return false;
    const auto& text = static_cast<const omValStringData&>(*value);
    if (text.GetLength() != size) return false;
    std::memcpy(out, text.GetText(), size);
    return true;
}

bool omStructWrapperBase::CopyIn(const void* bytes, size_t size) {
    return SetBytes({static_cast<const uint8_t*>(bytes), size});
}
