#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The one way decoders read packet bytes. A reader covers [position, end) and
// every read checks that the bytes are there: a short read returns false,
// yields 0 and leaves the position where it was. Nothing can be read at or
// after the end, whatever a length field of the packet claims. A read's result
// must be looked at: ignoring it is a compile error, so a short read cannot
// pass unnoticed.
class BoundedReader {
  public:
    constexpr BoundedReader() = default;
    constexpr BoundedReader(const uint8_t* begin, const uint8_t* end)
        : pos_(begin), end_(end < begin ? begin : end) {}
    explicit constexpr BoundedReader(std::span<const uint8_t> bytes)
        : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    size_t Left() const { return static_cast<size_t>(end_ - pos_); }
    bool Has(size_t n) const { return n <= Left(); }
    bool AtEnd() const { return pos_ == end_; }
    const uint8_t* Position() const { return pos_; }
    const uint8_t* End() const { return end_; }
    std::span<const uint8_t> Rest() const { return {pos_, Left()}; }

    [[nodiscard]] bool Skip(size_t n) {
        if (!Has(n)) return false;
        pos_ += n;
        return true;
    }

    // Big-endian (network order) unless named LE.
    [[nodiscard]] bool ReadU8(uint8_t& v) { return Read(v, 1, true); }
    [[nodiscard]] bool ReadU16(uint16_t& v) { return Read(v, 2, true); }
    [[nodiscard]] bool ReadU24(uint32_t& v) { return Read(v, 3, true); }
    [[nodiscard]] bool ReadU32(uint32_t& v) { return Read(v, 4, true); }
    [[nodiscard]] bool ReadU64(uint64_t& v) { return Read(v, 8, true); }
    [[nodiscard]] bool ReadU16LE(uint16_t& v) { return Read(v, 2, false); }
    [[nodiscard]] bool ReadU32LE(uint32_t& v) { return Read(v, 4, false); }
    [[nodiscard]] bool ReadU64LE(uint64_t& v) { return Read(v, 8, false); }

    [[nodiscard]] bool ReadBytes(size_t n, std::span<const uint8_t>& out) {
        if (!Has(n)) {
            out = {};
            return false;
        }
        out = {pos_, n};
        pos_ += n;
        return true;
    }

    // Reads at `offset` bytes past the position without moving.
    [[nodiscard]] bool PeekU8(size_t offset, uint8_t& v) const { return Peek(offset, v, 1, true); }
    [[nodiscard]] bool PeekU16(size_t offset, uint16_t& v) const {
        return Peek(offset, v, 2, true);
    }
    [[nodiscard]] bool PeekU32(size_t offset, uint32_t& v) const {
        return Peek(offset, v, 4, true);
    }
    [[nodiscard]] bool PeekU16LE(size_t offset, uint16_t& v) const {
        return Peek(offset, v, 2, false);
    }
    [[nodiscard]] bool PeekU32LE(size_t offset, uint32_t& v) const {
        return Peek(offset, v, 4, false);
    }

    // An unsigned value of 1 to 8 bytes at `offset`, in either byte order; false
    // (and 0) for another width or when the bytes are not all there.
    [[nodiscard]] bool PeekUnsigned(size_t offset, size_t width, bool bigEndian,
                                    uint64_t& v) const {
        v = 0;
        if (width < 1 || width > 8) return false;
        return Peek(offset, v, width, bigEndian);
    }

    // A reader over the next n bytes, cut to what is there (a lying length
    // field yields a shorter sub-reader, never one past the end).
    BoundedReader Sub(size_t n) const { return {pos_, pos_ + (Has(n) ? n : Left())}; }
    // The same, and moves past those bytes.
    BoundedReader Take(size_t n) {
        BoundedReader sub = Sub(n);
        pos_ = sub.End();
        return sub;
    }

  private:
    template <typename T>
    bool Peek(size_t offset, T& v, size_t width, bool bigEndian) const {
        v = 0;
        if (offset > Left() || width > Left() - offset) return false;
        const uint8_t* p = pos_ + offset;
        T value = 0;
        for (size_t i = 0; i < width; ++i) {
            const T byte = p[bigEndian ? i : width - 1 - i];
            value = static_cast<T>((value << 8) | byte);
        }
        v = value;
        return true;
    }
    template <typename T>
    bool Read(T& v, size_t width, bool bigEndian) {
        if (!Peek(0, v, width, bigEndian)) return false;
        pos_ += width;
        return true;
    }

    const uint8_t* pos_ = nullptr;
    const uint8_t* end_ = nullptr;
};
