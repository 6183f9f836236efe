#include "decode/protocol_type_color.h"

#include "foundation/values/ber_archive.h"

namespace {

constexpr uint32_t kProtTypeColorArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 22};
constexpr int64_t kContentBytes = 8;

void PutBE32(uint8_t* out, omColor value) {
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

omColor GetBE32(const uint8_t* in) {
    return static_cast<omColor>(uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 |
                                uint32_t{in[2]} << 8 | uint32_t{in[3]});
}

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
    PutBE32(content, text_);
    PutBE32(content + 4, back_);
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
    SetColors(GetBE32(content), GetBE32(content + 4));
    return kBerOk;
}

int omDirProtocolTypeColor::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}
