#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/values/byte_stream.h"
#include "packetlist/compressor.h"

// The compressed record stream of a packet-list file. From the position where
// it is attached to the end of the file the stream is a run of blocks, each
// holding 1024 bytes of the data (the last one 1 to 1024):
//
//   u16 LE header   bits 0-13 payload length n (at most 1024); 0x8000 the payload
//                   is compressed; 0x4000 last block, only on a compressed last block
//   u16 LE          decoded length, only when 0x4000 is set
//   n bytes         LZSS bits (COXCompressor) or the data itself
//
// A block is stored as it is when compressing does not make it smaller. There
// is no header and no block count: the stream ends with the file. A block
// holding fewer than 1024 bytes, or marked last, must be the final one.
//
// A stream is written in one pass or read in one pass. Damaged input (a block
// cut short, a length that cannot be, a block that decodes to more or less
// than its header says, bytes after the last block) fails the read with an
// error; the stream then stays failed.
class COXCompressedFile {
  public:
    static constexpr size_t kBlockSize = 1024;

    enum class Mode { Read, Write, ReadWrite };
    enum class Error {
        None,
        NotOpen,
        AlreadyOpen,
        ReadWriteRefused,    // a stream is either read or written
        WrongDirection,      // Read on a stream being written, or Write on one being read
        Io,                  // the underlying file failed
        TruncatedBlock,      // the file ends inside a block
        OversizedBlock,      // a payload or its decoding exceeds 1024 bytes
        BadBlockLength,      // a block's decoded length differs from what its header says
        DataAfterLastBlock,  // bytes follow a short block or one marked last
    };

    // `uncompressedPrefix` bytes at the start of the stream pass unchanged
    // before the first block (packet-list files have none).
    explicit COXCompressedFile(size_t uncompressedPrefix = 0)
        : uncompressedPrefix_(uncompressedPrefix) {}
    COXCompressedFile(const COXCompressedFile&) = delete;
    COXCompressedFile& operator=(const COXCompressedFile&) = delete;
    // Closes a stream still being written; Close tells whether that worked.
    ~COXCompressedFile();

    // Starts a stream at the file's current position. The file is borrowed
    // until Detach and must outlive the attachment.
    bool Attach(ByteStream& file, Mode mode);
    // Closes the stream (writing what is pending) and forgets the file, which
    // the caller then uses on its own.
    void Detach();

    bool Write(std::span<const uint8_t> bytes);
    // Reads up to out.size() bytes; `count` receives how many were read, fewer
    // at the end of the stream. False on an error (LastError says which).
    bool Read(std::span<uint8_t> out, size_t& count);
    // When writing, writes the pending bytes as the last block. Then closed.
    bool Close();

    bool IsOpen() const { return open_; }
    // Bytes of data written or read so far.
    uint64_t Position() const { return position_; }
    Error LastError() const { return error_; }
    static const char* ErrorText(Error error);

  private:
    // A failure of the stream: every further call fails too.
    bool Fail(Error error);
    // A call the stream cannot serve in its state; the stream itself is fine.
    bool Refuse(Error error);
    bool WritePrefix(std::span<const uint8_t>& bytes);
    bool ReadPrefix(std::span<uint8_t> out, size_t& count);
    bool WriteBlock(bool last);
    // Reads and decodes the next block; sets atEnd_ when there is none.
    bool LoadBlock();
    bool ReadExactly(std::span<uint8_t> out);

    const size_t uncompressedPrefix_;
    ByteStream* file_ = nullptr;
    bool open_ = false;
    bool writing_ = false;
    bool atEnd_ = false;
    bool lastBlockSeen_ = false;
    bool failed_ = false;  // a failed stream fails every further call
    Error error_ = Error::None;
    size_t prefixLeft_ = 0;
    size_t blockPos_ = 0;     // next byte of the block to serve or fill
    size_t blockLength_ = 0;  // decoded bytes in the block (reading)
    uint64_t position_ = 0;
    std::array<uint8_t, kBlockSize> block_{};
    std::array<uint8_t, kBlockSize> payload_{};
    COXCompressor compressor_;
};
