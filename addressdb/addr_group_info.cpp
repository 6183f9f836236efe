#include "addressdb/addr_group_info.h"

#include "foundation/values/val_string_data.h"

static_assert(omPoolHolds<CAddrGroupInfo>(40), "a group info must fit its pool");

CAddrGroupInfo::~CAddrGroupInfo() {
    if (omValStringData* name = nameValue_.load(std::memory_order_acquire)) name->Release();
}

CAddrGroupInfo* CAddrGroupInfo::CreateWithName(omValStringData& name) {
    auto* group = new CAddrGroupInfo();
    if (!group) return nullptr;
    if (!group->SetRawText(name.View())) {
        delete group;
        return nullptr;
    }
    name.AddRef();
    group->nameValue_.store(&name, std::memory_order_release);
    return group;
}

omValStringData* CAddrGroupInfo::GetNameValue() const {
    omValStringData* name = nameValue_.load(std::memory_order_acquire);
    if (name) return name;
    omValStringData* made = omValStringData::New(GetRawText().view());
    if (!made) return nullptr;
    // Two first requests at once: the first one published wins.
    if (!nameValue_.compare_exchange_strong(name, made, std::memory_order_acq_rel)) {
        made->Release();
        return name;
    }
    return made;
}
