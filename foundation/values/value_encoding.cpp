// The stored form of the scalar values and strings.
#include <vector>

#include "foundation/values/ber_archive.h"
#include "foundation/values/object_identifier.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/val_string_data.h"

namespace {

// Reads the tag (which must be `expected`, or `alternative` when given) and the
// length, then the contents of the form the tag names.
int DecodeTagged(omValBaseData& value, omBerArchive& archive, uint8_t expected,
                 uint8_t alternative = 0) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return kBerUnexpectedTag;
    const auto expand = [](uint8_t octet) {
        return (uint32_t{octet} & 0xE0u) << 24 | (octet & 0x1Fu);
    };
    uint8_t octet;
    if (tag == expand(expected)) {
        octet = expected;
    } else if (alternative && tag == expand(alternative)) {
        octet = alternative;
    } else {
        return archive.Fail(kBerUnexpectedTag);
    }
    if (!archive.ReadLength()) return kBerBadLength;
    return (octet & 0x20) ? value.DecodeConstructed(archive) : value.DecodePrimitive(archive);
}

// Reads the segments of a constructed string (definite or indefinite) into `out`.
int ReadStringSegments(omBerArchive& archive, std::vector<uint8_t>& out) {
    if (!archive.EnterNesting()) return kBerBadStructure;
    const bool indefinite = archive.CurrentLength() < 0;
    if (!indefinite && !archive.EnterContents()) {
        archive.LeaveNesting();
        return kBerBadLength;
    }
    int rc = kBerOk;
    for (;;) {
        if (indefinite ? archive.Available() == 0 : archive.AtContentsEnd()) {
            if (indefinite) rc = archive.Fail(kBerNoEndOfContents);
            break;
        }
        uint32_t tag;
        if (!archive.ReadTag(tag) || !archive.ReadLength()) {
            rc = archive.ErrorCode();
            break;
        }
        const int64_t length = archive.CurrentLength();
        if (indefinite && tag == 0) {
            if (length != 0) rc = archive.Fail(kBerBadLength);
            break;
        }
        if (tag == 0x20000004u) {
            rc = ReadStringSegments(archive, out);
        } else if (tag != 4u) {
            rc = archive.Fail(kBerUnexpectedTag);
        } else if (length < 0) {
            rc = archive.Fail(kBerBadLength);
        } else if (!archive.ReadContents(out, static_cast<size_t>(length))) {
            rc = archive.Fail(kBerShortContents);
        }
        if (rc != kBerOk) break;
    }
    if (!indefinite) archive.LeaveContents();
    archive.LeaveNesting();
    return rc;
}

}  // namespace

// --------------------------------------------------------------- "0"

size_t omValNullData::Encode(omBerArchive& archive) const {
    return archive.WriteLength(0) + archive.WriteTag(kTagNull);
}

int omValNullData::Decode(omBerArchive& archive) { return DecodeTagged(*this, archive, kTagNull); }

int omValNullData::DecodePrimitive(omBerArchive& archive) {
    return archive.CurrentLength() == 0 ? kBerOk : archive.Fail(kBerBadLength);
}

// --------------------------------------------------------------- "BOOL"

size_t omValBoolData::Encode(omBerArchive& archive) const {
    const uint8_t octet = GetValue() ? 0xFF : 0x00;
    return archive.WriteBytes({&octet, 1}) + archive.WriteLength(1) + archive.WriteTag(kTagBoolean);
}

int omValBoolData::Decode(omBerArchive& archive) {
    return DecodeTagged(*this, archive, kTagBoolean);
}

int omValBoolData::DecodePrimitive(omBerArchive& archive) {
    if (archive.CurrentLength() != 1) return archive.Fail(kBerBadLength);
    uint8_t octet;
    if (!archive.ReadContents(&octet, 1)) return archive.Fail(kBerShortContents);
    SetValue(octet != 0);
    return kBerOk;
}

// --------------------------------------------------------------- "INT"

size_t omValIntData::Encode(omBerArchive& archive) const {
    return archive.WriteInteger(GetValue());
}

int omValIntData::Decode(omBerArchive& archive) {
    return DecodeTagged(*this, archive, kTagInteger);
}

int omValIntData::DecodePrimitive(omBerArchive& archive) {
    const int64_t length = archive.CurrentLength();
    // An empty INTEGER has no code of its own: the caller reports the structure.
    if (length <= 0) return archive.Fail(kBerBadStructure);
    if (length > 4) return archive.Fail(kBerIntegerTooLong);
    uint8_t octets[4];
    if (!archive.ReadContents(octets, static_cast<size_t>(length))) {
        return archive.Fail(kBerShortContents);
    }
    uint32_t value = 0;
    for (int64_t i = 0; i < length; ++i) value = (value << 8) | octets[i];
    const int unused = static_cast<int>(32 - 8 * length);
    SetValue(static_cast<int32_t>(value << unused) >> unused);
    return kBerOk;
}

// --------------------------------------------------------------- "STR"

size_t omValStringData::EncodeWithTag(omBerArchive& archive, uint8_t tag) const {
    return archive.WriteBytes(buffer_.Bytes()) + archive.WriteLength(buffer_.Length()) +
           archive.WriteTag(tag);
}

size_t omValStringData::Encode(omBerArchive& archive) const {
    return EncodeWithTag(archive, kTagOctetString);
}

int omValStringData::Decode(omBerArchive& archive) {
    return DecodeTagged(*this, archive, kTagOctetString, kTagConstructedString);
}

int omValStringData::DecodePrimitive(omBerArchive& archive) {
    const int64_t length = archive.CurrentLength();
    if (length < 0) return archive.Fail(kBerBadLength);
    const int64_t available = archive.Available();
    if (available >= 0 && length > available) return archive.Fail(kBerShortContents);
    if (length == 0) {
        buffer_.Assign(std::span<const uint8_t>());
        return kBerOk;
    }
    if (available < 0) {
        // The end of the data is not known: read before allocating.
        std::vector<uint8_t> bytes;
        if (!archive.ReadContents(bytes, static_cast<size_t>(length))) {
            return archive.Fail(kBerShortContents);
        }
        return buffer_.Assign(bytes) ? kBerOk : archive.Fail(kBerEntryFailed);
    }
    uint8_t* area = buffer_.Allocate(static_cast<size_t>(length));
    if (!area) return archive.Fail(kBerEntryFailed);
    if (!archive.ReadContents(area, static_cast<size_t>(length))) {
        buffer_.Assign(std::span<const uint8_t>());
        return archive.Fail(kBerShortContents);
    }
    buffer_.SetLength(length);
    return kBerOk;
}

int omValStringData::DecodeConstructed(omBerArchive& archive) {
    std::vector<uint8_t> bytes;
    if (const int rc = ReadStringSegments(archive, bytes); rc != kBerOk) return rc;
    return buffer_.Assign(bytes) ? kBerOk : archive.Fail(kBerEntryFailed);
}

// --------------------------------------------------------------- "OID"

size_t omObjectIdentifier::Encode(omBerArchive& archive) const {
    return EncodeWithTag(archive, kTagObjectId);
}

int omObjectIdentifier::Decode(omBerArchive& archive) {
    return DecodeTagged(*this, archive, kTagObjectId);
}

int omObjectIdentifier::DecodeConstructed(omBerArchive& archive) {
    return archive.Fail(kBerUnexpectedTag);
}
