// Loads arbitrary bytes as the registry store's file, walks every key, then
// makes a change so that the store writes its file. What it wrote must load
// cleanly and write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry_store.h"
#include "tools/fuzz/fuzz_input_file.h"

namespace {

using platform::RegistryStore;
using platform::RegKey;
using platform::RegResult;

// Opens every subkey below `key` and asks each for a value of its own name.
void Walk(RegistryStore& store, const RegKey& key, int depth) {
    std::string name;
    for (uint32_t i = 0; store.EnumKey(key, i, name) == RegResult::Ok; ++i) {
        RegKey child;
        if (store.OpenKey(key, name, platform::kRegRead, child) != RegResult::Ok) {
            // A name read from the file with a "\" in it would not open: the
            // loader must have refused it.
            std::abort();
        }
        platform::RegValue value;
        (void)store.QueryValue(child, name, value);
        if (depth < 64) Walk(store, child, depth + 1);
    }
}

// Loads the file, changes one value (which writes the file) and returns what
// was written.
std::string LoadAndWrite(const std::filesystem::path& file, bool mustLoadCleanly) {
    {
        RegistryStore store(file);
        if (mustLoadCleanly && !store.LoadError().empty()) std::abort();
        Walk(store, store.Root(platform::kRegRead), 0);
        if (store.SetDword(store.Root(), "fuzz", 1) != RegResult::Ok) std::abort();
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputFolder& folder = fuzz::InputFolder::Shared();
    folder.Clear();
    const std::filesystem::path file = folder.Write("registry", {data, size});
    const std::string first = LoadAndWrite(file, false);
    if (LoadAndWrite(file, true) != first) std::abort();
    return 0;
}
