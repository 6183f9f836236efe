#include "decode/field_readers.h"

#include <gtest/gtest.h>

namespace {

const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x7F};

BoundedReader At(size_t offset, size_t length) {
    return {kBytes + offset, kBytes + offset + length};
}

TEST(FieldReaders, ThirtyTwoBitWidths) {
    struct Case {
        size_t offset;
        unsigned width;
        uint32_t ube, ule;
        int32_t sbe, sle;
    } cases[] = {
        {0, 1, 0x01, 0x01, 1, 1},
        {3, 1, 0xFF, 0xFF, -1, -1},
        {2, 2, 0x03FF, 0xFF03, 0x03FF, -253},
        {0, 3, 0x010203, 0x030201, 0x010203, 0x030201},
        {3, 3, 0xFF8000, 0x0080FF, -32768, 0x0080FF},
        {3, 4, 0xFF800000, 0x000080FF, static_cast<int32_t>(0xFF800000), 0x80FF},
    };
    for (const Case& c : cases) {
        const BoundedReader r = At(c.offset, c.width);
        EXPECT_EQ(ReadUnsignedBE(r, c.width), c.ube) << c.offset << "/" << c.width;
        EXPECT_EQ(ReadUnsignedLE(r, c.width), c.ule) << c.offset << "/" << c.width;
        EXPECT_EQ(ReadSignedBE(r, c.width), c.sbe) << c.offset << "/" << c.width;
        EXPECT_EQ(ReadSignedLE(r, c.width), c.sle) << c.offset << "/" << c.width;
    }
}

TEST(FieldReaders, SixtyFourBitWidths) {
    const BoundedReader r = At(1, 8);  // 02 03 FF 80 00 00 00 7F
    EXPECT_EQ(ReadUnsigned64BE(r, 8), 0x0203FF800000007Full);
    EXPECT_EQ(ReadUnsigned64LE(r, 8), 0x7F00000080FF0302ull);
    EXPECT_EQ(ReadSigned64BE(At(3, 5), 5), -0x80000000ll);  // FF 80 00 00 00
    EXPECT_EQ(ReadSigned64LE(At(3, 5), 5), 0x80FF);
    EXPECT_EQ(ReadSigned64BE(At(3, 6), 6), static_cast<int64_t>(0xFFFFFF800000007Full));
    EXPECT_EQ(ReadUnsigned64BE(At(0, 3), 3), 0x010203u);
}

TEST(FieldReaders, UnsupportedWidthsAndShortBytesYieldZero) {
    const BoundedReader all(kBytes, kBytes + sizeof kBytes);
    for (unsigned width : {0u, 5u, 8u}) {
        EXPECT_EQ(ReadUnsignedBE(all, width), 0u) << width;
        EXPECT_EQ(ReadSignedBE(all, width), 0) << width;
        EXPECT_EQ(ReadUnsignedLE(all, width), 0u) << width;
        EXPECT_EQ(ReadSignedLE(all, width), 0) << width;
    }
    EXPECT_EQ(ReadUnsigned64BE(all, 9), 0u);
    EXPECT_EQ(ReadSigned64LE(all, 0), 0);
    // Three bytes left: a 4-byte read finds nothing, also signed.
    EXPECT_EQ(ReadUnsignedBE(At(3, 3), 4), 0u);
    EXPECT_EQ(ReadSignedBE(At(3, 3), 4), 0);
    EXPECT_EQ(ReadSigned64BE(At(3, 3), 4), 0);
}

}  // namespace
