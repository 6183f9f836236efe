/*
 * Builds small pcap and pcapng files byte by byte with Bytes and checks the text
 * DescribeCaptureDamage gives for each. It takes the file's bytes, the offset where a reader
 * stopped and that reader's message. Each case breaks a file at a known spot, and the expected
 * text names the frame or block and its byte offset. When nothing in the bytes explains the stop,
 * the text only quotes the reader. A pcap header is 24 bytes and each record is 16 plus its bytes;
 * a pcapng file opens with 48 bytes and each packet block adds 32 plus its frame.
 */
#include "platform/capture/capture_file_damage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {
namespace {

// Little- or big-endian capture file bytes, built word by word.
struct Bytes {
    // Sets the byte order of every later Word; it can be switched midway to write a section in the
    // other order.
    bool bigEndian = false;
    std::string data;

    Bytes& Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Little-endian writes the low byte first (shifts 0, 8, 16, 24), big-endian the high
            // byte first; the char cast keeps only the low 8 bits of each shifted value.
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            data += static_cast<char>(v >> shift);
        }
        return *this;
    }
    Bytes& Fill(size_t n) {
        // Every filler byte is 0x42, so filler read as a length word gives 0x42424242, the
        // 1111638594 of the lost-step cases.
        data.append(n, '\x42');
        return *this;
    }
    Bytes& Cut(size_t n) {
        // Drops bytes from the end so the file stops inside a header or frame; n must not exceed
        // the current size.
        data.resize(data.size() - n);
        return *this;
    }

    // pcap: the file header (snap length 65535, Ethernet), then records.
    Bytes& PcapHeader() {
        // 24 bytes: magic, version, two zero words, snap length 65535 and link type 1.
        return Word(0xA1B2C3D4).Word(0x00040002).Word(0).Word(0).Word(65535).Word(1);
    }
    Bytes& Record(uint32_t caplen, uint32_t wire, size_t bytes) {
        // A 16-byte record header (seconds, microseconds, captured length, wire length) and then
        // `bytes` filler bytes, which need not match the captured length the header claims.
        return Word(1700000000).Word(0).Word(caplen).Word(wire).Fill(bytes);
    }
    Bytes& Record(uint32_t length) { return Record(length, length, length); }

    // pcapng: a section header (28 bytes), an interface (20), packet blocks
    // of 32 + frame bytes.
    Bytes& Section() {
        // 28 bytes: block type, length, byte-order mark, version, an unknown section length (all
        // ones) and the closing length.
        return Word(0x0A0D0D0A).Word(28).Word(0x1A2B3C4D).Word(1).Word(~0u).Word(~0u).Word(28);
    }
    Bytes& Interface() { return Word(1).Word(20).Word(1).Word(65535).Word(20); }
    Bytes& Packet(uint32_t caplen, uint32_t frameBytes) {
        // 28 header bytes plus the 4-byte closing length make the 32: Packet(60) is 92 bytes, so
        // after the 48-byte opening the next block starts at byte 140.
        const uint32_t length = 32 + frameBytes;
        return Word(6)
            .Word(length)
            .Word(0)
            .Word(0)
            .Word(0)
            .Word(caplen)
            .Word(caplen)
            .Fill(frameBytes)
            .Word(length);
    }
    Bytes& Packet(uint32_t length) { return Packet(length, length); }

    // Views the string's bytes as unsigned; the span is valid only while this Bytes lives and its
    // data is unchanged.
    std::span<const uint8_t> Span() const {
        return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
    }
};

Bytes Pcap(bool bigEndian = false) { return Bytes{bigEndian, {}}.PcapHeader(); }
Bytes Pcapng() { return Bytes{}.Section().Interface(); }

TEST(CaptureFileDamage, SaysWhereAPcapFileWentWrong) {
    const struct {
        const char* what;
        Bytes file;
        uint64_t stoppedAt;
        std::string expected;
    } cases[] = {
        {"header cut", Pcap().Record(60).Word(1).Word(2).Cut(2), 100,
         "the file ends inside the header of frame 2 (byte 100): 6 of its 16 bytes are there"},
        {"frame cut", Pcap().Record(60).Record(60).Cut(10), 100,
         "the file ends inside frame 2 (byte 100): it claims 60 bytes, 50 are there"},
        {"over the limit", Pcap().Record(60).Record(70000), 100,
         "frame 2 (byte 100) claims 70000 bytes, more than the file's frame limit of 65535"},
        // An empty record whose bytes were written all the same: the reader
        // takes frame data for the next header.
        {"lost step", Pcap().Record(0, 60, 60).Record(60), 40,
         "frame 2 (byte 40) claims 1111638594 bytes, more than the file's frame limit of 65535; "
         "frame 1 before it (byte 24) records none of its 60 bytes, which is likely where the "
         "file went wrong"},
        {"lost step, big-endian", Pcap(true).Record(0, 60, 60).Record(60), 40,
         "frame 2 (byte 40) claims 1111638594 bytes, more than the file's frame limit of 65535; "
         "frame 1 before it (byte 24) records none of its 60 bytes, which is likely where the "
         "file went wrong"},
        {"whole records", Pcap().Record(60).Record(60), 100,
         "the file cannot be read beyond byte 100 (the reader's text)"},
        {"stop between records", Pcap().Record(60).Record(60), 101,
         "the file cannot be read beyond byte 101 (the reader's text)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeCaptureDamage(c.file.Span(), c.stoppedAt, "the reader's text"),
                  c.expected)
            << c.what;
    }
}

TEST(CaptureFileDamage, SaysWhereAPcapngFileWentWrong) {
    Bytes badTrailer = Pcapng().Packet(60).Packet(60);
    // Overwrites the low byte of the second packet's closing length (little-endian, so the first
    // of the last four bytes): 92 becomes 8 in the block that starts at 140.
    badTrailer.data[badTrailer.data.size() - 4] = 8;
    Bytes noMark = Pcapng().Packet(60).Section();
    // Byte 8 of the section header at 140 starts its byte-order mark; zeroing it leaves a mark in
    // neither order.
    noMark.data[140 + 8] = 0;
    // A second section in the other byte order; its blocks read in that order.
    Bytes bigEndianSection = Pcapng().Packet(60);
    bigEndianSection.bigEndian = true;
    // After the first packet, which ends at 140, come a big-endian section (28 bytes) and
    // interface (20), so the block with length 13 starts at 188.
    bigEndianSection.Section().Interface().Word(6).Word(13);

    const struct {
        const char* what;
        Bytes file;
        uint64_t stoppedAt;
        std::string expected;
    } cases[] = {
        {"header cut", Pcapng().Word(6).Fill(1), 48,
         "the file ends inside the header of the block at byte 48: 5 of its 8 bytes are there"},
        {"zero length", Pcapng().Word(6).Word(0).Fill(20), 48,
         "the block at byte 48 gives a length of 0, which no block can have"},
        {"odd length", Pcapng().Word(6).Word(13).Fill(20), 48,
         "the block at byte 48 gives a length of 13, which no block can have"},
        {"block cut", Pcapng().Packet(60).Cut(42), 48,
         "the file ends inside the block at byte 48: it claims 92 bytes, 50 are there"},
        {"closing length", std::move(badTrailer), 140,
         "the block at byte 140 gives its length as 92 at its start and 8 at its end"},
        {"captured bytes", Pcapng().Packet(100, 60), 48,
         "the packet block at byte 48 claims 100 captured bytes, more than its 92 bytes hold"},
        {"byte-order mark", std::move(noMark), 140,
         "the section header at byte 140 has no byte-order mark"},
        {"other byte order", std::move(bigEndianSection), 140,
         "the block at byte 188 gives a length of 13, which no block can have"},
        {"whole blocks", Pcapng().Packet(60), 48,
         "the file cannot be read beyond byte 48 (the reader's text)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeCaptureDamage(c.file.Span(), c.stoppedAt, "the reader's text"),
                  c.expected)
            << c.what;
    }
}

TEST(CaptureFileDamage, OtherBytesOnlyQuoteTheReader) {
    const std::vector<uint8_t> junk = {1, 2, 3};
    // Three bytes carry neither format's magic, so only the stop offset and the reader's text are
    // given; with empty reader text the parentheses go too.
    EXPECT_EQ(DescribeCaptureDamage(junk, 0, "bad"), "the file cannot be read beyond byte 0 (bad)");
    EXPECT_EQ(DescribeCaptureDamage({}, 0, ""), "the file cannot be read beyond byte 0");
}

}  // namespace
}  // namespace platform
