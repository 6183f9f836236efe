/*
 * Implements the PLIST_COL stored value. Its type record registers it so the registry can create
 * instances; it is copied through Assign and Clone. It is written and read as one primitive
 * element whose twelve content bytes hold id, flags and width.
 */
#include "packetlist/packet_list_column_entry.h"

#include "foundation/values/ber_archive.h"
#include "foundation/values/type_registry.h"
#include "packetlist/packet_list_columns.h"

namespace {

constexpr uint32_t kPListColumnArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 34};
constexpr int64_t kContentBytes = 12;

// Most significant byte first: 0x01020304 is stored as 01 02 03 04.
void PutBE32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

uint32_t GetBE32(const uint8_t* in) {
    return uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | uint32_t{in[3]};
}

}  // namespace

omTypeRecord omDirPListColumnEntry::typeRecord{"PLIST_COL", kPListColumnArcs,
                                               &omDirPListColumnEntry::CreateInstance};

omValBaseData* omDirPListColumnEntry::CreateInstance() { return new omDirPListColumnEntry(); }

// Copies flags and default width from the column table, so the entry keeps the values the table
// had when it was made.
omDirPListColumnEntry* omDirPListColumnEntry::ForColumn(uint32_t id) {
    const PacketListColumnInfo* column = FindPacketListColumn(id);
    if (!column) return nullptr;
    return new omDirPListColumnEntry(column->id, column->flags, column->defaultWidth);
}

bool omDirPListColumnEntry::Assign(const omValBaseData& other) {
    // A value of another type is refused and leaves this entry unchanged.
    if (!other.IsOfType(&CreateInstance)) return false;
    const auto& entry = static_cast<const omDirPListColumnEntry&>(other);
    id_ = entry.id_;
    flags_ = entry.flags_;
    width_ = entry.width_;
    return true;
}

size_t omDirPListColumnEntry::Encode(omBerArchive& archive) const {
    uint8_t content[kContentBytes];
    PutBE32(content, id_);
    PutBE32(content + 4, flags_);
    PutBE32(content + 8, width_);
    // Writes contents, then length, then tag, the reverse of the order Decode reads them in. The
    // result is the sum of the byte counts each write reports.
    return archive.WriteBytes(content) + archive.WriteLength(kContentBytes) +
           archive.WriteTag(kTagPListColumnEntry);
}

int omDirPListColumnEntry::Decode(omBerArchive& archive) {
    uint32_t tag;
    // A failed tag read and a tag other than this entry's primitive one both end with the
    // unexpected-tag error.
    if (!archive.ReadTag(tag)) return archive.FailWith(kBerUnexpectedTag);
    if (tag != omBerExpandTag(kTagPListColumnEntry)) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerBadLength);
    return DecodePrimitive(archive);
}

int omDirPListColumnEntry::DecodePrimitive(omBerArchive& archive) {
    // The length is checked before reading, so a wrong length consumes no contents.
    if (archive.CurrentLength() != kContentBytes) return archive.Fail(kBerBadStructure);
    uint8_t content[kContentBytes];
    if (!archive.ReadContents(content, sizeof content)) return archive.Fail(kBerShortContents);
    id_ = GetBE32(content);
    flags_ = GetBE32(content + 4);
    width_ = GetBE32(content + 8);
    return kBerOk;
}

// A constructed form is never accepted for this type.
int omDirPListColumnEntry::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}

// Makes PLIST_COL known to the registry, so stored entries can be created when decoded.
void omRegisterPacketListTypes(omTypeRegistry& registry) {
    registry.Add(omDirPListColumnEntry::typeRecord);
}
