#include "decode/packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> MakeRecord(uint32_t frameBytes, uint32_t lost = 0) {
    std::vector<uint8_t> record(kPacketRecordHeaderBytes + frameBytes, 0);
    WriteRecordHeader(record.data(), {0x0102030405060708ull, lost, 0xDEADBEEF});
    for (uint32_t i = 0; i < frameBytes; ++i) record[16 + i] = static_cast<uint8_t>(i);
    return record;
}

struct PacketDeleter {
    void operator()(CLanPacket* p) const { delete p; }
};
using PacketPtr = std::unique_ptr<CLanPacket, PacketDeleter>;

TEST(PacketRecordHeader, IsSixteenLittleEndianBytes) {
    uint8_t bytes[16];
    WriteRecordHeader(bytes, {0x1122334455667788ull, 0x01020304u, 0xA0B0C0D0u});
    const uint8_t expected[16] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                                  0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 16));
    EXPECT_EQ(ReadRecordHeader(bytes).lostCount, 0x01020304u);
}

TEST(Packet, AttachSetsEveryPointerFromTheRecord) {
    auto record = MakeRecord(60, 7);
    PacketPtr p(CLanPacket::Create(record.data(), 76, nullptr));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Record(), record.data());
    EXPECT_EQ(p->FrameBegin(), record.data() + 16);
    EXPECT_EQ(p->Cursor(), p->FrameBegin());
    EXPECT_EQ(p->FrameEnd(), record.data() + 76);
    EXPECT_EQ(p->LogicalEnd(), p->FrameEnd());
    EXPECT_EQ(p->RecordLength(), 76u);
    EXPECT_EQ(p->FrameLength(), 60u);
    EXPECT_EQ(p->filterMask, 0xFFFFFFFFu);
    EXPECT_EQ(p->wantedBits, 0u);
    EXPECT_EQ(p->lostCount, 7u);
    EXPECT_EQ(p->decodeInfo->recordLength, 76u);
    EXPECT_EQ(p->decodeInfo->RefCount(), 1);
}

TEST(Packet, HeaderOnlyRecordHasAnEmptyFrame) {
    auto record = MakeRecord(0);
    PacketPtr p(CLanPacket::Create(record.data(), 16, nullptr));
    EXPECT_EQ(p->FrameLength(), 0u);
    EXPECT_EQ(p->FrameBegin(), p->FrameEnd());
    EXPECT_EQ(p->LogicalEnd(), p->FrameEnd());
    EXPECT_EQ(p->BytesLeft(), 0u);
    EXPECT_FALSE(p->Advance(1));
}

TEST(Packet, SharedDecodeRecordIsCounted) {
    auto record = MakeRecord(20);
    CPacketDecodeInfo* info = CPacketDecodeInfo::Create();
    {
        PacketPtr p(CLanPacket::Create(record.data(), 36, info));
        EXPECT_EQ(p->decodeInfo, info);
        EXPECT_EQ(info->RefCount(), 2);
    }
    EXPECT_EQ(info->RefCount(), 1);
    info->Release();
}

TEST(Packet, SetDecodeInfoSwapsReferences) {
    auto record = MakeRecord(20);
    PacketPtr p(CLanPacket::Create(record.data(), 36, nullptr));
    CPacketDecodeInfo* other = CPacketDecodeInfo::Create();
    p->SetDecodeInfo(p->decodeInfo);  // same record: nothing happens
    EXPECT_EQ(p->decodeInfo->RefCount(), 1);
    p->SetDecodeInfo(other);
    EXPECT_EQ(other->RefCount(), 2);
    p.reset();
    EXPECT_EQ(other->RefCount(), 1);
    other->Release();
}

TEST(Packet, SetLostCountWritesTheRecordHeaderToo) {
    auto record = MakeRecord(20, 3);
    PacketPtr p(CLanPacket::Create(record.data(), 36, nullptr));
    p->SetLostCount(42);
    EXPECT_EQ(p->lostCount, 42u);
    EXPECT_EQ(ReadRecordHeader(record.data()).lostCount, 42u);
    EXPECT_EQ(ReadRecordHeader(record.data()).reserved, 0xDEADBEEFu);
    p->SetTimestamp(123456);
    EXPECT_EQ(p->Timestamp(), 123456u);
}

TEST(Packet, CursorAndLogicalEndStayInsideTheFrame) {
    auto record = MakeRecord(30);
    PacketPtr p(CLanPacket::Create(record.data(), 46, nullptr));
    EXPECT_TRUE(p->Advance(14));
    EXPECT_EQ(p->CursorOffset(), 14u);
    // A length field that claims more than was captured is cut to the frame.
    p->SetLogicalLength(1500);
    EXPECT_EQ(p->LogicalEnd(), p->FrameEnd());
    p->SetLogicalLength(10);
    EXPECT_EQ(p->LogicalBytesLeft(), 10u);
    // Moving past the logical end never yields a negative length.
    EXPECT_TRUE(p->Advance(12));
    EXPECT_EQ(p->LogicalEnd(), p->Cursor());
    EXPECT_EQ(p->LogicalBytesLeft(), 0u);
    EXPECT_FALSE(p->Advance(5));
    EXPECT_EQ(p->BytesLeft(), 4u);
    p->SetCursor(p->FrameEnd() + 100);
    EXPECT_EQ(p->Cursor(), p->FrameEnd());
    p->SetCursor(p->FrameBegin() - 3);
    EXPECT_EQ(p->Cursor(), p->FrameBegin());
}

}  // namespace
