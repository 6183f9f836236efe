#include "decode/bounded_reader.h"

#include <gtest/gtest.h>

namespace {

const uint8_t kBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01};

TEST(BoundedReader, ReadsInBothByteOrders) {
    BoundedReader r(kBytes, kBytes + sizeof kBytes);
    uint16_t v16;
    uint32_t v32;
    uint8_t v8;
    ASSERT_TRUE(r.ReadU16(v16));
    EXPECT_EQ(v16, 0x1234);
    ASSERT_TRUE(r.ReadU16LE(v16));
    EXPECT_EQ(v16, 0x7856);
    ASSERT_TRUE(r.ReadU32(v32));
    EXPECT_EQ(v32, 0x9ABCDEF0u);
    ASSERT_TRUE(r.ReadU8(v8));
    EXPECT_EQ(v8, 0x01);
    EXPECT_TRUE(r.AtEnd());

    BoundedReader s(kBytes, kBytes + sizeof kBytes);
    uint32_t v24;
    ASSERT_TRUE(s.ReadU24(v24));
    EXPECT_EQ(v24, 0x123456u);
    ASSERT_TRUE(s.ReadU32LE(v32));
    EXPECT_EQ(v32, 0xDEBC9A78u);
    uint64_t v64;
    BoundedReader t(kBytes, kBytes + 8);
    ASSERT_TRUE(t.ReadU64(v64));
    EXPECT_EQ(v64, 0x123456789ABCDEF0ull);
}

TEST(BoundedReader, ShortReadsFailWithoutMoving) {
    BoundedReader r(kBytes, kBytes + 3);
    uint32_t v32 = 77;
    EXPECT_FALSE(r.ReadU32(v32));
    EXPECT_EQ(v32, 0u);
    EXPECT_EQ(r.Left(), 3u);
    EXPECT_FALSE(r.Skip(4));
    EXPECT_TRUE(r.Skip(3));
    uint8_t v8;
    EXPECT_FALSE(r.ReadU8(v8));
    std::span<const uint8_t> out;
    EXPECT_FALSE(r.ReadBytes(1, out));
    EXPECT_TRUE(out.empty());
}

TEST(BoundedReader, PeekChecksOffsetAndWidthWithoutOverflow) {
    BoundedReader r(kBytes, kBytes + 4);
    uint16_t v;
    EXPECT_TRUE(r.PeekU16(2, v));
    EXPECT_EQ(v, 0x5678);
    EXPECT_FALSE(r.PeekU16(3, v));
    EXPECT_FALSE(r.PeekU16(SIZE_MAX, v));  // no wrap-around of offset + width
    EXPECT_EQ(r.Left(), 4u);
}

TEST(BoundedReader, LyingLengthsGiveShorterSubReaders) {
    BoundedReader r(kBytes, kBytes + sizeof kBytes);
    EXPECT_TRUE(r.Skip(2));
    BoundedReader sub = r.Sub(1000);  // a length field claiming far too much
    EXPECT_EQ(sub.Left(), 7u);
    BoundedReader taken = r.Take(3);
    EXPECT_EQ(taken.Left(), 3u);
    EXPECT_EQ(r.Left(), 4u);
    r.Take(100);
    EXPECT_TRUE(r.AtEnd());
}

TEST(BoundedReader, InvertedRangeIsEmpty) {
    BoundedReader r(kBytes + 5, kBytes + 2);
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_TRUE(r.AtEnd());
}

}  // namespace
