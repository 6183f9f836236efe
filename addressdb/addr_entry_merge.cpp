// The per-entry merge of the address database: slot 8 of every address key.
#include "addressdb/addr_info_data.h"
#include "addressdb/addr_merge_params.h"
#include "addressdb/address_keys.h"

namespace {

CAddrInfo* InfoOf(const omValBaseData* value) {
    if (!value || !value->IsOfType(&omDirAddrInfoData::CreateInstance)) return nullptr;
    return static_cast<const omDirAddrInfoData*>(value)->Info();
}

// The edited flag says whether the user name differs from the system name, so
// that a name learned later replaces a user name only when it is not the
// user's own (imported or edited).
void MatchEditedFlag(CAddrInfo::NameEditor& edit) {
    if (edit.UserName() == edit.SystemName()) {
        edit.ChangeFlags(0, kAddrUserNameEdited);
    } else {
        edit.ChangeFlags(kAddrUserNameEdited, 0);
    }
}

// An existing entry takes colour, group and names from the incoming info; a
// system name the system gave stays.
void UpdateExisting(CAddrInfo& target, CAddrInfo& incoming, IF_AddrGroupFinder& groups) {
    target.SetColor(incoming.GetColor());
    CAddrInfo::MergeGroup(target, incoming, groups);
    const CAddrInfo::Names names = incoming.GetNames();
    CAddrInfo::NameEditor edit(target);
    if (!names.system.empty() && !(edit.Flags() & kAddrSystemNameSet)) {
        edit.SetSystemName(names.system);
    }
    if (!names.user.empty()) edit.SetUserName(names.user);
    MatchEditedFlag(edit);
}

// A new entry's info: made from its key, then named, coloured and grouped
// like the incoming one.
void FillNew(CAddrInfo& target, CAddrInfo& incoming, IF_AddrGroupFinder& groups) {
    target.SetColor(incoming.GetColor());
    CAddrInfo::MergeGroup(target, incoming, groups);
    const CAddrInfo::Names names = incoming.GetNames();
    CAddrInfo::NameEditor edit(target);
    if (!names.system.empty()) {
        edit.SetSystemName(names.system);
    } else if (edit.SystemName().empty()) {
        edit.SetSystemName(edit.RawText());
    }
    edit.SetUserName(names.user.empty() ? edit.SystemName() : names.user);
    MatchEditedFlag(edit);
}

}  // namespace

omValBaseData* omDirBaseAddrName::Merge(omDirMergeParams& params) const {
    auto* addressParams = dynamic_cast<omAddrMergeParams*>(&params);
    omValBaseData* existing = params.existingValue;
    CAddrInfo* incoming = InfoOf(params.incomingValue);
    if (!addressParams || !incoming) {
        if (addressParams && existing) {
            existing->AddRef();
            return existing;
        }
        return omValBaseData::Merge(params);
    }
    const bool persistent = params.valueFlags & kAddrMergePersistent;

    if (existing) {
        // The entry keeps its info: readers on other threads hold it.
        if (CAddrInfo* target = InfoOf(existing)) {
            UpdateExisting(*target, *incoming, addressParams->groups);
            if (persistent) target->SetPersistent(true);
        }
        existing->AddRef();
        return existing;
    }

    // The incoming value stays with the tree it came from; the new entry gets
    // a value of its own around an info of the key's family.
    CAddrInfo* made = CreateInfo();
    if (!made) return nullptr;
    FillNew(*made, *incoming, addressParams->groups);
    if (persistent) made->SetPersistent(true);
    auto* value = new omDirAddrInfoData(made);
    if (!value) delete made;
    return value;
}
