/*
 * Tests CFileBufferedSink with its two allocator kinds: one copies frames into blocks the sink
 * owns, the other records only file offsets. Iterators return blocks and decode infos in the order
 * they were added. ClearBuffer passes each block and its decode info to the drop callback and
 * releases the buffer's references. CreateBuffer succeeds only while the sink holds no blocks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "capture/file_buffer_allocator.h"
#include "capture/file_buffer_iterators.h"
#include "capture/file_buffered_sink.h"
#include "decode/packet_decode_info.h"

namespace {

struct Drops {
    std::vector<FBMemBlock*> blocks;
    std::vector<CPacketDecodeInfo*> infos;
    // The sink passes back the owner given to SetOwner; the callback casts it back and records
    // each dropped block and decode info in order.
    static void Record(void* owner, void* item, CPacketDecodeInfo* info) {
        auto* drops = static_cast<Drops*>(owner);
        drops->blocks.push_back(static_cast<FBMemBlock*>(item));
        drops->infos.push_back(info);
    }
};

TEST(FileBuffer, OwnedCopiesKeepTheirOrderAndAreDroppedThroughTheSink) {
    CFileBufferedSink sink;
    Drops drops;
    sink.SetOwner(&drops);
    sink.SetDropCallback(&Drops::Record);
    ASSERT_TRUE(sink.CreateBuffer(0));
    EXPECT_EQ(sink.GetFirstTimestamp(), nullptr);

    std::unique_ptr<CBufferAllocator> allocator(sink.CreateAllocator(0));
    ASSERT_NE(allocator, nullptr);
    // SetDecodeInfo needs a block to attach to, so it fails before the first Allocate.
    EXPECT_FALSE(allocator->SetDecodeInfo(nullptr)) << "no block yet";
    EXPECT_FALSE(allocator->AddFileBlock(100)) << "this buffer owns copies";
    std::vector<CPacketDecodeInfo*> infos;
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t* bytes = allocator->Allocate(60 + i);
        ASSERT_NE(bytes, nullptr);
        bytes[59 + i] = static_cast<uint8_t>(i);  // the whole requested size is writable
        CPacketDecodeInfo* info = CPacketDecodeInfo::Create();
        info->AddRef();  // the test's own, to see the buffer's released
        infos.push_back(info);
        ASSERT_TRUE(allocator->SetDecodeInfo(info));
        allocator->SetTimestampAndLost(1000 + i, i);
    }
    allocator->SetSizeHint(1514);
    EXPECT_FALSE(sink.CreateBuffer(0)) << "blocks exist";
    ASSERT_NE(sink.GetFirstTimestamp(), nullptr);
    EXPECT_EQ(*sink.GetFirstTimestamp(), 1000u);

    std::unique_ptr<CCookieIterator> cookies(sink.CreateCookieIterator());
    std::unique_ptr<CBufferInternalIterator> blocks(sink.CreateInternalIterator());
    EXPECT_EQ(blocks->Kind(), CBufferInternalIterator::kBlockIterator);
    EXPECT_EQ(blocks->Count(), 3u);
    EXPECT_EQ(blocks->SizeHint(), 1514u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cookies->Next(), infos[i]);
        FBMemBlock* block = blocks->Next();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->lostCount, i);
        EXPECT_EQ(block->data[59 + i], i);
    }
    EXPECT_EQ(cookies->Next(), nullptr);
    EXPECT_EQ(blocks->Next(), nullptr);
    cookies->Reset();
    EXPECT_EQ(cookies->Next(), infos[0]);

    sink.ClearBuffer();
    EXPECT_EQ(drops.infos, infos);
    EXPECT_EQ(drops.blocks.size(), 3u);
    for (CPacketDecodeInfo* info : infos) {
        // The test's AddRef made each count 2 while the info was buffered; a count of 1 now shows
        // the buffer released its own reference.
        EXPECT_EQ(info->RefCount(), 1) << "the buffer's reference is released";
        info->Release();
    }
    EXPECT_EQ(sink.GetFirstTimestamp(), nullptr);
    EXPECT_TRUE(sink.CreateBuffer(0));
}

TEST(FileBuffer, FileOffsetBlocksOwnNoBytes) {
    CFileBufferedSink sink;
    std::unique_ptr<CBufferAllocator> allocator(
        sink.CreateAllocator(CFileBufferAllocator::kFileOffsets));
    EXPECT_EQ(allocator->Allocate(60), nullptr) << "blocks of this buffer refer to the file";
    // 2^32 + 24 must read back unchanged, so the block keeps the offset's high 32 bits.
    constexpr uint64_t kAbove4G = (uint64_t{1} << 32) + 24;
    ASSERT_TRUE(allocator->AddFileBlock(kAbove4G));
    allocator->SetTimestampAndLost(5, 2);
    EXPECT_FALSE(sink.Buffer().ownsData);
    std::unique_ptr<CBufferInternalIterator> blocks(sink.CreateInternalIterator());
    FBMemBlock* block = blocks->Next();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->offset, kAbove4G);
    EXPECT_EQ(block->decodeInfo, nullptr);

    // A later allocator of the other kind cannot mix owned copies in.
    std::unique_ptr<CBufferAllocator> copies(sink.CreateAllocator(0));
    EXPECT_EQ(copies->Allocate(60), nullptr);
    EXPECT_EQ(blocks->Count(), 1u);
}  // the sink frees its blocks; no offset is taken for a pointer

}  // namespace
