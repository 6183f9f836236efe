// The stored form of the address keys.
#include <vector>

#include "addressdb/address_keys.h"
#include "foundation/values/ber_archive.h"

size_t omDirBaseAddrName::EncodeContent(omBerArchive& archive, uint8_t tag,
                                        std::span<const uint8_t> content) {
    return archive.WriteBytes(content) + archive.WriteLength(content.size()) +
           archive.WriteTag(tag);
}

int omDirBaseAddrName::DecodeHeader(omBerArchive& archive, uint8_t tag) {
    uint32_t read;
    if (!archive.ReadTag(read)) return archive.FailWith(kBerEntryFailed);
    if (read != omBerExpandTag(tag)) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerEntryFailed);
    return kBerOk;
}

int omDirBaseAddrName::DecodeContent(omBerArchive& archive, std::span<uint8_t> out,
                                     size_t minLength, size_t& length) {
    const int64_t stored = archive.CurrentLength();
    if (stored < static_cast<int64_t>(minLength) || stored > static_cast<int64_t>(out.size())) {
        return archive.Fail(kBerBadStructure);
    }
    length = static_cast<size_t>(stored);
    if (!archive.ReadContents(out.data(), length)) return archive.FailWith(kBerEntryFailed);
    return kBerOk;
}

// OSI system id: any length from 1 to 8; the bytes beyond it are cleared.

size_t omDirOsiSysIdName::Encode(omBerArchive& archive) const {
    return EncodeContent(archive, kTagAddrKey, Bytes());
}

int omDirOsiSysIdName::Decode(omBerArchive& archive) {
    const int rc = DecodeHeader(archive, kTagAddrKey);
    return rc != kBerOk ? rc : DecodePrimitive(archive);
}

int omDirOsiSysIdName::DecodePrimitive(omBerArchive& archive) {
    std::array<uint8_t, kMaxLength> bytes{};
    size_t length = 0;
    const int rc = DecodeContent(archive, bytes, 1, length);
    if (rc == kBerOk) SetBytes(std::span(bytes).first(length));
    return rc;
}

// VLAN id: two bytes, big-endian.

size_t omDirVLanIdName::Encode(omBerArchive& archive) const {
    const uint8_t bytes[2] = {static_cast<uint8_t>(id_ >> 8), static_cast<uint8_t>(id_)};
    return EncodeContent(archive, kTagAddrKey, bytes);
}

int omDirVLanIdName::Decode(omBerArchive& archive) {
    const int rc = DecodeHeader(archive, kTagAddrKey);
    return rc != kBerOk ? rc : DecodePrimitive(archive);
}

int omDirVLanIdName::DecodePrimitive(omBerArchive& archive) {
    uint8_t bytes[2];
    size_t length = 0;
    const int rc = DecodeContent(archive, bytes, 2, length);
    if (rc == kBerOk) id_ = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return rc;
}

// Address group: the name's bytes under their own identifier.

size_t omDirAddrGroupName::Encode(omBerArchive& archive) const {
    return EncodeContent(archive, kTagAddrGroupName, name_.Buffer().Bytes());
}

int omDirAddrGroupName::Decode(omBerArchive& archive) {
    const int rc = DecodeHeader(archive, kTagAddrGroupName);
    return rc != kBerOk ? rc : DecodePrimitive(archive);
}

int omDirAddrGroupName::DecodePrimitive(omBerArchive& archive) {
    const int64_t length = archive.CurrentLength();
    if (length < 0) return archive.Fail(kBerBadStructure);
    std::vector<uint8_t> bytes;
    if (!archive.ReadContents(bytes, static_cast<size_t>(length))) {
        return archive.FailWith(kBerEntryFailed);
    }
    if (!name_.SetBytes(bytes)) return archive.Fail(kBerEntryFailed);
    return kBerOk;
}
