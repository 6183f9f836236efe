#include "decode/builtin_libraries.h"

#include <vector>

// Built with the libraries (vexa_decoders), not with the decode kit: the rows
// name records that the libraries define.
std::span<const omDecodeLibEntry> BuiltinDecodeLibraries() {
    // One row per library: {&k<Name>LibInfo, &k<Name>LibFuncs}.
    static const std::vector<omDecodeLibEntry> rows = {};
    return rows;
}
