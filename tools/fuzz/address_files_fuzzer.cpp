// Reads arbitrary bytes as the two kinds of address files a user imports:
// an address database file and an address text file. A database file that
// imports must export again, and that export must import into an empty
// database that holds the same persistent addresses with the same names,
// flags, colours and groups. (The files themselves may list the addresses of
// one hash bucket in another order: a bucket's chain is read back reversed.)
// Every line the text reader hands on has both fields, its address within the
// field limit and its name in UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "addressdb/addr_database.h"
#include "addressdb/addr_database_file.h"
#include "addressdb/addr_group_info.h"
#include "addressdb/address_import.h"
#include "addressdb/address_info.h"
#include "addressdb/address_keys.h"
#include "addressdb/address_types.h"
#include "foundation/values/dir_container.h"
#include "foundation/values/dir_named_data.h"
#include "foundation/values/library_types.h"
#include "foundation/values/size_class_table.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/utf8.h"
#include "tools/fuzz/fuzz_input_file.h"

namespace {

std::string_view GroupName(const CAddrInfo& info) {
    const CAddrGroupInfo* group = info.Group();
    const omValStringData* name = group ? group->GetNameValue() : nullptr;
    return name ? name->View() : std::string_view();
}

bool SameInfo(const CAddrInfo& a, const CAddrInfo& b) {
    const CAddrInfo::Names x = a.GetNames();
    const CAddrInfo::Names y = b.GetNames();
    return x.raw == y.raw && x.system == y.system && x.user == y.user && x.flags == y.flags &&
           a.GetColor() == b.GetColor() && (a.Group() == nullptr) == (b.Group() == nullptr) &&
           GroupName(a) == GroupName(b);
}

// Every persistent address of `from`, or only their count when `to` is null,
// after checking that `to` holds each with the same info.
bool PersistentIn(const CAddrDatabase& from, const CAddrDatabase* to, size_t& count) {
    count = 0;
    for (size_t i = 0; i < kAddrFamilyCount; ++i) {
        const omDirBaseContainer* family = from.GetDir(static_cast<AddrFamily>(i)).Get();
        omIteratorPtr<omDirIterator> it(family ? family->NewIterator() : nullptr);
        while (const omDirNamedData* entry = it ? it->Next() : nullptr) {
            const CAddrInfo* info = from.Find(*static_cast<const omDirBaseAddrName*>(entry->Key()));
            if (!info || !(info->Flags() & kAddrPersistent)) continue;
            ++count;
            if (!to) continue;
            const CAddrInfo* other = to->Find(*static_cast<const omDirBaseAddrName*>(entry->Key()));
            if (!other || !SameInfo(*info, *other)) return false;
        }
    }
    return true;
}

bool SameAddresses(const CAddrDatabase& a, const CAddrDatabase& b) {
    size_t inA = 0;
    size_t inB = 0;
    return PersistentIn(a, &b, inA) && PersistentIn(b, nullptr, inB) && inA == inB;
}

// Exports the database to the file; false when nothing is persistent.
bool Export(const CAddrDatabase& db, const std::filesystem::path& file) {
    const AddrDbFileResult result = ExportAddrDbFile(db, file);
    if (result == AddrDbFileResult::kNothingPersistent) return false;
    if (result != AddrDbFileResult::kOk) std::abort();
    return true;
}

void CheckDatabaseFile(const std::filesystem::path& input, const std::filesystem::path& folder) {
    CAddrDatabase db;
    if (!db.Init()) std::abort();
    if (ImportAddrDbFile(db, input, AddrDbImportFlags(true, true)) != AddrDbFileResult::kOk) return;
    const std::filesystem::path first = folder / "first.omadb";
    if (!Export(db, first)) return;
    CAddrDatabase again;
    if (!again.Init()) std::abort();
    if (ImportAddrDbFile(again, first, AddrDbImportFlags(true, true)) != AddrDbFileResult::kOk) {
        std::abort();
    }
    if (!SameAddresses(db, again)) std::abort();
    if (!Export(again, folder / "second.omadb")) std::abort();
}

void CheckTextFile(const std::filesystem::path& input) {
    ReadAddressImportFile(input, [](const AddressImportLine& line) {
        if (line.address.empty() || line.name.empty()) std::abort();
        if (line.address.size() > kImportFieldMaxLength) std::abort();
        if (!IsUtf8(line.name)) std::abort();
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omAddStartupSizeClasses(omSizeClassTable::Shared());
    omTypeRegistry& types = omTypeRegistry::Shared();
    omRegisterLibraryTypes(types);
    omRegisterAddressTypes(types);
    return types.Build() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder& folder = fuzz::InputFolder::Shared();
    folder.Clear();
    CheckDatabaseFile(folder.Write("input.omadb", {data, size}), folder.Path());
    CheckTextFile(folder.Write("input.csv", {data, size}));
    return 0;
}
