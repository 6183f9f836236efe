#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class omBlockStream;

// A source that refills the one block of a stream in pull mode (a file, a
// memory stream). Pull writes into PullArea, records the count with SetPulled
// and answers whether any byte came.
class omBlockStreamSource {
  public:
    virtual bool Pull(omBlockStream& stream) = 0;
    // Bytes the source still holds, or -1 when it cannot tell.
    virtual int64_t BytesLeft() const { return -1; }

  protected:
    ~omBlockStreamSource() = default;
};

// The bytes of one stored-form stream in a chain of 4032-byte pool blocks.
// Writing runs back to front (each write lands in front of what was written
// before), appending front to back; reading walks the chain from its head.
// Block boundaries never show in the bytes.
class omBlockStream {
  public:
    enum Mode : uint32_t { kAppend = 1, kWrite = 2, kPull = 4 };
    enum Flag : uint32_t { kNoBlock = 0x100, kEndOfData = 0x200, kErrorMask = 0xFF00 };

    // A stream with no mode yet: every error bit set until a Begin call.
    omBlockStream() = default;
    ~omBlockStream() { Clear(); }
    omBlockStream(const omBlockStream&) = delete;
    omBlockStream& operator=(const omBlockStream&) = delete;

    // Each Begin returns the blocks held so far and starts empty in its mode.
    bool BeginWrite();
    bool BeginAppend();
    bool BeginPull(omBlockStreamSource& source);
    // A stream in append mode holding the bytes, positioned for reading.
    bool BeginReadingBytes(std::span<const uint8_t> bytes);
    // Returns every block to the pool; the stream has no mode afterwards.
    void Clear();

    uint32_t Flags() const { return flags_; }
    uint32_t Mode() const { return flags_ & 0xFF; }
    bool HasError() const { return (flags_ & kErrorMask) != 0; }
    void SetFlag(uint32_t flag) { flags_ |= flag; }
    uint32_t BlockCount() const { return blockCount_; }

    // Back to front (write mode); false when no block could be had.
    bool WriteByte(uint8_t byte);
    bool WriteBytes(std::span<const uint8_t> bytes);
    bool WriteUInt32BE(uint32_t value);

    // Front to back (append mode).
    bool AppendBytes(std::span<const uint8_t> bytes);

    // Bytes held by the chain (write and append modes).
    size_t Size() const;
    std::vector<uint8_t> ToBytes() const;
    // Calls the visitor with each block's data in stream order; stops on false.
    bool ForEachChunk(const std::function<bool(std::span<const uint8_t>)>& visit) const;

    // Positions a written or appended stream at its first byte.
    void StartReading();
    // Reading past the end gives 0 (and short counts) and sets kEndOfData.
    uint8_t ReadByte();
    uint32_t ReadUInt32BE();
    // Big-endian signed value of 1 to 4 octets, sign-extended.
    int32_t ReadSignedBE(int octets);
    size_t ReadBytes(uint8_t* out, size_t count);
    // Bytes read so far, and bytes still to read (-1 when the source cannot tell).
    uint64_t Position() const { return position_; }
    int64_t BytesLeft() const;

    // For pull sources: the block's data area, and the count just filled.
    std::span<uint8_t> PullArea();
    void SetPulled(size_t count);

  private:
    struct Block;

    Block* NewBlock();
    bool Begin(uint32_t mode);
    // Moves to the next readable data; false at the end.
    bool Refill();

    Block* head_ = nullptr;
    Block* current_ = nullptr;  // reading: the block being read; appending: the tail
    uint32_t cursor_ = 0;
    uint32_t readEnd_ = 0;
    uint32_t blockCount_ = 0;
    uint32_t flags_ = kErrorMask;
    uint64_t position_ = 0;
    uint64_t total_ = 0;  // bytes in the chain, fixed when reading starts
    omBlockStreamSource* source_ = nullptr;
};
