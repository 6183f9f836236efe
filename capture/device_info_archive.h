#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The byte encodings of the framework's archive that adapter descriptions are
// stored with: little-endian integers and 8-bit strings behind a length of one
// byte (below 255), 0xFF and a u16 (below 0xFFFE), or 0xFF, 0xFFFF and a u32.
// Object references on top of these: device_info_objects.h.

// The length markers of those strings.
inline constexpr uint8_t kArchiveLongLengthByte = 0xFF;     // a u16 length follows
inline constexpr uint16_t kArchiveWideStringWord = 0xFFFE;  // a UTF-16 string's length follows
inline constexpr uint16_t kArchiveHugeLengthWord = 0xFFFF;  // a u32 length follows

class ArchiveWriter {
  public:
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteString(std::string_view text);
    // The wide form: 0xFF, 0xFFFE, then the length in UTF-16 units as above
    // and the units, little-endian.
    void WriteWideString(std::u16string_view text);
    void WriteBytes(std::span<const uint8_t> bytes);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Forgets the bytes and keeps the room: a buffer that is written out and
    // filled again.
    void Clear() { bytes_.clear(); }

  private:
    void WriteLength(size_t length);

    std::vector<uint8_t> bytes_;
};

// Reads what ArchiveWriter wrote. A read past the end, or a string longer than
// the caller allows, fails and leaves the reader failed: every later read
// fails too, so a caller may check once at the end.
class ArchiveReader {
  public:
    explicit ArchiveReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadString(std::string& text, size_t maxLength);
    bool ReadBytes(void* out, size_t n) { return Take(out, n); }

    bool Failed() const { return failed_; }
    size_t Position() const { return position_; }

  private:
    bool Take(void* out, size_t n);

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};
