#include "decode/protocol_type_color.h"

#include "foundation/values/ber_archive.h"
#include "foundation/values/big_endian.h"

namespace {

constexpr uint32_t kProtTypeColorArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 22};
constexpr int64_t kContentBytes = 8;

}  // namespace

omTypeRecord omDirProtocolTypeColor::typeRecord{"PROT_TYPE_COLOR", kProtTypeColorArcs,
                                                &omDirProtocolTypeColor::CreateInstance};

omValBaseData* omDirProtocolTypeColor::CreateInstance() { return new omDirProtocolTypeColor(); }

bool omDirProtocolTypeColor::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& color = static_cast<const omDirProtocolTypeColor&>(other);
    SetColors(color.text_, color.back_);
    return true;
}

size_t omDirProtocolTypeColor::Encode(omBerArchive& archive) const {
    uint8_t content[kContentBytes];
    omStoreBigEndian32(content, static_cast<uint32_t>(text_));
    omStoreBigEndian32(content + 4, static_cast<uint32_t>(back_));
    return archive.WriteBytes(content) + archive.WriteLength(kContentBytes) +
           archive.WriteTag(kTagProtocolTypeColor);
}

int omDirProtocolTypeColor::Decode(omBerArchive& archive) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return archive.FailWith(kBerUnexpectedTag);
    if (tag != omBerExpandTag(kTagProtocolTypeColor)) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerBadLength);
    return DecodePrimitive(archive);
}

int omDirProtocolTypeColor::DecodePrimitive(omBerArchive& archive) {
    if (archive.CurrentLength() != kContentBytes) return archive.Fail(kBerBadLength);
    uint8_t content[kContentBytes];
    if (!archive.ReadContents(content, sizeof content)) return archive.Fail(kBerShortContents);
    SetColors(static_cast<omColor>(omLoadBigEndian32(content)),
              static_cast<omColor>(omLoadBigEndian32(content + 4)));
    return kBerOk;
}

int omDirProtocolTypeColor::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}
