// Reads arbitrary bytes as a whole-set settings file, with every persistent
// type of the program registered. A file that reads must write again, and what is written must
// read back into a tree that writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/ui/settings_file.h"
#include "foundation/values/data_connection.h"
#include "foundation/values/size_class_table.h"
#include "foundation/values/type_registry.h"
#include "shell/persistent_types.h"
#include "tools/fuzz/fuzz_input_file.h"

namespace {

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the tree to the file and returns what was written.
std::string WriteBack(const std::filesystem::path& file, const omDir& tree) {
    if (WriteSettingsFile(file, tree, SettingsSetIdentifier()) != kDataOk) std::abort();
    return Contents(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omAddStartupSizeClasses(omSizeClassTable::Shared());
    omTypeRegistry& types = omTypeRegistry::Shared();
    RegisterPersistentTypes(types);
    return types.Build() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder& folder = fuzz::InputFolder::Shared();
    folder.Clear();
    const std::filesystem::path input = folder.Write("input.kpset", {data, size});
    omDir tree;
    if (ReadSettingsFile(input, tree, SettingsSetIdentifier()) != kDataOk) return 0;
    const std::filesystem::path copy = folder.Path() / "copy.kpset";
    const std::string first = WriteBack(copy, tree);
    omDir again;
    if (ReadSettingsFile(copy, again, SettingsSetIdentifier()) != kDataOk) std::abort();
    if (WriteBack(copy, again) != first) std::abort();
    return 0;
}
