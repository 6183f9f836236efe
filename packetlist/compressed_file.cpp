/*
 * Writes and reads the block stream that the header lays out. Write copies data into a 1024-byte
 * block and hands each full block to WriteBlock, which stores either the compressor's output or
 * the raw bytes; Close writes the partial block as the last one. Read serves bytes from the
 * decoded block and calls LoadBlock once that block is used up; LoadBlock checks the header, the
 * lengths and the end of the stream. Both directions first pass any uncompressed prefix straight
 * through. Attach resets all per-stream state; after Fail every call fails, while Refuse leaves
 * the stream usable.
 */
#include "packetlist/compressed_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kCompressedFlag = 0x8000;
constexpr uint16_t kLastBlockFlag = 0x4000;
// Fourteen length bits allow up to 16383, so any payload of at most 1024 bytes fits beside the two
// flags.
constexpr uint16_t kLengthMask = 0x3FFF;

// Stores the low 16 bits of value little-endian; callers pass a length of at most 1024, possibly
// ORed with the flags.
void PutU16(uint8_t* out, size_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

size_t GetU16(const uint8_t* in) { return in[0] | (in[1] << 8); }

}  // namespace

// Only a stream being written has pending bytes; Close's result is lost here, so callers that need
// it call Close themselves.
COXCompressedFile::~COXCompressedFile() {
    if (open_ && writing_) Close();
}

const char* COXCompressedFile::ErrorText(Error error) {
    switch (error) {
        case Error::None:
            return "no error";
        case Error::NotOpen:
            return "the compressed stream is not open";
        case Error::AlreadyOpen:
            return "the compressed stream is already open";
        case Error::ReadWriteRefused:
            return "a compressed stream is either read or written, not both";
        case Error::WrongDirection:
            return "the compressed stream is open the other way";
        case Error::Io:
            return "the file could not be read or written";
        case Error::TruncatedBlock:
            return "the file ends inside a compressed block";
        case Error::OversizedBlock:
            return "a compressed block holds more than 1024 bytes";
        case Error::BadBlockLength:
            return "a compressed block does not hold the length its header says";
        case Error::DataAfterLastBlock:
            return "data follows the last block of the compressed stream";
    }
    return "unknown error";
}

bool COXCompressedFile::Fail(Error error) {
    error_ = error;
    failed_ = true;
    return false;
}

bool COXCompressedFile::Refuse(Error error) {
    error_ = error;
    return false;
}

bool COXCompressedFile::Attach(ByteStream& file, Mode mode) {
    // Both checks come before any state changes, so a refused Attach leaves an open stream as it
    // was.
    if (open_) return Refuse(Error::AlreadyOpen);
    if (mode == Mode::ReadWrite) return Refuse(Error::ReadWriteRefused);
    file_ = &file;
    open_ = true;
    writing_ = mode == Mode::Write;
    atEnd_ = false;
    lastBlockSeen_ = false;
    failed_ = false;
    error_ = Error::None;
    prefixLeft_ = uncompressedPrefix_;
    blockPos_ = 0;
    blockLength_ = 0;
    position_ = 0;
    compressor_.ResetWindow();
    return true;
}

void COXCompressedFile::Detach() {
    if (open_) Close();
    file_ = nullptr;
}

bool COXCompressedFile::Close() {
    if (!open_) return true;
    bool ok = true;
    // An empty pending block writes nothing. A stream whose length is a multiple of 1024 therefore
    // ends with a full block and no last flag, which LoadBlock accepts as end of file between
    // blocks.
    if (writing_) ok = !failed_ && (blockPos_ == 0 || WriteBlock(true));
    open_ = false;
    writing_ = false;
    blockPos_ = 0;
    blockLength_ = 0;
    return ok;
}

bool COXCompressedFile::Write(std::span<const uint8_t> bytes) {
    if (!open_) return Refuse(Error::NotOpen);
    if (!writing_) return Refuse(Error::WrongDirection);
    if (failed_ || !WritePrefix(bytes)) return false;
    while (!bytes.empty()) {
        // Example: writing 2500 bytes with no prefix fills and writes two 1024-byte blocks; the
        // other 452 bytes wait in block_ for further writes or Close.
        const size_t n = std::min(bytes.size(), kBlockSize - blockPos_);
        std::memcpy(block_.data() + blockPos_, bytes.data(), n);
        blockPos_ += n;
        position_ += n;
        bytes = bytes.subspan(n);
        if (blockPos_ == kBlockSize) {
            if (!WriteBlock(false)) return false;
            blockPos_ = 0;
        }
    }
    return true;
}

// Takes bytes by reference and moves it past the prefix part, so Write continues with only the
// bytes that belong in blocks.
bool COXCompressedFile::WritePrefix(std::span<const uint8_t>& bytes) {
    if (prefixLeft_ == 0) return true;
    const size_t n = std::min(bytes.size(), prefixLeft_);
    if (!file_->Write(bytes.first(n))) return Fail(Error::Io);
    prefixLeft_ -= n;
    position_ += n;
    bytes = bytes.subspan(n);
    return true;
}

bool COXCompressedFile::WriteBlock(bool last) {
    const size_t length = blockPos_;
    const int size = compressor_.Compress({block_.data(), length}, payload_);
    uint8_t header[4];
    size_t headerSize = 2;
    std::span<const uint8_t> payload;
    // A raw block never carries the last flag; the reader treats a raw block shorter than 1024
    // bytes as the final one.
    if (size < 0 || static_cast<size_t>(size) >= length) {
        PutU16(header, length);
        payload = {block_.data(), length};
    } else if (last) {
        PutU16(header, static_cast<size_t>(size) | kCompressedFlag | kLastBlockFlag);
        PutU16(header + 2, length);
        headerSize = 4;
        payload = {payload_.data(), static_cast<size_t>(size)};
    } else {
        PutU16(header, static_cast<size_t>(size) | kCompressedFlag);
        payload = {payload_.data(), static_cast<size_t>(size)};
    }
    if (!file_->Write({header, headerSize}) || !file_->Write(payload)) return Fail(Error::Io);
    return true;
}

bool COXCompressedFile::Read(std::span<uint8_t> out, size_t& count) {
    // count starts at 0, so a refused or failed call reports nothing read.
    count = 0;
    if (!open_) return Refuse(Error::NotOpen);
    if (writing_) return Refuse(Error::WrongDirection);
    if (failed_ || !ReadPrefix(out, count)) return false;
    while (count < out.size()) {
        if (blockPos_ < blockLength_) {
            const size_t n = std::min(out.size() - count, blockLength_ - blockPos_);
            std::memcpy(out.data() + count, block_.data() + blockPos_, n);
            blockPos_ += n;
            count += n;
            position_ += n;
        } else if (atEnd_) {
            // At the end of the stream Read returns true with count below out.size().
            break;
        } else if (!LoadBlock()) {
            return false;
        }
    }
    return true;
}

bool COXCompressedFile::ReadPrefix(std::span<uint8_t> out, size_t& count) {
    while (prefixLeft_ > 0 && count < out.size()) {
        const size_t wanted = std::min(prefixLeft_, out.size() - count);
        size_t got = 0;
        if (!file_->Read(out.subspan(count, wanted), got)) return Fail(Error::Io);
        count += got;
        position_ += got;
        prefixLeft_ -= got;
        if (got == 0) {  // the file ends inside the prefix
            prefixLeft_ = 0;
            atEnd_ = true;
        }
    }
    return true;
}

// A file read may return fewer bytes than asked, so this loops; a read of zero bytes means the
// file ends inside a block.
bool COXCompressedFile::ReadExactly(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        size_t got = 0;
        if (!file_->Read(out.subspan(done), got)) return Fail(Error::Io);
        if (got == 0) return Fail(Error::TruncatedBlock);
        done += got;
    }
    return true;
}

bool COXCompressedFile::LoadBlock() {
    uint8_t head[2];
    size_t got = 0;
    if (!file_->Read(head, got)) return Fail(Error::Io);
    // A stream that ends exactly on a block boundary stops here without error.
    if (got == 0) {  // the file ends between blocks: so does the stream
        atEnd_ = true;
        return true;
    }
    // Only the end of the file may follow the last block; anything else is
    // data this stream cannot place, and dropping it would lose it silently.
    if (lastBlockSeen_) return Fail(Error::DataAfterLastBlock);
    // A lone byte is a header cut short (a read may also stop early).
    if (got == 1 && !ReadExactly({head + 1, 1})) return false;
    const size_t header = GetU16(head);
    const size_t payloadLength = header & kLengthMask;
    const bool compressed = (header & kCompressedFlag) != 0;
    const bool last = (header & kLastBlockFlag) != 0;
    size_t declared = 0;
    if (last) {
        uint8_t length[2];
        if (!ReadExactly(length)) return false;
        declared = GetU16(length);
    }
    // This is checked before any payload is read, so a raw payload never overruns block_.
    if (payloadLength > kBlockSize) return Fail(Error::OversizedBlock);
    if (payloadLength == 0) return Fail(Error::BadBlockLength);

    size_t decoded = payloadLength;
    if (compressed) {
        const std::span<uint8_t> payload(payload_.data(), payloadLength);
        if (!ReadExactly(payload)) return false;
        // Expand's output is bounded by block_. A negative result means the decoded bytes would
        // not fit before the end marker.
        const int size = compressor_.Expand(payload, block_);
        if (size < 0) return Fail(Error::OversizedBlock);
        decoded = static_cast<size_t>(size);
    } else if (!ReadExactly({block_.data(), payloadLength})) {
        return false;
    }
    // Every block but the last holds exactly 1024 bytes; a last block says
    // how many it holds.
    if (decoded == 0 || (last && declared != decoded) ||
        (compressed && !last && decoded != kBlockSize)) {
        return Fail(Error::BadBlockLength);
    }
    blockPos_ = 0;
    blockLength_ = decoded;
    // The next LoadBlock then fails if any header follows, as a short or marked block must be
    // final.
    lastBlockSeen_ = last || decoded < kBlockSize;
    return true;
}
