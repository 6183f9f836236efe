/*
 * Checks COXCompressedFile, which stores a stream as blocks of up to 1024 bytes, each behind a
 * 16-bit little-endian header. From the expected bytes: bit 0x8000 marks a compressed payload, and
 * the low bits give the payload length. A header without that bit holds raw bytes. 0xC000 marks a
 * last compressed block and is followed by its decoded length, and a raw block shorter than 1024
 * bytes also ends the stream. WriteStream and ReadStream push data through an in-memory stream in
 * pieces of any size, and the tests cover exact bytes, round trips, a leading uncompressed prefix,
 * truncation, damaged or trailing blocks, modes and I/O failures.
 */
#include "packetlist/compressed_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

#include "foundation/values/file_byte_stream.h"
#include "foundation/values/memory_byte_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Error = COXCompressedFile::Error;

// A fixed seed makes the bytes repeatable; bytes like these do not compress, so they are stored
// raw.
Bytes Random(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

// One line repeated over and over compresses well, giving compressed blocks.
Bytes RepeatedText(size_t n) {
    constexpr std::string_view kLine =
        "Frame 17: 60 bytes on wire, Ethernet II, Src: 00:11:22:33:44:55\n";
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(kLine[i % kLine.size()]);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Writes `data` through a compressed stream in pieces of `chunk` bytes.
Bytes WriteStream(const Bytes& data, size_t chunk = 4096, size_t prefix = 0) {
    MemoryByteStream memory;
    COXCompressedFile file(prefix);
    EXPECT_TRUE(file.Attach(memory, COXCompressedFile::Mode::Write));
    for (size_t at = 0; at < data.size(); at += chunk) {
        const size_t n = std::min(chunk, data.size() - at);
        EXPECT_TRUE(file.Write({data.data() + at, n}));
    }
    EXPECT_TRUE(file.Close());
    return memory.Data();
}

struct ReadResult {
    Bytes data;
    Error error = Error::None;
};

// Reading stops at the first failure, recording LastError, or when a call returns fewer bytes than
// asked, which marks the end.
ReadResult ReadStream(const Bytes& stored, size_t chunk = 4096, size_t prefix = 0) {
    MemoryByteStream memory(stored);
    COXCompressedFile file(prefix);
    EXPECT_TRUE(file.Attach(memory, COXCompressedFile::Mode::Read));
    ReadResult result;
    Bytes buffer(chunk);
    for (;;) {
        size_t count = 0;
        const bool ok = file.Read(buffer, count);
        // The bytes are appended before ok is checked, so data delivered by a call that also fails
        // is still counted.
        result.data.insert(result.data.end(), buffer.begin(), buffer.begin() + count);
        if (!ok) {
            result.error = file.LastError();
            break;
        }
        if (count < chunk) break;
    }
    return result;
}

// A fresh compressor per call, so the result depends on this block alone. A negative result,
// meaning no fit, becomes empty.
Bytes Compressed(const Bytes& block) {
    COXCompressor c;
    Bytes out(1024);
    const int n = c.Compress(block, out);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

// Low byte first, as the headers appear in the stored streams.
Bytes U16(size_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// 1024 zero bytes compress to 111, and 0x8000 | 111 is 0x806F. Two zero blocks store identical
// bytes, so each block is compressed on its own. 1024 random bytes are stored raw behind 0x0400,
// and empty input writes nothing at all.
TEST(CompressedFile, BlockVectors) {
    const Bytes zeros = Compressed(Bytes(1024, 0));
    ASSERT_EQ(zeros.size(), 111u);
    EXPECT_EQ(WriteStream(Bytes(1024, 0)), Concat({U16(0x8000 | 111), zeros}));
    EXPECT_EQ(WriteStream(Bytes(2048, 0)), Concat({U16(0x806F), zeros, U16(0x806F), zeros}));

    const Bytes random = Random(1024, 1);
    EXPECT_EQ(WriteStream(random), Concat({U16(0x0400), random}));
    // Too short to gain anything: stored as it is, without a last-block mark.
    EXPECT_EQ(WriteStream({'A', 'A', 'A'}), (Bytes{0x03, 0x00, 'A', 'A', 'A'}));
    EXPECT_EQ(WriteStream({}), Bytes{});
}

// 1500 bytes make one full compressed block and a last one of 476 bytes. The last one carries
// 0xC000 | its size, then 476 as its decoded length.
TEST(CompressedFile, LastPartialBlockCarriesItsLength) {
    const Bytes data = RepeatedText(1500);
    const Bytes stored = WriteStream(data);
    COXCompressor c;
    Bytes first(1024);
    first.resize(static_cast<size_t>(c.Compress({data.data(), 1024}, first)));
    Bytes last(1024);
    last.resize(static_cast<size_t>(c.Compress({data.data() + 1024, 476}, last)));
    EXPECT_EQ(stored, Concat({U16(0x8000 | first.size()), first, U16(0xC000 | last.size()),
                              U16(476), last}));
    EXPECT_EQ(ReadStream(stored).data, data);
}

TEST(CompressedFile, IncompressibleBlockThenCompressibleOnes) {
    const Bytes data = Concat({Random(1024, 7), RepeatedText(3000)});
    const Bytes stored = WriteStream(data);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 2), U16(0x0400));
    // Index 1027 is the high byte of the second header: two header bytes, 1024 raw bytes, then the
    // low byte.
    EXPECT_EQ(stored[2 + 1024 + 1] & 0x80, 0x80);  // the next block is compressed
    EXPECT_EQ(ReadStream(stored).data, data);
}

TEST(CompressedFile, RoundTrips) {
    const Bytes cases[] = {
        {0x42},
        RepeatedText(1023),
        RepeatedText(1025),
        RepeatedText(10 * 1024 + 17),  // a repeated text over several blocks
        Random(5000, 3),
        Concat(
            {Bytes(1024, 0), Random(1024, 4), Bytes(100, 9), Random(2000, 5), RepeatedText(999)}),
    };
    for (const Bytes& data : cases) {
        // A chunk of 1 splits every write and read across every block boundary, while 100000 takes
        // each stream in a single call.
        for (const size_t chunk : {1u, 333u, 1024u, 100000u}) {
            const Bytes stored = WriteStream(data, chunk);
            EXPECT_EQ(stored, WriteStream(data));  // cutting the writes does not matter
            const ReadResult read = ReadStream(stored, chunk);
            EXPECT_EQ(read.error, Error::None);
            EXPECT_EQ(read.data, data) << data.size() << " bytes read in pieces of " << chunk;
        }
    }
}

TEST(CompressedFile, UncompressedPrefix) {
    const Bytes data = Concat({Bytes{'H', 'E', 'A', 'D'}, Bytes(1024, 0)});
    const Bytes stored = WriteStream(data, 3, 4);
    // HEAD is copied as is, then 0x806F appears little-endian as 0x6F, 0x80.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 6), (Bytes{'H', 'E', 'A', 'D', 0x6F, 0x80}));
    EXPECT_EQ(ReadStream(stored, 3, 4).data, data);
    // A stream shorter than the prefix reads back just the bytes it has.
    EXPECT_EQ(ReadStream({'H', 'E'}, 4096, 4).data, (Bytes{'H', 'E'}));
}

// A stream cut anywhere reads either to an error or, cut between blocks, to a
// shorter stream; never more than was written, never different bytes.
TEST(CompressedFile, TruncatedStreamsFailCleanly) {
    const Bytes data = Concat({RepeatedText(1024), Random(1024, 6), RepeatedText(600)});
    const Bytes stored = WriteStream(data);
    // Every length from 0 up cuts the stream once. A clean end is allowed only after whole
    // 1024-byte blocks, so a cut at 0 reads nothing, without error.
    for (size_t n = 0; n < stored.size(); ++n) {
        const ReadResult read = ReadStream(Bytes(stored.begin(), stored.begin() + n));
        ASSERT_LE(read.data.size(), data.size());
        EXPECT_TRUE(std::equal(read.data.begin(), read.data.end(), data.begin()));
        if (read.error != Error::None) {
            EXPECT_EQ(read.error, Error::TruncatedBlock) << "cut at " << n;
        } else {
            EXPECT_EQ(read.data.size() % 1024, 0u) << "cut at " << n;
        }
    }
}

TEST(CompressedFile, DamagedBlocksFail) {
    const Bytes zeros = Compressed(Bytes(1024, 0));
    COXCompressor big;
    Bytes overflowing(1024);
    // 2000 zeros compressed into 1024 bytes decode past the 1024-byte block limit.
    overflowing.resize(static_cast<size_t>(big.Compress(Bytes(2000, 0), overflowing)));
    const Bytes shortBits = Compressed(Bytes(1000, 0));
    const struct {
        const char* what;
        Bytes stored;
        Error error;
    } cases[] = {
        {"payload above 1024", Concat({U16(0x0401), Bytes(1025, 1)}), Error::OversizedBlock},
        {"compressed payload above 1024", Concat({U16(0x8401), Bytes(1025, 1)}),
         Error::OversizedBlock},
        {"decoding above 1024", Concat({U16(0x8000 | overflowing.size()), overflowing}),
         Error::OversizedBlock},
        {"payload cut short", Concat({U16(0x0010), Bytes(15, 1)}), Error::TruncatedBlock},
        {"length field cut short", Concat({U16(0xC010), Bytes{0x01}}), Error::TruncatedBlock},
        {"last block lies about its length", Concat({U16(0xC000 | zeros.size()), U16(1000), zeros}),
         Error::BadBlockLength},
        {"inner block decodes short", Concat({U16(0x8000 | shortBits.size()), shortBits}),
         Error::BadBlockLength},
        {"empty block", Concat({U16(0x0000), U16(0x0001), Bytes{7}}), Error::BadBlockLength},
        {"empty compressed block", Concat({U16(0xC000), U16(0)}), Error::BadBlockLength},
    };
    // Each case is read twice: the second read must fail again and deliver 0 bytes.
    for (const auto& c : cases) {
        MemoryByteStream memory(c.stored);
        COXCompressedFile file;
        ASSERT_TRUE(file.Attach(memory, COXCompressedFile::Mode::Read));
        Bytes buffer(4096);
        size_t count = 0;
        EXPECT_FALSE(file.Read(buffer, count)) << c.what;
        EXPECT_EQ(file.LastError(), c.error) << c.what;
        EXPECT_STRNE(COXCompressedFile::ErrorText(file.LastError()), "");
        EXPECT_FALSE(file.Read(buffer, count)) << c.what << ": a failed stream stays failed";
        EXPECT_EQ(count, 0u);
    }
}

// A short block or one marked last ends the stream; whatever follows it is an
// error, never dropped in silence. The bytes before it are still delivered.
TEST(CompressedFile, NothingFollowsTheLastBlock) {
    const Bytes zeros = Compressed(Bytes(1024, 0));
    const Bytes last = Compressed(Bytes(500, 0));
    const Bytes marked = Concat({U16(0xC000 | last.size()), U16(500), last});
    const struct {
        const char* what;
        Bytes stored;
        size_t delivered;
    } cases[] = {
        {"a block after a short raw block", Concat({U16(3), Bytes{1, 2, 3}, U16(1), Bytes{4}}), 3},
        {"a lone byte after a short raw block", Concat({U16(3), Bytes{1, 2, 3}, Bytes{9}}), 3},
        {"a full block after a marked last block",
         Concat({U16(0x8000 | zeros.size()), zeros, marked, U16(0x8000 | zeros.size()), zeros}),
         1524},
        {"a marked last block twice", Concat({marked, marked}), 500},
    };
    for (const auto& c : cases) {
        const ReadResult read = ReadStream(c.stored);
        EXPECT_EQ(read.error, Error::DataAfterLastBlock) << c.what;
        EXPECT_EQ(read.data.size(), c.delivered) << c.what;
    }
    // The mark also ends a stream whose last block holds 1024 bytes.
    const Bytes full = Concat({U16(0xC000 | zeros.size()), U16(1024), zeros});
    EXPECT_EQ(ReadStream(full).data, Bytes(1024, 0));
    EXPECT_EQ(ReadStream(Concat({full, Bytes{0}})).error, Error::DataAfterLastBlock);
    // After a full unmarked block a lone byte is a header cut short.
    EXPECT_EQ(ReadStream(Concat({U16(0x8000 | zeros.size()), zeros, Bytes{0}})).error,
              Error::TruncatedBlock);
}

// A block that decodes to fewer than 1024 bytes without the last-block mark is
// not an end: read in pieces that stop right at it, the stream still fails.
TEST(CompressedFile, ShortUnmarkedCompressedBlockIsNotAnEnd) {
    const Bytes zeros = Compressed(Bytes(1024, 0));
    const Bytes shortBits = Compressed(Bytes(1000, 0));
    const Bytes stored =
        Concat({U16(0x8000 | zeros.size()), zeros, U16(0x8000 | shortBits.size()), shortBits});
    // With chunk 1024, the first read returns exactly 1024 and reading goes on, so the short block
    // still fails on the next call.
    for (const size_t chunk : {1024u, 4096u}) {
        const ReadResult read = ReadStream(stored, chunk);
        EXPECT_EQ(read.error, Error::BadBlockLength) << chunk;
        EXPECT_EQ(read.data, Bytes(1024, 0)) << chunk;
    }
}

// Write before Attach fails with NotOpen. ReadWrite is refused and leaves the file closed. A
// second Attach fails with AlreadyOpen, and reading a writer or writing a reader fails with
// WrongDirection.
TEST(CompressedFile, ModesAndStates) {
    MemoryByteStream memory;
    COXCompressedFile file;
    uint8_t byte = 0;
    size_t count = 0;
    EXPECT_FALSE(file.Write({&byte, 1}));
    EXPECT_EQ(file.LastError(), Error::NotOpen);
    EXPECT_FALSE(file.Attach(memory, COXCompressedFile::Mode::ReadWrite));
    EXPECT_EQ(file.LastError(), Error::ReadWriteRefused);
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Attach(memory, COXCompressedFile::Mode::Write));
    EXPECT_FALSE(file.Attach(memory, COXCompressedFile::Mode::Write));
    EXPECT_EQ(file.LastError(), Error::AlreadyOpen);
    EXPECT_TRUE(file.Write({&byte, 1}));
    EXPECT_FALSE(file.Read({&byte, 1}, count));
    EXPECT_EQ(file.LastError(), Error::WrongDirection);
    file.Detach();

    ASSERT_TRUE(file.Attach(memory, COXCompressedFile::Mode::Read));
    EXPECT_FALSE(file.Write({&byte, 1}));
    EXPECT_EQ(file.LastError(), Error::WrongDirection);
    EXPECT_TRUE(file.Close());
}

TEST(CompressedFile, DetachWritesThePendingBlock) {
    MemoryByteStream memory;
    // The compressed stream starts at the memory stream's current position, after these four
    // bytes.
    memory.Write(Bytes{'T', 'I', 'M', 'E'});  // the packet-list file's own bytes come first
    {
        COXCompressedFile file;
        ASSERT_TRUE(file.Attach(memory, COXCompressedFile::Mode::Write));
        EXPECT_TRUE(file.Write(Bytes{1, 2}));
        // Detach writes the 2 pending bytes as a raw block with header 0x0002.
        file.Detach();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(memory.Data(), (Bytes{'T', 'I', 'M', 'E', 0x02, 0x00, 1, 2}));
    memory.Seek(4);
    COXCompressedFile file;
    ASSERT_TRUE(file.Attach(memory, COXCompressedFile::Mode::Read));
    Bytes out(8);
    size_t count = 0;
    EXPECT_TRUE(file.Read(out, count));
    EXPECT_EQ(count, 2u);
    // Position reports 2 bytes delivered, not the offset 8 in the underlying stream.
    EXPECT_EQ(file.Position(), 2u);
}

// A file that accepts a set number of bytes, then fails.
class FailingStream : public MemoryByteStream {
  public:
    // A write larger than the remaining budget fails whole and stores nothing; every read fails.
    explicit FailingStream(size_t budget) : budget_(budget) {}
    bool Write(std::span<const uint8_t> bytes) override {
        if (bytes.size() > budget_) return false;
        budget_ -= bytes.size();
        return MemoryByteStream::Write(bytes);
    }
    bool Read(std::span<uint8_t>, size_t& count) override {
        count = 0;
        return false;
    }

  private:
    size_t budget_;
};

TEST(CompressedFile, FileErrorsAreReported) {
    {
        FailingStream stream(100);
        COXCompressedFile file;
        ASSERT_TRUE(file.Attach(stream, COXCompressedFile::Mode::Write));
        // 1024 bytes complete a block, which is written during Write; it does not fit in 100
        // bytes, so Write fails with Io and Close fails too.
        EXPECT_FALSE(file.Write(Random(1024, 8)));
        EXPECT_EQ(file.LastError(), Error::Io);
        EXPECT_FALSE(file.Close());
    }
    {
        FailingStream stream(1000);
        COXCompressedFile file;
        ASSERT_TRUE(file.Attach(stream, COXCompressedFile::Mode::Write));
        // 1000 bytes stay pending, and Close fails because the block plus its header does not fit
        // in a budget of 1000.
        EXPECT_TRUE(file.Write(Random(1000, 8)));  // pending, not yet written
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(file.LastError(), Error::Io);
    }
    {
        FailingStream stream(0);
        COXCompressedFile file;
        ASSERT_TRUE(file.Attach(stream, COXCompressedFile::Mode::Read));
        Bytes out(10);
        size_t count = 0;
        EXPECT_FALSE(file.Read(out, count));
        EXPECT_EQ(file.LastError(), Error::Io);
    }
}

TEST(CompressedFile, ThroughAFile) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vexa_compressed_" + std::to_string(::getpid()));
    const Bytes data = Concat({RepeatedText(4000), Random(1500, 9)});
    {
        FileByteStream out;
        ASSERT_TRUE(out.Open(path, FileByteStream::Mode::Create));
        COXCompressedFile file;
        ASSERT_TRUE(file.Attach(out, COXCompressedFile::Mode::Write));
        ASSERT_TRUE(file.Write(data));
        ASSERT_TRUE(file.Close());
        ASSERT_TRUE(out.Close());
    }
    FileByteStream in;
    ASSERT_TRUE(in.Open(path, FileByteStream::Mode::Read));
    COXCompressedFile file;
    ASSERT_TRUE(file.Attach(in, COXCompressedFile::Mode::Read));
    // The buffer is 10 bytes larger than the data, so one Read returns everything with count equal
    // to the data size.
    Bytes read(data.size() + 10);
    size_t count = 0;
    EXPECT_TRUE(file.Read(read, count));
    read.resize(count);
    EXPECT_EQ(read, data);
    std::filesystem::remove(path);
}

}  // namespace
