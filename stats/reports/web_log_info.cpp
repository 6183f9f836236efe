#include "stats/reports/web_log_info.h"

#include <vector>

#include "foundation/values/ber_archive.h"

namespace {

constexpr uint32_t kWebLogInfoArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 38};

}  // namespace

omTypeRecord omWebLogInfo::typeRecord{"WLOG_INFO", kWebLogInfoArcs, &omWebLogInfo::CreateInstance};

omValBaseData* omWebLogInfo::CreateInstance() { return new omWebLogInfo(); }

size_t omWebLogInfo::Encode(omBerArchive& archive) const {
    return archive.WriteLength(0) + archive.WriteTag(kTagWebLogInfo);
}

int omWebLogInfo::Decode(omBerArchive& archive) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return archive.FailWith(kBerUnexpectedTag);
    if (tag != omBerExpandTag(kTagWebLogInfo)) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerBadLength);
    return DecodePrimitive(archive);
}

int omWebLogInfo::DecodePrimitive(omBerArchive& archive) {
    const int64_t length = archive.CurrentLength();
    if (length < 0) return archive.Fail(kBerBadLength);
    std::vector<uint8_t> skipped;
    if (!archive.ReadContents(skipped, static_cast<size_t>(length))) {
        return archive.Fail(kBerShortContents);
    }
    return kBerOk;
}

int omWebLogInfo::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}
