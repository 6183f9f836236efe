#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ByteStream;
class COXCompressedFile;

// The bytes of a packet-list file as the reader takes them: forward only, in
// contiguous windows. A source over an ordinary stream copies into a buffer of
// its own; a source over memory hands out the bytes where they lie, so a plain
// file's records can be read in place.
class PacketListByteSource {
  public:
    virtual ~PacketListByteSource() = default;

    // Up to `want` bytes from the position, contiguous. Fewer only at the end
    // of the data or after a read error (Failed). The bytes stay valid until
    // the next Peek or Skip.
    virtual std::span<const uint8_t> Peek(size_t want) = 0;
    // Moves past `n` bytes, at most what the last Peek returned.
    virtual void Skip(size_t n) = 0;
    // Bytes taken so far, counted from where the source started.
    virtual uint64_t Position() const = 0;
    virtual bool Failed() const = 0;
    // True when the bytes Peek hands out stay valid for the life of the
    // source (memory), so records need not be copied.
    virtual bool BytesStay() const { return false; }
    // True when the bytes Peek hands out lie in the source's own buffer, which
    // a reader may hand on for changing until the next Peek or Skip.
    virtual bool BytesOwned() const { return false; }
};

// The bytes of a span in memory.
class MemoryByteSource final : public PacketListByteSource {
  public:
    explicit MemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::span<const uint8_t> Peek(size_t want) override;
    void Skip(size_t n) override;
    uint64_t Position() const override { return position_; }
    bool Failed() const override { return false; }
    bool BytesStay() const override { return true; }

  private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// Pulls bytes from something that reads in pieces into a buffer that grows only
// as far as bytes arrive (a lying length costs at most twice the bytes the
// file really has).
class BufferedByteSource : public PacketListByteSource {
  public:
    // `chunk`: the most bytes one pull asks for while no window needs more.
    explicit BufferedByteSource(size_t chunk) : chunk_(chunk) {}

    std::span<const uint8_t> Peek(size_t want) override;
    void Skip(size_t n) override;
    uint64_t Position() const override { return position_; }
    bool Failed() const override { return failed_; }
    bool BytesOwned() const override { return true; }

  protected:
    // Reads up to out.size() bytes into `out`; `count` receives how many, 0 at
    // the end. False on an error.
    virtual bool Pull(std::span<uint8_t> out, size_t& count) = 0;

  private:
    const size_t chunk_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;  // first byte not yet taken
    size_t end_ = 0;    // end of the bytes read
    uint64_t position_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

// The bytes of a byte stream from its current position.
class StreamByteSource final : public BufferedByteSource {
  public:
    explicit StreamByteSource(ByteStream& stream);

  private:
    bool Pull(std::span<uint8_t> out, size_t& count) override;

    ByteStream& stream_;
};

// The decoded bytes of a compressed stream being read.
class CompressedByteSource final : public BufferedByteSource {
  public:
    static constexpr size_t kCompressedChunk = 64 * 1024;

    explicit CompressedByteSource(COXCompressedFile& stream)
        : BufferedByteSource(kCompressedChunk), stream_(stream) {}

  private:
    bool Pull(std::span<uint8_t> out, size_t& count) override;

    COXCompressedFile& stream_;
};
