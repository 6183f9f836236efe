#pragma once

#include <cstdint>

#include "decode/bounded_reader.h"
#include "decode/packet_decode_info.h"
#include "platform/packet_record_header.h"

// One frame in memory: pointers into a raw record (header + frame) and one
// counted reference to the frame's decode record. A packet never copies frame
// bytes and lives only for the dispatch or callback that made it.
//
// Decoders move through the frame with the bounded operations below; the
// cursor never leaves [frameBegin, frameEnd] and the logical end is always
// seen clamped to [cursor, frameEnd].
class CPacket {
  public:
    // Takes a reference on `info`, or a fresh record from the pool when null
    // (decodeInfo stays null only when that pool is exhausted).
    explicit CPacket(CPacketDecodeInfo* info = nullptr);
    virtual ~CPacket();
    CPacket(const CPacket&) = delete;
    CPacket& operator=(const CPacket&) = delete;

    virtual void SetLostCount(uint32_t count) = 0;

    // `length` is the whole record, header included; never below 16.
    void AttachRecord(uint8_t* record, uint32_t length);
    void SetDecodeInfo(CPacketDecodeInfo* info);

    uint8_t* Record() const { return record_; }
    const uint8_t* FrameBegin() const { return frameBegin_; }
    const uint8_t* Cursor() const { return cursor_; }
    const uint8_t* FrameEnd() const { return frameEnd_; }
    const uint8_t* LogicalEnd() const;
    uint32_t RecordLength() const { return recordLength_; }
    uint32_t FrameLength() const { return frameLength_; }
    // Offset of the cursor from the frame's first byte.
    uint32_t CursorOffset() const { return static_cast<uint32_t>(cursor_ - frameBegin_); }

    // Captured bytes from the cursor to the frame end, never negative.
    size_t BytesLeft() const { return static_cast<size_t>(frameEnd_ - cursor_); }
    // Bytes from the cursor to the (clamped) logical end.
    size_t LogicalBytesLeft() const { return static_cast<size_t>(LogicalEnd() - cursor_); }
    BoundedReader Reader() const { return {cursor_, frameEnd_}; }
    BoundedReader LogicalReader() const { return {cursor_, LogicalEnd()}; }

    // Moves the cursor n bytes on; false (and no move) when fewer are captured.
    bool Advance(size_t n);
    // Moves the cursor to a position inside the frame (clamped to it).
    void SetCursor(const uint8_t* position);
    // Moves the cursor to where `reader`, made from this packet's Reader(),
    // has read to: a decoder reads a header and then commits it, so the
    // cursor and what was read cannot drift apart.
    void Commit(const BoundedReader& reader) { SetCursor(reader.Position()); }
    // The current datagram ends `length` bytes past the cursor, cut to the
    // captured bytes.
    void SetLogicalLength(size_t length);

    uint64_t Timestamp() const;
    void SetTimestamp(uint64_t timestamp);

    uint32_t wantedBits = 0;
    uint32_t filterMask = 0;
    uint32_t lostCount = 0;
    CPacketDecodeInfo* decodeInfo;

  protected:
    uint8_t* record_ = nullptr;
    const uint8_t* frameBegin_ = nullptr;
    const uint8_t* cursor_ = nullptr;
    const uint8_t* frameEnd_ = nullptr;
    const uint8_t* logicalEnd_ = nullptr;
    uint32_t recordLength_ = 0;
    uint32_t frameLength_ = 0;
};

// A frame of a LAN adapter; pooled.
class CLanPacket final : public CPacket {
  public:
    // A packet over `record` sharing `info` (or with a fresh decode record), or
    // null when a pool is exhausted. Adapter descriptions make packets this way.
    static CLanPacket* Create(uint8_t* record, uint32_t length, CPacketDecodeInfo* info);
    // The same packet on the caller's stack, for a buffer that must hand
    // every stored record on even while the pools are exhausted (with `info`
    // given, nothing comes from a pool).
    CLanPacket(uint8_t* record, uint32_t length, CPacketDecodeInfo* info) : CPacket(info) {
        AttachRecord(record, length);
    }

    void SetLostCount(uint32_t count) override;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

  private:
    explicit CLanPacket(CPacketDecodeInfo* info) : CPacket(info) {}
};
