#include "richtext/rtf_buffer.h"

#include <algorithm>

void RtfBuffer::Grow(size_t most) {
    constexpr size_t kSmallest = 256;
    const size_t capacity = std::max({2 * capacity_, size_ + most, kSmallest});
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
}
