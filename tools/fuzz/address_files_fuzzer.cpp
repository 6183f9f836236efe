// Reads arbitrary bytes as the two kinds of address files a user imports:
// an address database file and an address text file. A database file that
// imports must export again, and that export must import into an empty
// database whose own export is the same file. Every line the text reader
// hands on has both fields, its address within the field limit and its name
// in UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "addressdb/addr_database.h"
#include "addressdb/addr_database_file.h"
#include "addressdb/address_import.h"
#include "addressdb/address_types.h"
#include "foundation/values/library_types.h"
#include "foundation/values/size_class_table.h"
#include "foundation/values/type_registry.h"
#include "foundation/values/utf8.h"
#include "tools/fuzz/fuzz_input_file.h"

namespace {

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
    const std::filesystem::path second = folder / "second.omadb";
    if (!Export(again, second) || Contents(first) != Contents(second)) std::abort();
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
