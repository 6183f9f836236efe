#include "foundation/values/memory_byte_stream.h"

#include <algorithm>
#include <cstring>

bool MemoryByteStream::Read(std::span<uint8_t> out, size_t& count) {
    count = 0;
    if (position_ >= data_.size()) return true;
    count = std::min<uint64_t>(out.size(), data_.size() - position_);
    if (count > 0) std::memcpy(out.data(), data_.data() + position_, count);
    position_ += count;
    return true;
}

bool MemoryByteStream::Write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return true;
    if (position_ > data_.max_size() - bytes.size()) return false;
    const size_t end = static_cast<size_t>(position_) + bytes.size();
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, bytes.data(), bytes.size());
    position_ = end;
    return true;
}

bool MemoryByteStream::Seek(uint64_t position) {
    position_ = position;
    return true;
}
