#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// The growing body of an rtfstream. Appending is inline (a dump writes
// thousands of short pieces a packet), emptying keeps the memory, and room at
// the end can be taken to convert bytes in place.
class RtfBuffer {
  public:
    void append(const char* bytes, size_t n) {
        if (n == 0) return;
        std::memcpy(Room(n), bytes, n);
        size_ += n;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void push_back(char c) {
        *Room(1) = c;
        ++size_;
    }

    // Where `most` bytes after the end may be written; Commit keeps the
    // first n of them.
    char* Room(size_t most) {
        if (capacity_ - size_ < most) Grow(most);
        return data_.get() + size_;
    }
    void Commit(size_t n) { size_ += n; }

    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    std::string_view View() const { return {data_.get(), size_}; }

  private:
    void Grow(size_t most);

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
