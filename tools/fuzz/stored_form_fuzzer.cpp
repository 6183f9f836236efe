// Reads arbitrary bytes as a stored tree. Whatever reads must write again, and
// the bytes written must read back into a tree that writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/library_types.h"
#include "foundation/values/size_class_table.h"
#include "foundation/values/type_registry.h"

namespace {

bool Read(std::span<const uint8_t> bytes, omDir& out) {
    omBlockStream stream;
    if (!stream.BeginReadingBytes(bytes)) return false;
    omBerArchive archive(stream);
    return archive.ReadHeader() && archive.ReadRoot(out);
}

std::vector<uint8_t> Write(const omDir& root) {
    omBlockStream stream;
    if (!stream.BeginWrite()) std::abort();
    omBerArchive archive(stream);
    if (!archive.WriteRoot(root.Get()) || !archive.WriteHeader()) std::abort();
    return stream.ToBytes();
}

// A string value's reader alone also takes the constructed forms.
void ReadString(std::span<const uint8_t> bytes) {
    omBlockStream stream;
    if (!stream.BeginReadingBytes(bytes)) return;
    omBerArchive archive(stream);
    omValStringData text;
    text.Decode(archive);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    omAddStartupSizeClasses(omSizeClassTable::Shared());
    omRegisterLibraryTypes(omTypeRegistry::Shared());
    return omTypeRegistry::Shared().Build() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    ReadString(input);
    omDir tree;
    if (!Read(input, tree)) return 0;
    const std::vector<uint8_t> first = Write(tree);
    omDir again;
    if (!Read(first, again) || Write(again) != first) std::abort();
    return 0;
}
