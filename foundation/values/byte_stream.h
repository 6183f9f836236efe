#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A seekable stream of bytes: what the packet-list file code and its
// compressed stream read from and write to (a file, or memory in tests and
// for clipboard-sized data).
class ByteStream {
  public:
    virtual ~ByteStream() = default;
    // Reads up to out.size() bytes; `count` receives how many were read, fewer
    // at the end of the stream. False on a read error.
    virtual bool Read(std::span<uint8_t> out, size_t& count) = 0;
    // Writes every byte or fails.
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    // Moves to an absolute position; a position past the end is allowed and a
    // write there fills the gap with zero bytes.
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Position() const = 0;
    virtual uint64_t Size() const = 0;
};
