#include "addressdb/address_info.h"

#include <mutex>

#include "addressdb/addr_group_info.h"
#include "addressdb/address_text.h"
#include "foundation/values/shared_pools.h"

static_assert(omPoolHolds<CAddrInfo>(36), "an address info must fit its pool");

CAddrInfo::~CAddrInfo() { DropOwnedGroup(); }

std::string CAddrInfo::FormatRaw(std::span<const uint8_t> bytes) const {
    return FormatHexBytes(bytes);
}

bool CAddrInfo::SetRawText(std::string_view text) {
    AddrName name;
    if (!name.Assign(text)) return false;
    NameEditor edit(*this);
    edit.SetRawText(name);
    return true;
}

bool CAddrInfo::SetSystemName(std::string_view text) {
    AddrName name;
    if (!name.Assign(text)) return false;
    NameEditor edit(*this);
    edit.ChangeFlags(kAddrSystemNameSet, 0);
    edit.SetSystemName(name);
    if (!(edit.Flags() & kAddrUserNameEdited)) edit.SetUserName(name);
    return true;
}

int CAddrInfo::SetUserName(std::string_view text) {
    AddrName name;
    const bool made = name.Assign(text);
    NameEditor edit(*this);
    if (!made) return text.compare(edit.SystemName().view());
    edit.SetUserName(name);
    const int comparison = edit.UserName().view().compare(edit.SystemName().view());
    if (comparison != 0) {
        edit.ChangeFlags(kAddrUserNameEdited, 0);
    } else {
        edit.ChangeFlags(0, kAddrUserNameEdited);
    }
    return comparison;
}

CAddrInfo::Names CAddrInfo::GetNames() const {
    std::lock_guard<NameLock> guard(nameLock_);
    return Names{rawText_, systemName_, userName_, Flags()};
}

void CAddrInfo::SetPersistent(bool persistent) {
    if (persistent) {
        flags_.fetch_or(kAddrPersistent, std::memory_order_relaxed);
    } else {
        flags_.fetch_and(~kAddrPersistent, std::memory_order_relaxed);
    }
}

void CAddrInfo::DropOwnedGroup() {
    if (!(Flags() & kAddrOwnsGroup)) return;
    flags_.fetch_and(~kAddrOwnsGroup, std::memory_order_relaxed);
    delete group_.exchange(nullptr, std::memory_order_acq_rel);
}

void CAddrInfo::SetGroup(CAddrGroupInfo* group) {
    if (group == Group()) return;
    DropOwnedGroup();
    group_.store(group, std::memory_order_release);
}

bool CAddrInfo::AttachOwnedGroup(omValStringData& nameValue) {
    CAddrGroupInfo* group = CAddrGroupInfo::CreateWithName(nameValue);
    if (!group) return false;
    DropOwnedGroup();
    group_.store(group, std::memory_order_release);
    flags_.fetch_or(kAddrOwnsGroup, std::memory_order_relaxed);
    return true;
}

void CAddrInfo::MergeGroup(CAddrInfo& target, CAddrInfo& incoming, IF_AddrGroupFinder& groups) {
    CAddrGroupInfo* incomingGroup = incoming.Group();
    if (!incomingGroup) {
        target.SetGroup(nullptr);
        return;
    }
    if (omValStringData* name = incomingGroup->GetNameValue()) {
        target.SetGroup(groups.FindOrAddAddrGroup(*name));
    }
    incoming.DropOwnedGroup();
}

void CAddrInfo::NameEditor::ChangeFlags(uint32_t set, uint32_t clear) {
    uint32_t flags = info_.Flags();
    while (!info_.flags_.compare_exchange_weak(flags, (flags & ~clear) | set,
                                               std::memory_order_relaxed)) {
    }
}

bool CAddrInfo::NameEditor::Replace(AddrName& slot, int index, std::string_view text) {
    AddrName fresh;
    if (!fresh.Assign(text)) return false;
    Retire(slot, index, std::move(fresh));
    return true;
}

void CAddrInfo::NameEditor::Retire(AddrName& slot, int index, AddrName text) {
    slot.Swap(text);
    // The first text replaced is the one readers may still reach; it is freed
    // after the lock is released. Later ones were never visible.
    if (retired_[index].empty()) retired_[index].Swap(text);
}
