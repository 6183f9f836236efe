#include "foundation/values/dir_named_data.h"

#include "foundation/values/dir_container.h"

omDirNamedData* omDirNamedData::New(omValBaseData* key) {
    auto* entry = new omDirNamedData(key);
    if (!entry && key) key->Release();
    return entry;
}

void omDirNamedData::Destroy() {
    SetValue(nullptr);
    SetSubDir(nullptr);
    if (key_) key_->Release();
    delete this;
}

void omDirNamedData::SetValue(omValBaseData* value) {
    omValBaseData* old = value_.exchange(value, std::memory_order_acq_rel);
    if (old) old->Release();
}

void omDirNamedData::SetSubDir(omDirBaseContainer* dir) {
    omDirBaseContainer* old = subDir_.exchange(dir, std::memory_order_acq_rel);
    if (old) old->Release();
}
