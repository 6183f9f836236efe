#include "decode/telnet_unescape.h"

namespace {
constexpr uint8_t kIac = 255;
}

size_t TelnetUnescape(const BoundedReader& from, std::span<uint8_t> out, size_t logicalLength) {
    if (out.size() < logicalLength) return 0;
    const std::span<const uint8_t> bytes = from.Rest();
    size_t consumed = 0;
    for (size_t i = 0; i < logicalLength; ++i) {
        if (consumed >= bytes.size()) return 0;
        const uint8_t b = bytes[consumed++];
        if (b == kIac && consumed < bytes.size()) ++consumed;
        out[i] = b;
    }
    return consumed;
}
