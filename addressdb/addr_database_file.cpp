#include "addressdb/addr_database_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "addressdb/addr_database.h"
#include "addressdb/addr_group_info.h"
#include "addressdb/addr_info_data.h"
#include "addressdb/addr_merge_params.h"
#include "addressdb/address_import.h"
#include "addressdb/address_keys.h"
#include "foundation/values/data_connection_files.h"
#include "foundation/values/dir_iterators.h"
#include "platform/file_error_text.h"
#include "resources/string_ids.h"

namespace {

// The names of an imported file come from anywhere: they follow the rules of
// the text import before they reach the database.
void CleanNames(CAddrInfo& info) {
    const CAddrInfo::Names names = info.GetNames();
    const std::string system = ImportedAddressName(names.system.view());
    const std::string user = ImportedAddressName(names.user.view());
    CAddrInfo::NameEditor edit(info);
    if (system != names.system.view()) edit.SetSystemName(system);
    if (user != names.user.view()) edit.SetUserName(user);
}

// An entry's group is named too: a name the rules change becomes a group of
// the cleaned name, or no group when nothing is left of it.
void CleanGroupName(CAddrInfo& info) {
    const CAddrGroupInfo* group = info.Group();
    if (!group) return;
    const AddrName raw = group->GetRawText();
    const std::string name = ImportedAddressName(raw.view());
    if (name == raw.view()) return;
    omValStringData* value = name.empty() ? nullptr : omValStringData::New(name);
    if (!value || !info.AttachOwnedGroup(*value)) info.SetGroup(nullptr);
    if (value) value->Release();
}

// A group entry is keyed by its name: an entry whose name the rules change
// moves to the cleaned name, unless that one is there already or nothing is
// left of the name.
void CleanGroupKeys(omDirBaseContainer& family) {
    std::vector<omDirAddrGroupName*> renamed;  // one reference each
    omIteratorPtr<omDirIterator> it(family.NewIterator());
    while (omDirNamedData* entry = it ? it->Next() : nullptr) {
        omValBaseData* key = entry->Key();
        if (!key || !key->IsOfType(&omDirAddrGroupName::CreateInstance)) continue;
        auto* group = static_cast<omDirAddrGroupName*>(key);
        if (ImportedAddressName(group->Name().View()) == group->Name().View()) continue;
        group->AddRef();
        renamed.push_back(group);
    }
    for (omDirAddrGroupName* key : renamed) {
        const omRef<omDirAddrGroupName> keep(key);
        const omDirNamedData* entry = family.FindEntry(*key);
        const omValRef value(entry ? entry->Value() : nullptr);
        if (!value) continue;
        value->AddRef();
        family.Remove(*key, omDirPart::kValue);
        const std::string name = ImportedAddressName(key->Name().View());
        const omDirAddrGroupName cleaned(name);
        if (name.empty() || family.FindEntry(cleaned)) continue;
        value->AddRef();  // the directory takes it when it stores the value
        if (!family.AppendValue(cleaned, value.Get(), true)) value->Release();
    }
}

void CleanImportedNames(const omDir& tree) {
    omDir stored;
    if (!tree.FindSubDir(kAddrDbDirName, stored)) return;
    const auto families = stored.NewSubDirIterator();
    while (omDir* family = families ? families->Next() : nullptr) {
        if (family->IsNull()) continue;
        CleanGroupKeys(*family->Get());
        const auto values = family->NewValueIterator();
        while (omValBaseData* value = values ? values->Next() : nullptr) {
            if (!value->IsOfType(&omDirAddrInfoData::CreateInstance)) continue;
            if (CAddrInfo* info = static_cast<omDirAddrInfoData*>(value)->Info()) {
                CleanNames(*info);
                CleanGroupName(*info);
            }
        }
    }
}

// The BER tag of an object identifier.
constexpr uint8_t kIdentifierTag = 0x06;

// Why a file could not be opened for reading: the system's reason.
int ReadOpenErrno(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return EISDIR;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

}  // namespace

uint32_t AddrDbFileMessageId(AddrDbFileResult result) {
    switch (result) {
        case AddrDbFileResult::kOk:
            return 0;
        case AddrDbFileResult::kNothingPersistent:
            return 3006;
        case AddrDbFileResult::kOpenForWriteFailed:
            return 172;
        case AddrDbFileResult::kWriteFailed:
            return 173;
        case AddrDbFileResult::kOpenForReadFailed:
            return 174;
        case AddrDbFileResult::kWrongType:
            return kMsgSettingsWrongType;
        case AddrDbFileResult::kReadFailed:
            return 176;
    }
    return 0;
}

std::string AddrDbFileFailureDetail(AddrDbFileResult result, const std::filesystem::path& path,
                                    int writeError) {
    switch (result) {
        case AddrDbFileResult::kOk:
        case AddrDbFileResult::kNothingPersistent:
            return {};
        case AddrDbFileResult::kOpenForWriteFailed:
        case AddrDbFileResult::kWriteFailed:
            return platform::FileErrorText(path, writeError);
        case AddrDbFileResult::kOpenForReadFailed:
            return platform::FileErrorText(path, ReadOpenErrno(path));
        case AddrDbFileResult::kWrongType:
            return platform::FileErrorText(path, 0) +
                   " holds stored data of another kind, not an address database.";
        case AddrDbFileResult::kReadFailed:
            break;
    }
    const std::string file = platform::FileErrorText(path, 0);
    std::ifstream in(path, std::ios::binary);
    char first = 0;
    if (!in.get(first)) return file + " is empty.";
    // Every stored tree begins with its format identifier.
    if (static_cast<uint8_t>(first) != kIdentifierTag) {
        return file + " is not an address database file.";
    }
    return file + " is damaged: it breaks before its end, and nothing was imported.";
}

uint32_t AddrDbImportFlags(bool overwriteExisting, bool importPersistent) {
    // 0x04 (replace values that count as defaults) never applies to an
    // address info, but the file merge has always passed it.
    uint32_t flags = kAddrMergeAdd;
    flags |= kMergeReplaceDefault;
    if (overwriteExisting) flags |= kAddrMergeOverwrite;
    if (importPersistent) flags |= kAddrMergePersistent;
    return flags;
}

uint32_t CollectAddrDbExport(const CAddrDatabase& db, omDir& tree) {
    tree.Release();
    return db.CollectPersistent(tree);
}

AddrDbFileResult WriteAddrDbFile(const omDir& tree, const std::filesystem::path& path,
                                 int* systemError) {
    switch (omWriteDirToPath(tree, path, &CAddrDatabase::FileFormatId(), systemError)) {
        case kDataOk:
            return AddrDbFileResult::kOk;
        case kDataNoFile:
            return AddrDbFileResult::kOpenForWriteFailed;
        default:
            return AddrDbFileResult::kWriteFailed;
    }
}

AddrDbFileResult ExportAddrDbFile(const CAddrDatabase& db, const std::filesystem::path& path) {
    omDir tree;
    if (CollectAddrDbExport(db, tree) == 0) return AddrDbFileResult::kNothingPersistent;
    return WriteAddrDbFile(tree, path);
}

AddrDbFileResult ImportAddrDbFile(CAddrDatabase& db, const std::filesystem::path& path,
                                  uint32_t flags) {
    omDir tree;
    switch (omReadDirFromPath(path, tree, &CAddrDatabase::FileFormatId())) {
        case kDataOk:
            break;
        case kDataNoFile:
            return AddrDbFileResult::kOpenForReadFailed;
        case kDataWrongFormat:
            return AddrDbFileResult::kWrongType;
        default:
            return AddrDbFileResult::kReadFailed;
    }
    CleanImportedNames(tree);
    db.Merge(tree, flags);
    return AddrDbFileResult::kOk;
}
