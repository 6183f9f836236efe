/*
 * Packets view a captured record without copying it. AttachRecord sets the frame, cursor and
 * logical-end pointers past the record header, and the bounded moves keep the cursor inside that
 * frame. Each packet holds one reference on a shared decode record, which its destructor gives
 * back. CLanPacket objects come from a fixed pool, and Create returns null when either that pool
 * or the decode-record pool is empty.
 */
#include "decode/packet.h"

#include <algorithm>

#include "foundation/values/fixed_pool.h"

CPacket::CPacket(CPacketDecodeInfo* info) : decodeInfo(info) {
    if (decodeInfo) {
        decodeInfo->AddRef();
    } else {
        decodeInfo = CPacketDecodeInfo::Create();
    }
}

CPacket::~CPacket() {
    if (decodeInfo) decodeInfo->Release();
}

void CPacket::AttachRecord(uint8_t* record, uint32_t length) {
    record_ = record;
    // Frame begin and cursor both sit just past the record header, so CursorOffset starts at 0 and
    // FrameLength is the record length minus the header size.
    frameBegin_ = cursor_ = record + kPacketRecordHeaderBytes;
    frameEnd_ = logicalEnd_ = record + length;
    recordLength_ = length;
    frameLength_ = length - kPacketRecordHeaderBytes;
    filterMask = 0xFFFFFFFFu;
    lostCount = ReadRecordHeader(record).lostCount;
    if (decodeInfo) decodeInfo->recordLength = length;
}

void CPacket::SetDecodeInfo(CPacketDecodeInfo* info) {
    if (info == decodeInfo) return;
    if (info) info->AddRef();
    if (decodeInfo) decodeInfo->Release();
    decodeInfo = info;
}

// If the logical end was set before the cursor moved past it, the clamp returns the cursor, so
// LogicalBytesLeft gives 0 instead of wrapping.
const uint8_t* CPacket::LogicalEnd() const { return std::clamp(logicalEnd_, cursor_, frameEnd_); }

bool CPacket::Advance(size_t n) {
    if (n > BytesLeft()) return false;
    cursor_ += n;
    return true;
}

void CPacket::SetCursor(const uint8_t* position) {
    cursor_ = std::clamp(position, frameBegin_, frameEnd_);
}

// With 20 bytes captured after the cursor, a length of 50 puts the logical end 20 bytes on.
void CPacket::SetLogicalLength(size_t length) {
    logicalEnd_ = cursor_ + std::min(length, BytesLeft());
}

uint64_t CPacket::Timestamp() const { return ReadRecordHeader(record_).timestamp; }

void CPacket::SetTimestamp(uint64_t timestamp) {
    PacketRecordHeader h = ReadRecordHeader(record_);
    h.timestamp = timestamp;
    WriteRecordHeader(record_, h);
}

namespace {

omFixedPool& PacketPool() {
    static omFixedPool* pool = new omFixedPool(sizeof(CLanPacket), 10);
    return *pool;
}

}  // namespace

// Packets are made and deleted for every frame: the pool's free list is safe
// for concurrent use on its own, so the pool's re-entrant lock is not taken.
void* CLanPacket::operator new(size_t) noexcept { return PacketPool().Alloc(); }

void CLanPacket::operator delete(void* memory) noexcept {
    if (memory) PacketPool().Free(memory);
}

CLanPacket* CLanPacket::Create(uint8_t* record, uint32_t length, CPacketDecodeInfo* info) {
    CLanPacket* packet = new CLanPacket(info);
    if (!packet) return nullptr;
    // A null decodeInfo here means the decode-record pool was empty; delete hands the packet
    // memory back to its pool.
    if (!packet->decodeInfo) {
        delete packet;
        return nullptr;
    }
    packet->AttachRecord(record, length);
    return packet;
}

void CLanPacket::SetLostCount(uint32_t count) {
    lostCount = count;
    PacketRecordHeader h = ReadRecordHeader(record_);
    h.lostCount = count;
    WriteRecordHeader(record_, h);
}
