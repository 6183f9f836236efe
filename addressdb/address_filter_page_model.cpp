#include "addressdb/address_filter_page_model.h"

#include <algorithm>

#include "addressdb/addr_group_info.h"
#include "addressdb/addr_merge_params.h"
#include "addressdb/address_import.h"
#include "addressdb/filter_bit_registry.h"
#include "foundation/values/dir_container.h"

namespace {

// The address pages; their identifiers are 1.3.6.1.4.1.32473.2.2.1.<arc>.
const std::vector<AddressPageDef> kPages = {
    {"macflt", AddrFamily::kMac, 134, 147, 148, "~~~~~~~~~~~~", 2, 0, false, true},
    {"ip4flt", AddrFamily::kIp4, 134, 170, 171, "###\\.###\\.###\\.###", 3, 0, false, true},
    {"ip6flt", AddrFamily::kIp6, 134, 178, 180,
     "~~~~\\:~~~~\\:~~~~\\:~~~~\\:~~~~\\:~~~~\\:~~~~\\:~~~~", 4, 0, false, true},
    {"sysidflt", AddrFamily::kOsiSysId, 134, 182, 184, "~~~~~~~~~~~~~~~~", 5, 0, false, true},
    {"novflt", AddrFamily::kNovell, 134, 189, 191, "~~~~~~~~\\:~~~~~~~~~~~~", 6, 0, false, true},
    {"nbiflt", AddrFamily::kNetBIOS, 134, 268, 269, "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", 7, 0, false,
     true},
    {"vlanflt", AddrFamily::kVLan, 134, 293, 294, "####", 9, 297, true, true},
    {"agrflt", AddrFamily::kGroup, 272, 273, 274, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 8, 0, false,
     false},
};

// Merge flags of a loaded filter list: add the missing addresses, replace
// what counts as a default, keep the existing entries as they are.
constexpr uint32_t kLoadMergeFlags = kMergeAddIfNotDefault | kMergeReplaceDefault;

omDirAddrInfoData* AsInfoValue(omValBaseData* value) {
    if (!value || !value->IsOfType(&omDirAddrInfoData::CreateInstance)) return nullptr;
    auto* data = static_cast<omDirAddrInfoData*>(value);
    return data->Info() ? data : nullptr;
}

// Calls fn(key, value) for every entry of the directory that holds an info.
template <typename Fn>
void ForEachInfoEntry(const omDir& dir, Fn fn) {
    if (!dir) return;
    omIteratorPtr<omDirIterator> it(dir->NewIterator());
    if (!it) return;
    while (omDirNamedData* entry = it->Next()) {
        omDirAddrInfoData* value = AsInfoValue(entry->Value());
        if (value && entry->Key()) fn(*entry->Key(), *value);
    }
}

bool Contains(const std::vector<AddressRow>& list, const AddressRow& row) {
    return std::find(list.begin(), list.end(), row) != list.end();
}

// The rows of the list whose indexes are selected.
std::vector<AddressRow> Picked(const std::vector<AddressRow>& list,
                               const std::vector<int>& selected) {
    std::vector<AddressRow> picked;
    for (int index : selected) {
        if (index >= 0 && static_cast<size_t>(index) < list.size()) {
            picked.push_back(list[static_cast<size_t>(index)]);
        }
    }
    return picked;
}

void RemoveRows(std::vector<AddressRow>& list, const std::vector<AddressRow>& gone) {
    std::erase_if(list, [&](const AddressRow& row) { return Contains(gone, row); });
}

}  // namespace

const AddressPageDef* FindAddressPageDef(std::string_view key) {
    for (const AddressPageDef& def : kPages) {
        if (key == def.key) return &def;
    }
    return nullptr;
}

// --- row data -------------------------------------------------------------------

CAddressListUserData::CAddressListUserData(const omValBaseData& key, omDirAddrInfoData& value)
    : key_(&key), value_(&value) {
    key_->AddRef();
    value_->AddRef();
}

CAddressListUserData::~CAddressListUserData() {
    value_->Release();
    key_->Release();
}

// --- page directory ---------------------------------------------------------------

CAddressFilterModel::CAddressFilterModel(const AddressPageDef& def) : def_(def) {}

void CAddressFilterModel::Init(CAddrDatabase& database, const omDir& pageDir) {
    database_ = &database;
    pageDir_ = pageDir;
    if (pageDir_.IsNull()) pageDir_.Reset();
    destMode_ = pageDir_.GetInt(kPageDestKey, kAddrFilterOff);
    sourceMode_ = pageDir_.GetInt(kPageSourceKey, kAddrFilterOff);
    link_ = pageDir_.GetInt(kPageLinkKey, 0);
    FillList();
    FillRows();
    dest_.clear();
    source_.clear();
    if (def_.isFilter) {
        FillSide(pageDir_.GetSubDir(kPageDestKey), dest_);
        FillSide(pageDir_.GetSubDir(kPageSourceKey), source_);
    }
}

void CAddressFilterModel::FillList() {
    omDir list = pageDir_.GetOrCreateSubDir(kPageListKey);
    if (list.IsNull()) return;
    list->RemoveAll();
    const omDir family = database_->GetDir(def_.family);
    ForEachInfoEntry(family, [&](const omValBaseData& key, omDirAddrInfoData& value) {
        value.AddRef();
        if (!list->AppendValue(key, &value)) value.Release();
    });
}

void CAddressFilterModel::FillRows() {
    rows_.clear();
    index_.clear();
    ForEachInfoEntry(
        pageDir_.GetSubDir(kPageListKey),
        [&](const omValBaseData& key, omDirAddrInfoData& value) { AppendRow(key, value); });
}

int CAddressFilterModel::AppendRow(const omValBaseData& key, omDirAddrInfoData& value) {
    rows_.push_back(std::make_shared<CAddressListUserData>(key, value));
    const int row = static_cast<int>(rows_.size() - 1);
    index_.emplace(key.Hash(), row);
    return row;
}

int CAddressFilterModel::FindRow(const omValBaseData& key) const {
    const auto [first, last] = index_.equal_range(key.Hash());
    for (auto it = first; it != last; ++it) {
        if (rows_[static_cast<size_t>(it->second)]->Key().Equals(key)) return it->second;
    }
    return -1;
}

void CAddressFilterModel::FillSide(const omDir& side, std::vector<AddressRow>& list) const {
    ForEachInfoEntry(side, [&](const omValBaseData& key, omDirAddrInfoData&) {
        const int row = FindRow(key);
        if (row >= 0 && !Contains(list, rows_[static_cast<size_t>(row)])) {
            list.push_back(rows_[static_cast<size_t>(row)]);
        }
    });
}

void CAddressFilterModel::WriteSide(omDir& pageDir, std::string_view name,
                                    const std::vector<AddressRow>& list, bool commit) const {
    omDir side = pageDir.GetOrCreateSubDir(name);
    if (side.IsNull()) return;
    side.RemoveSubDir(kPageRemovedKey);
    omDir removed;
    if (commit) {
        removed.Reset();
        removed.CopyShallow(side);
    }
    side->RemoveAll();
    for (const AddressRow& row : list) {
        row->Value().AddRef();
        if (!side->AppendValue(row->Key(), &row->Value())) row->Value().Release();
        if (!removed.IsNull()) removed->Remove(row->Key(), omDirPart::kValue);
    }
    if (!removed.IsNull() && !removed->IsEmpty()) side.InsertSubDir(kPageRemovedKey, removed);
}

void CAddressFilterModel::WriteModes(omDir& dir) const {
    dir.SetInt(kPageLinkKey, link_);
    dir.SetInt(kPageDestKey, destMode_);
    dir.SetInt(kPageSourceKey, sourceMode_);
}

void CAddressFilterModel::Commit(CFilterBitRegistry& registry, uint32_t bit) {
    if (!def_.isFilter || !IsInitialised()) return;
    WriteSide(pageDir_, kPageDestKey, dest_, true);
    WriteSide(pageDir_, kPageSourceKey, source_, true);
    WriteModes(pageDir_);
    registry.ApplyFilterPage(def_.key, pageDir_, bit);
}

void CAddressFilterModel::Save(omDir& target) const {
    target.Reset();
    if (!def_.isFilter || !IsInitialised()) return;
    WriteSide(target, kPageDestKey, dest_, false);
    WriteSide(target, kPageSourceKey, source_, false);
    WriteModes(target);
}

bool CAddressFilterModel::Load(const omDir& loaded) {
    if (!def_.isFilter || !IsInitialised()) return false;
    const omDir dest = loaded.GetSubDir(kPageDestKey);
    const omDir source = loaded.GetSubDir(kPageSourceKey);
    if (!dest && !source) return false;
    // The database merges a stored tree's "addr_db"; each side is handed to
    // it as the family's list, so every listed address exists afterwards.
    for (const omDir& side : {dest, source}) {
        if (!side) continue;
        omDir tree;
        omDir stored = tree.GetOrCreateSubDir(kAddrDbDirName);
        stored.InsertSubDir(CAddrDatabase::FamilyName(def_.family), side);
        database_->Merge(tree, kLoadMergeFlags);
    }
    FillList();
    FillRows();
    dest_.clear();
    source_.clear();
    FillSide(dest, dest_);
    FillSide(source, source_);
    destMode_ = loaded.GetInt(kPageDestKey, kAddrFilterOff);
    sourceMode_ = loaded.GetInt(kPageSourceKey, kAddrFilterOff);
    link_ = loaded.GetInt(kPageLinkKey, 1);
    return true;
}

void CAddressFilterModel::ResetPageDir(omDir& pageDir) {
    pageDir.Reset();
    pageDir.SetInt(kPageLinkKey, 1);
    pageDir.GetOrCreateSubDir(kPageDestKey);
    pageDir.SetInt(kPageDestKey, kAddrFilterOff);
    pageDir.GetOrCreateSubDir(kPageSourceKey);
    pageDir.SetInt(kPageSourceKey, kAddrFilterOff);
}

void CAddressFilterModel::ClearLists() {
    dest_.clear();
    source_.clear();
    destMode_ = kAddrFilterOff;
    sourceMode_ = kAddrFilterOff;
    link_ = 1;
}

// --- list moves -------------------------------------------------------------------

void CAddressFilterModel::AddRows(const std::vector<int>& rows, std::vector<AddressRow>& list,
                                  int& mode) {
    for (const AddressRow& row : Picked(rows_, rows)) {
        if (Contains(list, row)) continue;
        if (list.empty() && mode == kAddrFilterOff) mode = kAddrFilterIncl;
        list.push_back(row);
    }
}

void CAddressFilterModel::AddToDest(const std::vector<int>& rows) {
    if (!def_.singleSided) AddRows(rows, dest_, destMode_);
}

void CAddressFilterModel::AddToSource(const std::vector<int>& rows) {
    AddRows(rows, source_, sourceMode_);
}

void CAddressFilterModel::AddToBoth(const std::vector<int>& rows) {
    AddToDest(rows);
    AddToSource(rows);
}

void CAddressFilterModel::AddByDoubleClick(int row) { AddToBoth({row}); }

void CAddressFilterModel::RemoveFromDest(const std::vector<int>& selected) {
    if (selected.empty()) {
        dest_.clear();
    } else {
        RemoveRows(dest_, Picked(dest_, selected));
    }
}

void CAddressFilterModel::RemoveFromSource(const std::vector<int>& selected) {
    if (selected.empty()) {
        source_.clear();
    } else {
        RemoveRows(source_, Picked(source_, selected));
    }
}

void CAddressFilterModel::RemoveFromBoth(const std::vector<int>& destSelected,
                                         const std::vector<int>& sourceSelected) {
    const std::vector<AddressRow> fromDest = Picked(dest_, destSelected);
    const std::vector<AddressRow> fromSource = Picked(source_, sourceSelected);
    if (fromDest.empty() && fromSource.empty()) {
        dest_.clear();
        source_.clear();
    } else if (!fromDest.empty() && !fromSource.empty()) {
        RemoveRows(dest_, fromDest);
        RemoveRows(source_, fromSource);
    } else {
        const std::vector<AddressRow>& gone = fromDest.empty() ? fromSource : fromDest;
        RemoveRows(dest_, gone);
        RemoveRows(source_, gone);
    }
}

// --- editing ----------------------------------------------------------------------

CAddressFilterModel::TypedResult CAddressFilterModel::AddTyped(std::string_view text) {
    TypedResult result;
    if (!IsInitialised()) return result;
    // Group names are names: they keep their inner blanks and follow the
    // rules of the names a file gives.
    const std::string typed =
        def_.family == AddrFamily::kGroup ? ImportedAddressName(text) : RemoveWhiteSpace(text);
    AddrParse parsed = ParseAddress(def_.family, typed, *database_);
    if (!parsed.info) {
        result.refusal = AddressRefusal{0, parsed.messageId, parsed.messageArg};
        return result;
    }
    result.row = FindRow(*parsed.key);
    if (result.row >= 0) return result;
    // The database's own entry, so that the row shares its key and value.
    omDir list = pageDir_.GetOrCreateSubDir(kPageListKey);
    const omDir family = database_->GetDir(def_.family);
    omDirNamedData* entry = family ? family->FindEntry(*parsed.key) : nullptr;
    omDirAddrInfoData* value = entry ? AsInfoValue(entry->Value()) : nullptr;
    if (!value) {
        result.refusal = AddressRefusal{};
        return result;
    }
    value->AddRef();
    if (list.IsNull() || !list->AppendValue(*entry->Key(), value)) value->Release();
    result.row = AppendRow(*entry->Key(), *value);
    parsed.info->SetPersistent(true);
    return result;
}

AddressImportResult CAddressFilterModel::Import(const std::filesystem::path& path) {
    AddressImportResult result;
    if (!IsInitialised()) return result;
    std::vector<AddrKeyPtr> remembered;
    result.readable = ReadAddressImportFile(path, [&](const AddressImportLine& line) {
        AddrParse parsed = ParseAddress(def_.family, line.address, *database_);
        if (!parsed.info) {
            ++result.refusedLines;
            if (result.refused.size() < AddressImportResult::kMaxRecordedRefusals) {
                result.refused.push_back({line.lineNumber, parsed.messageId, parsed.messageArg});
            }
            return;
        }
        parsed.info->SetUserName(line.name);
        parsed.info->SetPersistent(true);
        if (FindRow(*parsed.key) >= 0) {
            ++result.namedExisting;
        } else {
            remembered.push_back(std::move(parsed.key));
        }
    });
    // New addresses get their rows once, after the last line.
    const omDir family = database_->GetDir(def_.family);
    omDir list = pageDir_.GetOrCreateSubDir(kPageListKey);
    for (const AddrKeyPtr& key : remembered) {
        if (FindRow(*key) >= 0) continue;  // named twice in the file
        omDirNamedData* entry = family ? family->FindEntry(*key) : nullptr;
        omDirAddrInfoData* value = entry ? AsInfoValue(entry->Value()) : nullptr;
        if (!value) continue;
        value->AddRef();
        if (list.IsNull() || !list->AppendValue(*entry->Key(), value)) value->Release();
        AppendRow(*entry->Key(), *value);
        ++result.added;
    }
    return result;
}

bool CAddressFilterModel::SetColor(const std::vector<int>& rows, uint32_t color) {
    bool changed = false;
    for (const AddressRow& row : Picked(rows_, rows)) {
        if (row->Info().GetColor() == color) continue;
        row->Info().SetColor(color);
        row->Info().SetPersistent(true);
        changed = true;
    }
    return changed;
}

std::optional<uint32_t> CAddressFilterModel::CommonColor(const std::vector<int>& rows) const {
    std::optional<uint32_t> common;
    for (const AddressRow& row : Picked(rows_, rows)) {
        const uint32_t color = row->Info().GetColor();
        if (common && *common != color) return std::nullopt;
        common = color;
    }
    return common;
}

void CAddressFilterModel::SetUserName(int row, std::string_view name) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    CAddrInfo& info = rows_[static_cast<size_t>(row)]->Info();
    info.SetUserName(ImportedAddressName(name));
    info.SetPersistent(true);
}

void CAddressFilterModel::SetPersistent(int row, bool persistent) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    rows_[static_cast<size_t>(row)]->Info().SetPersistent(persistent);
}

bool CAddressFilterModel::SetGroup(const std::vector<int>& rows, CAddrGroupInfo* group) {
    bool changed = false;
    for (const AddressRow& row : Picked(rows_, rows)) {
        if (row->Info().Group() == group) continue;
        row->Info().SetGroup(group);
        row->Info().SetPersistent(true);
        changed = true;
    }
    return changed;
}

std::optional<CAddrGroupInfo*> CAddressFilterModel::CommonGroup(
    const std::vector<int>& rows) const {
    std::optional<CAddrGroupInfo*> common;
    for (const AddressRow& row : Picked(rows_, rows)) {
        CAddrGroupInfo* group = row->Info().Group();
        if (common && *common != group) return std::nullopt;
        common = group;
    }
    return common;
}

std::vector<CAddrGroupInfo*> CAddressFilterModel::Groups() const {
    std::vector<CAddrGroupInfo*> groups;
    if (!database_) return groups;
    ForEachInfoEntry(database_->GetDir(AddrFamily::kGroup),
                     [&](const omValBaseData&, omDirAddrInfoData& value) {
                         groups.push_back(static_cast<CAddrGroupInfo*>(value.Info()));
                     });
    std::sort(groups.begin(), groups.end(), [](CAddrGroupInfo* a, CAddrGroupInfo* b) {
        return a->GetRawText().view() < b->GetRawText().view();
    });
    return groups;
}
