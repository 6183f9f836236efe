#include "addressdb/addr_database_file.h"

#include "addressdb/addr_database.h"
#include "addressdb/addr_merge_params.h"
#include "foundation/values/data_connection_files.h"

uint32_t AddrDbFileMessageId(AddrDbFileResult result) {
    switch (result) {
        case AddrDbFileResult::kOk: return 0;
        case AddrDbFileResult::kNothingPersistent: return 3006;
        case AddrDbFileResult::kOpenForWriteFailed: return 172;
        case AddrDbFileResult::kWriteFailed: return 173;
        case AddrDbFileResult::kOpenForReadFailed: return 174;
        case AddrDbFileResult::kWrongType: return 23002;
        case AddrDbFileResult::kReadFailed: return 176;
    }
    return 0;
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

AddrDbFileResult WriteAddrDbFile(const omDir& tree, const std::filesystem::path& path) {
    switch (omWriteDirToPath(tree, path, &CAddrDatabase::FileFormatId())) {
        case kDataOk: return AddrDbFileResult::kOk;
        case kDataNoFile: return AddrDbFileResult::kOpenForWriteFailed;
        default: return AddrDbFileResult::kWriteFailed;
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
        case kDataOk: break;
        case kDataNoFile: return AddrDbFileResult::kOpenForReadFailed;
        case kDataWrongFormat: return AddrDbFileResult::kWrongType;
        default: return AddrDbFileResult::kReadFailed;
    }
    db.Merge(tree, flags);
    return AddrDbFileResult::kOk;
}
