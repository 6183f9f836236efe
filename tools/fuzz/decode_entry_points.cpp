/*
 * Builds the table of decode entry points from the built-in libraries and maps input bytes onto
 * it. PickEntryPoint reads a big-endian selector whose width SelectorBytes gives, and SelectorOf
 * writes those same bytes for an index. Seeds and the fuzz target therefore pick the same entry
 * only while both build the table the same way.
 */
#include "tools/fuzz/decode_entry_points.h"

#include "decode/dump_format.h"
#include "decode/libraries/builtin_libraries.h"

namespace fuzz {

std::vector<DecodeEntryPoint> BuiltinDecodeEntryPoints() {
    // Each protocol with a dump function gets three entries, one per level, after its info entry
    // when it has one.
    static constexpr int kLevels[] = {kDumpLevelMinimum, kDumpLevelCommon, kDumpLevelAll};
    std::vector<DecodeEntryPoint> entries;
    for (const omDecodeLibEntry& library : BuiltinDecodeLibraries()) {
        for (uint32_t i = 0; i < library.funcs->protocolCount; ++i) {
            const omDecodeProtocolEntry& p = library.funcs->protocols[i];
            if (p.info) entries.push_back({p.name, p.info, nullptr, 0});
            if (!p.dump) continue;
            for (int level : kLevels) entries.push_back({p.name, nullptr, p.dump, level});
        }
    }
    return entries;
}

// 256 entries still fit one byte, since their indices run from 0 to 255.
size_t SelectorBytes(size_t entryCount) { return entryCount > 256 ? 2 : 1; }

const DecodeEntryPoint* PickEntryPoint(std::span<const DecodeEntryPoint> entries,
                                       std::span<const uint8_t> input,
                                       std::span<const uint8_t>& frame) {
    const size_t width = SelectorBytes(entries.size());
    if (entries.empty() || input.size() < width) return nullptr;
    size_t selector = 0;
    // The bytes are read big-endian, and the modulo lets any selector pick an entry: with 300
    // entries, bytes 0x01 0x2C give 300, which picks entry 0.
    for (size_t i = 0; i < width; ++i) selector = selector << 8 | input[i];
    frame = input.subspan(width);
    return &entries[selector % entries.size()];
}

// This is the inverse of PickEntryPoint for an index below entryCount: with 300 entries, index 299
// gives bytes 0x01 0x2B.
std::vector<uint8_t> SelectorOf(size_t index, size_t entryCount) {
    if (SelectorBytes(entryCount) == 1) return {static_cast<uint8_t>(index)};
    return {static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
}

}  // namespace fuzz
