/*
 * Gives the packet-list reader forward-only windows of bytes. The memory source slices its span in
 * place. The buffered sources fill a buffer of their own through Pull, which the stream and
 * compressed sources pass on to the reader underneath.
 */
#include "packetlist/packet_list_byte_source.h"

#include <algorithm>
#include <cstring>

#include "foundation/values/byte_stream.h"
#include "packetlist/compressed_file.h"

std::span<const uint8_t> MemoryByteSource::Peek(size_t want) {
    // Clamped to what is left, so a want past the end yields a shorter span, and an empty one at
    // the end.
    return bytes_.subspan(position_, std::min(want, bytes_.size() - position_));
}

void MemoryByteSource::Skip(size_t n) { position_ += std::min(n, bytes_.size() - position_); }

std::span<const uint8_t> BufferedByteSource::Peek(size_t want) {
    // Loops because one pull may bring fewer bytes than asked for. It stops once the window is
    // full, at the end, or after an error, and a short window is then returned.
    while (end_ - begin_ < want && !atEnd_ && !failed_) {
        if (begin_ > 0 && buffer_.size() - begin_ < want) {
            // Room behind the taken bytes: move what is left to the front.
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size()) {
            // Full of bytes that really arrived: only now may it grow.
            const size_t grown = std::max(buffer_.size() * 2, chunk_);
            // Grows by doubling but never past what this window needs, or one chunk. Example:
            // chunk 4096, want 10000, a full buffer of 4096 from 0 grows to min(8192, 10000) =
            // 8192, and on the next full pass to min(16384, 10000) = 10000.
            buffer_.resize(std::min(grown, std::max(begin_ + want, chunk_)));
        }
        size_t count = 0;
        if (!Pull({buffer_.data() + end_, buffer_.size() - end_}, count)) {
            failed_ = true;
        }
        end_ += count;
        // A pull of zero bytes marks the end; a failed pull has already set failed_, so either
        // case ends the loop.
        if (count == 0) atEnd_ = true;
    }
    return {buffer_.data() + begin_, std::min(want, end_ - begin_)};
}

void BufferedByteSource::Skip(size_t n) {
    n = std::min(n, end_ - begin_);
    begin_ += n;
    position_ += n;
    // Once every byte read has been taken, the next pull fills from the front and nothing needs
    // moving.
    if (begin_ == end_) begin_ = end_ = 0;
}

namespace {

// Large pulls for large files; a small file needs no more than itself.
constexpr size_t kLargestStreamChunk = 256 * 1024;
constexpr size_t kSmallestStreamChunk = 4 * 1024;

// The chunk is what remains of the stream, clamped to 4 KiB to 256 KiB: a 1000-byte stream gets
// 4096, and a 10 MiB one 262144.
size_t StreamChunk(const ByteStream& stream) {
    const uint64_t size = stream.Size();
    const uint64_t left = size > stream.Position() ? size - stream.Position() : 0;
    return static_cast<size_t>(
        std::clamp<uint64_t>(left, kSmallestStreamChunk, kLargestStreamChunk));
}

}  // namespace

StreamByteSource::StreamByteSource(ByteStream& stream)
    : BufferedByteSource(StreamChunk(stream)), stream_(stream) {}

bool StreamByteSource::Pull(std::span<uint8_t> out, size_t& count) {
    return stream_.Read(out, count);
}

bool CompressedByteSource::Pull(std::span<uint8_t> out, size_t& count) {
    return stream_.Read(out, count);
}
