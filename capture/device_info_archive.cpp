#include "capture/device_info_archive.h"

#include <cstring>

namespace {

constexpr uint8_t kLongLengthByte = 0xFF;
constexpr uint16_t kHugeLengthWord = 0xFFFF;
// Marks a UTF-16 string in the framework's format; never written here.
constexpr uint16_t kWideStringWord = 0xFFFE;

}  // namespace

void ArchiveWriter::WriteU16(uint16_t v) {
    WriteBytes({reinterpret_cast<const uint8_t*>(&v), sizeof v});
}

void ArchiveWriter::WriteU32(uint32_t v) {
    WriteBytes({reinterpret_cast<const uint8_t*>(&v), sizeof v});
}

void ArchiveWriter::WriteString(std::string_view text) {
    const size_t n = text.size();
    if (n < kLongLengthByte) {
        bytes_.push_back(static_cast<uint8_t>(n));
    } else {
        bytes_.push_back(kLongLengthByte);
        if (n < kWideStringWord) {
            WriteU16(static_cast<uint16_t>(n));
        } else {
            WriteU16(kHugeLengthWord);
            WriteU32(static_cast<uint32_t>(n));
        }
    }
    WriteBytes({reinterpret_cast<const uint8_t*>(text.data()), n});
}

void ArchiveWriter::WriteBytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

bool ArchiveReader::Take(void* out, size_t n) {
    if (failed_ || n > bytes_.size() - position_) {
        failed_ = true;
        return false;
    }
    std::memcpy(out, bytes_.data() + position_, n);
    position_ += n;
    return true;
}

bool ArchiveReader::ReadU16(uint16_t& v) { return Take(&v, sizeof v); }

bool ArchiveReader::ReadU32(uint32_t& v) { return Take(&v, sizeof v); }

bool ArchiveReader::ReadString(std::string& text, size_t maxLength) {
    uint8_t first = 0;
    if (!Take(&first, 1)) return false;
    size_t n = first;
    if (first == kLongLengthByte) {
        uint16_t word = 0;
        if (!ReadU16(word)) return false;
        n = word;
        if (word == kWideStringWord) {
            failed_ = true;
            return false;
        }
        if (word == kHugeLengthWord) {
            uint32_t dword = 0;
            if (!ReadU32(dword)) return false;
            n = dword;
        }
    }
    // Checked before anything is allocated: a damaged length must not make
    // the reader reserve gigabytes.
    if (n > maxLength || n > bytes_.size() - position_) {
        failed_ = true;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(bytes_.data() + position_), n);
    position_ += n;
    return true;
}
