/*
 * Writes and reads the archive form of descriptions: values in the machine's byte order, and
 * strings with a variable-width length prefix. The reader keeps a sticky failure flag, so one
 * short or bad field fails every later read.
 */
#include "capture/device_info_archive.h"

#include <cstring>

void ArchiveWriter::WriteU16(uint16_t v) {
    WriteBytes({reinterpret_cast<const uint8_t*>(&v), sizeof v});
}

void ArchiveWriter::WriteU32(uint32_t v) {
    WriteBytes({reinterpret_cast<const uint8_t*>(&v), sizeof v});
}

void ArchiveWriter::WriteLength(size_t n) {
    // Short lengths take one byte; longer ones take the marker byte and a 16-bit word; anything
    // from kArchiveWideStringWord up takes the marker, kArchiveHugeLengthWord and a 32-bit length.
    if (n < kArchiveLongLengthByte) {
        bytes_.push_back(static_cast<uint8_t>(n));
        return;
    }
    bytes_.push_back(kArchiveLongLengthByte);
    if (n < kArchiveWideStringWord) {
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU16(kArchiveHugeLengthWord);
        WriteU32(static_cast<uint32_t>(n));
    }
}

void ArchiveWriter::WriteString(std::string_view text) {
    WriteLength(text.size());
    WriteBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void ArchiveWriter::WriteWideString(std::u16string_view text) {
    // A wide string is marked by the long-length byte followed by kArchiveWideStringWord, then
    // carries its unit count and each unit as 16 bits.
    bytes_.push_back(kArchiveLongLengthByte);
    WriteU16(kArchiveWideStringWord);
    WriteLength(text.size());
    for (const char16_t unit : text) WriteU16(static_cast<uint16_t>(unit));
}

void ArchiveWriter::WriteBytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

bool ArchiveReader::Take(void* out, size_t n) {
    // Comparing n against the remaining bytes avoids an overflow of position_ + n; position_ never
    // passes the end.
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
    if (first == kArchiveLongLengthByte) {
        uint16_t word = 0;
        if (!ReadU16(word)) return false;
        n = word;
        // This reader reads only narrow text, so a wide-string marker fails the archive.
        if (word == kArchiveWideStringWord) {
            failed_ = true;
            return false;
        }
        if (word == kArchiveHugeLengthWord) {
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
