#pragma once

#include <vector>

#include "foundation/values/byte_stream.h"

// A byte stream over a growing buffer in memory.
class MemoryByteStream : public ByteStream {
  public:
    MemoryByteStream() = default;
    explicit MemoryByteStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    bool Read(std::span<uint8_t> out, size_t& count) override;
    bool Write(std::span<const uint8_t> bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Position() const override { return position_; }
    uint64_t Size() const override { return data_.size(); }

    const std::vector<uint8_t>& Data() const { return data_; }

  private:
    std::vector<uint8_t> data_;
    uint64_t position_ = 0;
};
