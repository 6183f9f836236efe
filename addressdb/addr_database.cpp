#include "addressdb/addr_database.h"

#include <mutex>

#include "addressdb/addr_info_data.h"
#include "addressdb/addr_merge_params.h"
#include "foundation/values/dir_named_data.h"
#include "foundation/values/library_types.h"
#include "foundation/values/list_dir.h"
#include "foundation/values/map_dir.h"

namespace {

struct FamilyDef {
    const char* name;
    uint32_t buckets;
    omTypeKey keyType;
};

// In root order.
constexpr std::array<FamilyDef, kAddrFamilyCount> kFamilies{{
    {"AGR_DB", 53, &omDirAddrGroupName::CreateInstance},
    {"MAC_DB", 157, &omDirMacAddrName::CreateInstance},
    {"IP4_DB", 257, &omDirIp4AddrName::CreateInstance},
    {"IP6_DB", 257, &omDirIp6AddrName::CreateInstance},
    {"OSI_DB", 157, &omDirOsiSysIdName::CreateInstance},
    {"NOV_DB", 157, &omDirNovellAddrName::CreateInstance},
    {"NBI_DB", 157, &omDirNetBIOSAddrName::CreateInstance},
    {"VLN_DB", 157, &omDirVLanIdName::CreateInstance},
}};

// The "ADDR_INFO" value of the key's entry, or null (an entry whose value is
// not set yet counts as absent).
omDirAddrInfoData* FindInfoValue(const omDirBaseContainer& dir, const omValBaseData& key) {
    const omDirNamedData* entry = dir.FindEntry(key);
    omValBaseData* value = entry ? entry->Value() : nullptr;
    if (!value || !value->IsOfType(&omDirAddrInfoData::CreateInstance)) return nullptr;
    return static_cast<omDirAddrInfoData*>(value);
}

CAddrInfo* FindInfo(const omDirBaseContainer& dir, const omValBaseData& key) {
    const omDirAddrInfoData* value = FindInfoValue(dir, key);
    return value ? value->Info() : nullptr;
}

// Links in a complete entry {clone of the key, value}, taking over the
// value's reference; false (the value released) when it could not be made.
bool AddFilledEntry(omDirBaseContainer& dir, const omValBaseData& key, omValBaseData* value) {
    omValBaseData* ownKey = key.Clone();
    if (!ownKey) {
        value->Release();
        return false;
    }
    omDirNamedData* entry = omDirNamedData::New(ownKey);
    if (!entry) {
        value->Release();
        return false;
    }
    entry->SetValue(value);
    bool added;
    {
        omCritSecLock guard(omPool12().Lock());
        added = dir.AddEntry(entry);
    }
    if (!added) entry->Destroy();
    return added;
}

// Names of a new info: the system name is the raw text unless the key gave
// one (vendor, NetBIOS text), and the user name follows the system name.
void NameNewInfo(CAddrInfo& info) {
    CAddrInfo::NameEditor edit(info);
    if (edit.SystemName().empty()) edit.SetSystemName(edit.RawText());
    edit.SetUserName(edit.SystemName());
}

}  // namespace

CAddrDatabase::CAddrDatabase() { FileFormatId(); }

CAddrDatabase::~CAddrDatabase() { Clear(); }

const omObjectIdentifier& CAddrDatabase::FileFormatId() {
    static const omObjectIdentifier id(kAddressDbFormatArcs);
    return id;
}

std::string_view CAddrDatabase::FamilyName(AddrFamily family) {
    return kFamilies[Index(family)].name;
}

bool CAddrDatabase::Init() {
    Clear();
    omDir root(&omListDir::CreateInstance);
    if (root.IsNull()) return false;
    std::array<omDir, kAddrFamilyCount> families;
    for (size_t i = 0; i < kAddrFamilyCount; ++i) {
        families[i] = omDir::NewMap(kFamilies[i].buckets);
        if (families[i].IsNull() || !root.InsertSubDir(kFamilies[i].name, families[i])) {
            return false;
        }
    }
    root_ = std::move(root);
    families_ = std::move(families);
    return true;
}

void CAddrDatabase::Clear() {
    macTable_.Clear();
    ip4Table_.Clear();
    ip6Table_.Clear();
    for (omDir& family : families_) family.Release();
    root_.Release();
}

omDir CAddrDatabase::GetDir(std::string_view familyName) const {
    return root_.GetSubDir(familyName);
}

omDir CAddrDatabase::GetDir(AddrFamily family) const { return families_[Index(family)]; }

bool CAddrDatabase::FamilyOf(const omDirBaseAddrName& key, AddrFamily& family) {
    if (key.IsPointerWrapper()) return false;
    const omTypeKey type = key.GetTypeKey();
    for (size_t i = 0; i < kAddrFamilyCount; ++i) {
        if (type == kFamilies[i].keyType) {
            family = static_cast<AddrFamily>(i);
            return true;
        }
    }
    return false;
}

CAddrInfo* CAddrDatabase::Find(const omDirBaseAddrName& key) const {
    AddrFamily family;
    if (!FamilyOf(key, family)) return nullptr;
    CAddrInfo* kept = nullptr;
    switch (family) {
        case AddrFamily::kMac:
            kept = macTable_.Find(static_cast<const omDirMacAddrName&>(key).Bytes());
            break;
        case AddrFamily::kIp4:
            kept = ip4Table_.Find(static_cast<const omDirIp4AddrName&>(key).Bytes());
            break;
        case AddrFamily::kIp6:
            kept = ip6Table_.Find(static_cast<const omDirIp6AddrName&>(key).Bytes());
            break;
        default:
            break;
    }
    if (kept) return kept;
    const omDirBaseContainer* dir = families_[Index(family)].Get();
    return dir ? FindInfo(*dir, key) : nullptr;
}

CAddrInfo* CAddrDatabase::FindOrAdd(const omDirBaseAddrName& key) {
    AddrFamily family;
    if (!FamilyOf(key, family)) return nullptr;
    switch (family) {
        case AddrFamily::kMac:
            return FindOrAddKept(family, macTable_,
                                 static_cast<const omDirMacAddrName&>(key).Bytes(), key);
        case AddrFamily::kIp4:
            return FindOrAddKept(family, ip4Table_,
                                 static_cast<const omDirIp4AddrName&>(key).Bytes(), key);
        case AddrFamily::kIp6:
            return FindOrAddKept(family, ip6Table_,
                                 static_cast<const omDirIp6AddrName&>(key).Bytes(), key);
        default:
            return FindOrAddIn(family, key);
    }
}

template <size_t Width>
CAddrInfo* CAddrDatabase::FindOrAddKept(AddrFamily family, CAddrKeyTable<Width>& table,
                                        std::span<const uint8_t, Width> address,
                                        const omDirBaseAddrName& key) {
    if (CAddrInfo* known = table.Find(address)) return known;
    CAddrInfo* info = FindOrAddIn(family, key);
    if (info) {
        omCritSecLock guard(insertLocks_[Index(family)]);
        table.Add(address, info);
    }
    return info;
}

CAddrInfo* CAddrDatabase::FindOrAddIn(AddrFamily family, const omDirBaseAddrName& key) {
    omDirBaseContainer* dir = families_[Index(family)].Get();
    if (!dir) return nullptr;
    if (CAddrInfo* known = FindInfo(*dir, key)) return known;
    omCritSecLock guard(insertLocks_[Index(family)]);
    // Another thread may have added the key since the first look.
    if (CAddrInfo* known = FindInfo(*dir, key)) return known;
    CAddrInfo* info = key.CreateInfo();
    if (!info) return nullptr;
    NameNewInfo(*info);
    return InsertAddrInfo(*dir, key, info) ? info : nullptr;
}

bool CAddrDatabase::InsertAddrInfo(omDirBaseContainer& dir, const omDirBaseAddrName& key,
                                   CAddrInfo* info) {
    auto* value = new omDirAddrInfoData(info);
    if (!value) {
        delete info;
        return false;
    }
    return AddFilledEntry(dir, key, value);
}

CAddrInfo* CAddrDatabase::FindOrAddMacAddr(std::span<const uint8_t, 6> address) {
    return FindOrAddKept(AddrFamily::kMac, macTable_, address, omDirMacAddrName(address));
}

CAddrInfo* CAddrDatabase::FindOrAddIp4Addr(std::span<const uint8_t, 4> address) {
    return FindOrAddKept(AddrFamily::kIp4, ip4Table_, address, omDirIp4AddrName(address));
}

CAddrInfo* CAddrDatabase::FindOrAddIp6Addr(std::span<const uint8_t, 16> address) {
    return FindOrAddKept(AddrFamily::kIp6, ip6Table_, address, omDirIp6AddrName(address));
}

CAddrInfo* CAddrDatabase::FindOrAddVLanId(uint16_t id) {
    return FindOrAddIn(AddrFamily::kVLan, omDirVLanIdName(id));
}

CAddrGroupInfo* CAddrDatabase::FindOrAddAddrGroup(std::string_view name) {
    const omDirAddrGroupName key(name);
    if (key.Name().View() != name) return nullptr;  // no memory for the key
    // Every info of the group family is made by a group key.
    return static_cast<CAddrGroupInfo*>(FindOrAddIn(AddrFamily::kGroup, key));
}

CAddrGroupInfo* CAddrDatabase::FindOrAddAddrGroup(omValStringData& name) {
    return FindOrAddAddrGroup(name.View());
}

void CAddrDatabase::Merge(const omDir& tree, uint32_t flags) {
    omDir stored;
    if (!tree.FindSubDir(kAddrDbDirName, stored)) return;
    for (size_t i = 0; i < kAddrFamilyCount; ++i) {
        omDir incoming;
        if (!stored.FindSubDir(kFamilies[i].name, incoming) || families_[i].IsNull()) continue;
        omCritSecLock guard(insertLocks_[i]);
        MergeFamily(static_cast<AddrFamily>(i), *incoming.Get(), flags);
    }
}

void CAddrDatabase::MergeFamily(AddrFamily family, const omDirBaseContainer& incoming,
                                uint32_t flags) {
    omDirBaseContainer& target = *families_[Index(family)].Get();
    const omTypeKey keyType = kFamilies[Index(family)].keyType;
    omIteratorPtr<omDirIterator> it(incoming.NewIterator());
    if (!it) return;
    while (omDirNamedData* from = it->Next()) {
        const omValBaseData* key = from->Key();
        omValBaseData* value = from->Value();
        // What a damaged or foreign file puts under a family is dropped.
        if (!key || !key->IsOfType(keyType) || !value ||
            !value->IsOfType(&omDirAddrInfoData::CreateInstance) ||
            !static_cast<omDirAddrInfoData*>(value)->Info()) {
            continue;
        }
        omDirAddrInfoData* existing = FindInfoValue(target, *key);
        if (existing ? !(flags & kAddrMergeOverwrite)
                     : !(flags & (kMergeAddIfNotDefault | kMergeAddAlways))) {
            continue;
        }
        omAddrMergeParams params(flags, *this);
        params.existingValue = existing;
        value->AddRef();
        params.incomingValue = value;
        omValBaseData* kept = key->Merge(params);
        if (params.incomingValue) params.incomingValue->Release();
        if (!kept) continue;  // an info that could not be made adds nothing
        // A group entry may have been made for its own group meanwhile.
        if (existing || FindInfoValue(target, *key)) {
            kept->Release();  // the entry keeps its value
        } else {
            AddFilledEntry(target, *key, kept);
        }
    }
}

uint32_t CAddrDatabase::CollectPersistent(omDir& tree) const {
    omDir stored = tree.GetOrCreateSubDir(kAddrDbDirName);
    if (stored.IsNull()) return 0;
    stored->RemoveAll();
    uint32_t count = 0;
    for (size_t i = 0; i < kAddrFamilyCount; ++i) {
        const omDirBaseContainer* family = families_[i].Get();
        if (!family) continue;
        omIteratorPtr<omDirIterator> it(family->NewIterator());
        if (!it) continue;
        omDir list(&omListDir::CreateInstance);
        if (list.IsNull()) continue;
        // Keys are unique within a family, so entries are appended unchecked.
        while (const omDirNamedData* entry = it->Next()) {
            omValBaseData* value = entry->Value();
            const CAddrInfo* info = value && value->IsOfType(&omDirAddrInfoData::CreateInstance)
                                        ? static_cast<omDirAddrInfoData*>(value)->Info()
                                        : nullptr;
            if (!info || !(info->Flags() & kAddrPersistent)) continue;
            value->AddRef();
            if (list->AppendValue(*entry->Key(), value)) {
                ++count;
            } else {
                value->Release();
            }
        }
        if (!list->IsEmpty()) stored.InsertSubDir(kFamilies[i].name, list);
    }
    return count;
}

CAddrInfo* CAddrDatabase::ApplyDefaultName(const omDirBaseAddrName& key, std::string_view name) {
    CAddrInfo* info = FindOrAdd(key);
    if (!info || !ApplyDefaultName(*info, name)) return nullptr;
    return info;
}

bool CAddrDatabase::ApplyDefaultName(CAddrInfo& info, std::string_view name) {
    AddrName text;
    if (!text.Assign(name)) return false;
    CAddrInfo::NameEditor edit(info);
    if (edit.Flags() & kAddrUserNameEdited) return true;
    edit.SetSystemName(text);
    edit.SetUserName(text);
    constexpr uint32_t kKept = kAddrSystemNameStored | kAddrPersistent | kAddrOwnsGroup;
    edit.SetFlags(kAddrSystemNameSet | (edit.Flags() & kKept));
    return true;
}
