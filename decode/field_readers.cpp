#include "decode/field_readers.h"

namespace {

uint64_t ReadRaw(const BoundedReader& at, unsigned width, unsigned maxWidth, bool bigEndian) {
    uint64_t v = 0;
    if (width > maxWidth || !at.PeekUnsigned(0, width, bigEndian, v)) return 0;
    return v;
}

// Widens a value of `width` bytes by copying its top bit upwards.
int64_t SignExtend(uint64_t v, unsigned width) {
    if (width == 0 || width >= 8) return static_cast<int64_t>(v);
    const unsigned unused = 64 - 8 * width;
    return static_cast<int64_t>(v << unused) >> unused;
}

}  // namespace

uint32_t ReadUnsignedBE(const BoundedReader& at, unsigned width) {
    return static_cast<uint32_t>(ReadRaw(at, width, 4, true));
}

int32_t ReadSignedBE(const BoundedReader& at, unsigned width) {
    return static_cast<int32_t>(SignExtend(ReadRaw(at, width, 4, true), width));
}

uint32_t ReadUnsignedLE(const BoundedReader& at, unsigned width) {
    return static_cast<uint32_t>(ReadRaw(at, width, 4, false));
}

int32_t ReadSignedLE(const BoundedReader& at, unsigned width) {
    return static_cast<int32_t>(SignExtend(ReadRaw(at, width, 4, false), width));
}

uint64_t ReadUnsigned64BE(const BoundedReader& at, unsigned width) {
    return ReadRaw(at, width, 8, true);
}

uint64_t ReadUnsigned64LE(const BoundedReader& at, unsigned width) {
    return ReadRaw(at, width, 8, false);
}

int64_t ReadSigned64BE(const BoundedReader& at, unsigned width) {
    return SignExtend(ReadRaw(at, width, 8, true), width);
}

int64_t ReadSigned64LE(const BoundedReader& at, unsigned width) {
    return SignExtend(ReadRaw(at, width, 8, false), width);
}
