#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The bytes of a string value: one size-class block holding the u32 hash, the
// u32 length, the bytes and a zero, the last word zero-padded. Every empty
// string shares one static buffer; every other buffer has exactly one owner.
class omStringBuffer {
  public:
    omStringBuffer();
    ~omStringBuffer();
    omStringBuffer(const omStringBuffer&) = delete;
    omStringBuffer& operator=(const omStringBuffer&) = delete;

    // Replaces the contents by a copy of the text; null or empty gives the
    // shared empty buffer. False (and empty) when memory fails.
    bool Assign(const char* text);
    bool Assign(std::span<const uint8_t> bytes);
    // Deep copy; the shared empty buffer stays shared.
    bool Copy(const omStringBuffer& other);
    // Hash, length and content words, in that order.
    bool Equals(const omStringBuffer& other) const;

    // Releases the contents and takes a zeroed buffer of `length` bytes whose
    // byte area is returned for filling; SetLength then records the length and
    // recomputes the hash. Null when memory fails (the buffer is then empty).
    uint8_t* Allocate(size_t length);
    // A negative length takes the text's own (zero-terminated) length.
    void SetLength(int64_t length);

    uint32_t Hash() const { return header_->hash; }
    uint32_t Length() const { return header_->length; }
    const char* Text() const { return reinterpret_cast<const char*>(header_ + 1); }
    std::span<const uint8_t> Bytes() const {
        return {reinterpret_cast<const uint8_t*>(header_ + 1), header_->length};
    }
    std::string_view View() const { return {Text(), header_->length}; }
    bool IsSharedEmpty() const;

    // The hash of the contents: running sums over little-endian words.
    static uint32_t ComputeHash(std::span<const uint8_t> bytes);

    // Byte area size of a buffer of `length` bytes: length, a zero, padding.
    static size_t AreaSize(size_t length) { return (length + 4) & ~size_t{3}; }

  private:
    struct Header {
        uint32_t hash;
        uint32_t length;
    };
    static_assert(sizeof(Header) == 8);

    void ReleaseBlock();
    uint8_t* Area() { return reinterpret_cast<uint8_t*>(header_ + 1); }

    Header* header_;
};
