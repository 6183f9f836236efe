#include "foundation/values/type_registry.h"

#include "foundation/values/map_dir.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/object_info_data.h"

bool omTypeRegistry::Add(omTypeRecord& record) {
    for (const omTypeRecord* r = records_; r; r = r->next) {
        if (r == &record) return true;
    }
    record.next = records_;
    records_ = &record;
    ++count_;
    return !built_ || Enter(record);
}

uint32_t omTypeRegistry::BucketCountFor(uint32_t records) {
    if (records <= 25) return 31;
    if (records <= 50) return 59;
    if (records <= 100) return 137;
    if (records <= 200) return 211;
    return 347;
}

bool omTypeRegistry::Enter(omTypeRecord& record) {
    omRef<omObjectIdentifier> id(omObjectIdentifier::New(record.Arcs()));
    omObjectInfoData* info = omObjectInfoData::New(&record);
    if (!id || !info) {
        if (info) info->Release();
        return false;
    }
    if (!map_->AppendValue(*id.Get(), info)) {
        info->Release();
        return false;
    }
    // The map keeps the identifier alive; the record lends it out.
    record.id.store(id.Get(), std::memory_order_release);
    return true;
}

bool omTypeRegistry::Build() {
    if (built_) return true;
    built_ = true;
    map_ = omDir::NewMap(BucketCountFor(count_));
    if (map_.IsNull()) return false;
    bool ok = true;
    for (omTypeRecord* r = records_; r; r = r->next) ok = Enter(*r) && ok;
    return ok;
}

void omTypeRegistry::Clear() {
    for (omTypeRecord* r = records_; r; r = r->next)
        r->id.store(nullptr, std::memory_order_release);
    map_.Release();
    built_ = false;
}

const omObjectInfoData* omTypeRegistry::Find(const omObjectIdentifier& id) const {
    return static_cast<const omObjectInfoData*>(
        map_.FindTypedValue(id, &omObjectInfoData::CreateInstance));
}

omTypeRegistry& omTypeRegistry::Shared() {
    static omTypeRegistry registry;
    return registry;
}
