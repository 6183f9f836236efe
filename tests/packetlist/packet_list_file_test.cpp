/*
 * Tests the packet-list file format end to end: the writer's bytes for versions 1 to 4, plain and
 * compressed bodies, adapter descriptions stored once and then named by index, and reading through
 * a byte stream, a span of memory or a path with an optional sliding mapping. Helpers build
 * records, header bytes and class references by hand, so the expected files are spelled out byte
 * by byte rather than taken from the writer. Load reads each file through the stream and through
 * the span and checks that the two agree, so most tests cover both readers at once. Later tests
 * cut, patch and extend files, and check which error results and how many records arrive before
 * it, along with older files, capture files, notes and the error texts.
 */
#include "packetlist/packet_list_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/device_info.h"
#include "capture/large_mapped_file.h"
#include "foundation/values/memory_byte_stream.h"
#include "packetlist/compressed_file.h"
#include "packetlist/packet_list_file_reader.h"
#include "packetlist/packet_list_file_writer.h"
#include "platform/capture/replay_file.h"
#include "resources/string_table.h"
#include "tests/shared_captures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value's bytes in host order; the expected layouts are little-endian, so these tests
// assume a little-endian host.
void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }
void Append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void AppendText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
template <typename T>
void AppendLE(Bytes& out, T value) {
    uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    out.insert(out.end(), raw, raw + sizeof value);
}

// The record head is 16 bytes: an 8-byte timestamp, a 4-byte lost count and 4 zero bytes, followed
// by the frame. A 15-byte record is therefore too short for the writer.
Bytes MakeRecord(uint64_t timestamp, uint32_t lost, Bytes frame) {
    Bytes record;
    AppendLE(record, timestamp);
    AppendLE(record, lost);
    AppendLE(record, uint32_t{0});
    Append(record, frame);
    return record;
}

std::unique_ptr<CLanDeviceInfo> MakeDevice(const char* name, uint32_t index) {
    auto info = std::make_unique<CLanDeviceInfo>();
    info->SetDefaults();
    info->adapterName = name;
    info->SetSourceIndex(index);
    return info;
}

// The fields of a description as the archive writes them; they follow the class reference in a
// record.
Bytes FieldsOf(const CDeviceInfo& info) {
    ArchiveWriter writer;
    info.Serialize(writer);
    return writer.Bytes();
}

// A new class reference as the tests write it: the 0xFF 0xFF and 0x01 0x00 bytes as in the
// expected files, then the 2-byte length 14 (0x0E) and the 14 characters of the class name.
Bytes NewClassReference(const CDeviceInfo& info) {
    Bytes out = {0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00};
    AppendText(out, "CLanDeviceInfo");
    Append(out, FieldsOf(info));
    return out;
}

// Loads the time reference from its stored form: scale, offset and base in that order, read as the
// form version 4 uses.
CTimeReference MakeTime(double scale, int64_t offset, int64_t base) {
    Bytes stored;
    AppendLE(stored, scale);
    AppendLE(stored, offset);
    AppendLE(stored, base);
    CTimeReference time;
    time.Load(stored, 4);
    return time;
}

// The date note is empty and the comment is "café" in UTF-8, which the file holds with é as the
// single byte 0xE9.
PacketListHeader MakeHeader(uint16_t version, bool compressed) {
    PacketListHeader header;
    header.version = version;
    header.compressed = compressed;
    header.computerNote = "host";
    header.dateNote = "";
    header.commentNote = "caf\xC3\xA9";  // UTF-8 in memory, one byte 0xE9 in the file
    header.timeReference = MakeTime(1.0, 3'600'000'000, 250);
    return header;
}

// The header bytes the format gives for MakeHeader, up to the records.
Bytes ExpectedHeader(uint16_t version, bool compressed) {
    Bytes out;
    AppendText(out, "VEXA_DATA");
    Append(out, {0, 0});
    AppendLE(out, version);
    if (version >= 2) AppendLE(out, uint32_t{compressed ? 1u : 0u});
    if (version >= 3) Append(out, {4, 'h', 'o', 's', 't', 0, 4, 'c', 'a', 'f', 0xE9});
    AppendLE(out, 1.0);
    if (version >= 4) {
        AppendLE(out, int64_t{3'600'000'000});
        AppendLE(out, int64_t{250});
    } else {
        // Before version 4 the offset is stored in whole seconds: 3'600'000'000 µs is 3600.
        AppendLE(out, uint32_t{3600});
    }
    return out;
}

struct Packet {
    const CDeviceInfo* device;
    uint32_t flags;
    Bytes record;
};

// Failures are EXPECTs rather than ASSERTs, so the bytes written so far are still returned to the
// caller.
Bytes WriteFile(const PacketListHeader& header, const std::vector<Packet>& packets) {
    MemoryByteStream memory;
    CPacketListFileWriter writer;
    EXPECT_TRUE(writer.Begin(memory, header));
    for (const Packet& p : packets) EXPECT_TRUE(writer.WriteRecord(p.device, p.flags, p.record));
    EXPECT_TRUE(writer.Finish());
    return memory.Data();
}

// Fields are copied out of the record the reader hands over, so later checks depend on nothing the
// reader keeps.
struct Received {
    const CDeviceInfo* device;
    std::string adapterName;
    uint32_t flags;
    Bytes record;
    uint64_t fileOffset;
    bool bytesStay;
    // ownBytes were handed out, over the same bytes as the record.
    bool own;
};

// Collects every record, or stops the load by returning false once limit records are stored.
class Collector : public PacketRecordConsumer {
  public:
    explicit Collector(size_t limit = SIZE_MAX) : limit_(limit) {}
    bool OnPacketRecord(const PacketListRecord& r) override {
        // With limit 2 the first two calls store their record and the third returns false without
        // storing, so exactly 2 are kept.
        if (received.size() == limit_) return false;
        // own is true only when ownBytes is non-empty and covers exactly the record's bytes, at
        // the same address and with the same size.
        const bool own = !r.ownBytes.empty() && r.ownBytes.data() == r.record.data() &&
                         r.ownBytes.size() == r.record.size();
        received.push_back({r.device, r.device->adapterName, r.flags,
                            Bytes(r.record.begin(), r.record.end()), r.fileOffset, r.bytesStay,
                            own});
        return true;
    }
    std::vector<Received> received;

  private:
    size_t limit_;
};

struct Loaded {
    PacketListReadResult result;
    std::vector<Received> packets;
};

// Reads through the stream path and the in-place path; both must agree.
Loaded Load(const Bytes& file, CPacketListFileReader& reader) {
    Collector fromStream, inPlace;
    MemoryByteStream memory(file);
    // Members of a braced list are set in order, so Read fills fromStream before its received list
    // is copied.
    Loaded loaded{reader.Read(memory, fromStream), fromStream.received};
    // Only the error, the record count, the record bytes and the offsets are compared; devices and
    // flags come from the stream read alone.
    const PacketListReadResult again = reader.Read(std::span<const uint8_t>(file), inPlace);
    EXPECT_EQ(again.error, loaded.result.error);
    EXPECT_EQ(again.records, loaded.result.records);
    EXPECT_EQ(inPlace.received.size(), loaded.packets.size());
    for (size_t i = 0; i < std::min(inPlace.received.size(), loaded.packets.size()); ++i) {
        EXPECT_EQ(inPlace.received[i].record, loaded.packets[i].record) << i;
        EXPECT_EQ(inPlace.received[i].fileOffset, loaded.packets[i].fileOffset) << i;
    }
    return loaded;
}

class PacketListFileTest : public ::testing::Test {
  protected:
    std::unique_ptr<CLanDeviceInfo> eth0_ = MakeDevice("eth0", 0);
    std::unique_ptr<CLanDeviceInfo> eth1_ = MakeDevice("eth1", 1);
    // r2_ has a lost count of 7, so its record head differs from the others' by more than the
    // timestamp.
    Bytes r1_ = MakeRecord(1000, 0, {0xAA, 0xBB, 0xCC});
    Bytes r2_ = MakeRecord(2000, 7, {0x01});
    Bytes r3_ = MakeRecord(3500, 0, {0x10, 0x20, 0x30, 0x40});
    // Two adapters; the third record refers back to the first adapter by index.
    std::vector<Packet> TwoAdapters() const {
        // Flags 0x10001 has a bit above 16, which the file drops; the golden test checks that only
        // 0x0001 survives.
        return {{eth0_.get(), 0x10001, r1_}, {eth1_.get(), 0, r2_}, {eth0_.get(), 0x2, r3_}};
    }
    CPacketListFileReader reader_;
};

TEST_F(PacketListFileTest, EmptyListIsHeaderTimeBlockAndEndMark) {
    // With no records the file is the header, then the 12 zero bytes of the end mark.
    const Bytes file = WriteFile(MakeHeader(4, false), {});
    Bytes expected = ExpectedHeader(4, false);
    Append(expected, Bytes(12, 0));
    ASSERT_EQ(file, expected);

    const Loaded loaded = Load(file, reader_);
    ASSERT_TRUE(loaded.result.Ok()) << loaded.result.Message();
    EXPECT_EQ(loaded.result.kind, PacketListFileKind::kPacketList);
    EXPECT_TRUE(loaded.packets.empty());
    const PacketListHeader& header = loaded.result.header;
    EXPECT_EQ(header.version, 4);
    EXPECT_FALSE(header.compressed);
    EXPECT_EQ(header.computerNote, "host");
    EXPECT_EQ(header.dateNote, "");
    EXPECT_EQ(header.commentNote, "caf\xC3\xA9");
    EXPECT_EQ(header.timeReference.Scale(), 1.0);
    EXPECT_EQ(header.timeReference.Offset(), 3'600'000'000);
    EXPECT_EQ(header.timeReference.Base(), 250);
}

TEST_F(PacketListFileTest, GoldenRecordsOfEveryVersion) {
    // Versions 1 and 2 have no notes and no record flags, so they read back with an empty computer
    // note and flags 0.
    for (uint16_t version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        const Bytes file = WriteFile(MakeHeader(version, false), TwoAdapters());
        Bytes expected = ExpectedHeader(version, false);
        // Each record is the adapter reference, then the 4-byte flags from version 3 on, then the
        // 4-byte length and the record itself.
        auto record = [&](const Bytes& reference, uint32_t flags, const Bytes& r) {
            Append(expected, reference);
            if (version >= 3) AppendLE(expected, flags);
            AppendLE(expected, static_cast<uint32_t>(r.size()));
            Append(expected, r);
        };
        Bytes classRef = {0x01, 0x80};  // class 1: a new object, index 3
        Append(classRef, FieldsOf(*eth1_));
        record(NewClassReference(*eth0_), 0x0001, r1_);  // class 1, object 2; flags cut to 16 bits
        // Offset of the first record's bytes, just past its length field; fileOffset must point
        // there.
        const size_t firstRecord = expected.size() - r1_.size();
        record(classRef, 0, r2_);
        record({0x02, 0x00}, 0x2, r3_);  // object 2 again
        Append(expected, Bytes(12, 0));
        ASSERT_EQ(file, expected);

        const Loaded loaded = Load(file, reader_);
        ASSERT_TRUE(loaded.result.Ok()) << loaded.result.Message();
        ASSERT_EQ(loaded.packets.size(), 3u);
        EXPECT_EQ(loaded.result.records, 3u);
        EXPECT_EQ(loaded.packets[0].record, r1_);
        EXPECT_EQ(loaded.packets[1].record, r2_);
        EXPECT_EQ(loaded.packets[2].record, r3_);
        EXPECT_EQ(loaded.packets[0].adapterName, "eth0");
        EXPECT_EQ(loaded.packets[1].adapterName, "eth1");
        EXPECT_EQ(loaded.packets[1].device->sourceIndex, 1u);
        // The third record names the first adapter again by index, so it must resolve to the very
        // same description object, not an equal copy.
        EXPECT_EQ(loaded.packets[2].device, loaded.packets[0].device);
        EXPECT_NE(loaded.packets[1].device, loaded.packets[0].device);
        EXPECT_EQ(loaded.packets[0].flags, version >= 3 ? 0x0001u : 0u);
        EXPECT_EQ(loaded.packets[2].flags, version >= 3 ? 0x2u : 0u);
        EXPECT_EQ(loaded.packets[0].fileOffset, firstRecord);

        const PacketListHeader& header = loaded.result.header;
        EXPECT_EQ(header.version, version);
        EXPECT_EQ(header.computerNote, version >= 3 ? "host" : "");
        EXPECT_EQ(header.timeReference.Offset(), 3'600'000'000);
        // Before version 4 there is no stored base: it is the first packet's time.
        EXPECT_EQ(header.timeReference.Base(), version >= 4 ? 250 : 1000);
    }
}

// Reading from a span hands out views into the caller's bytes: bytesStay is true, ownBytes is not
// given, and each record sits at its fileOffset.
TEST_F(PacketListFileTest, InPlaceReadingHandsOutTheFileBytes) {
    const Bytes file = WriteFile(MakeHeader(4, false), TwoAdapters());
    Collector collector;
    ASSERT_TRUE(reader_.Read(std::span<const uint8_t>(file), collector).Ok());
    ASSERT_EQ(collector.received.size(), 3u);
    for (const Received& r : collector.received) {
        EXPECT_TRUE(r.bytesStay);
        EXPECT_FALSE(r.own) << "the caller's memory is never handed on for changing";
        EXPECT_EQ(Bytes(file.begin() + r.fileOffset, file.begin() + r.fileOffset + r.record.size()),
                  r.record);
    }
}

// The header up to the time block, the compressed flag included, is written plain; only the record
// stream after it goes through the compressor.
TEST_F(PacketListFileTest, CompressedFileKeepsHeaderPlainAndCompressesTheRest) {
    const Bytes plain = WriteFile(MakeHeader(4, false), TwoAdapters());
    const Bytes compressed = WriteFile(MakeHeader(4, true), TwoAdapters());
    const Bytes header = ExpectedHeader(4, true);
    ASSERT_GE(compressed.size(), header.size());
    // Notes and time block read without decompressing anything.
    EXPECT_EQ(Bytes(compressed.begin(), compressed.begin() + header.size()), header);

    // The rest is the plain file's record stream, compressed.
    MemoryByteStream rest(Bytes(compressed.begin() + header.size(), compressed.end()));
    COXCompressedFile stream;
    ASSERT_TRUE(stream.Attach(rest, COXCompressedFile::Mode::Read));
    // The decoded body is shorter than the whole plain file, so a buffer of that size holds it;
    // count then trims it to what was decoded.
    Bytes decoded(plain.size());
    size_t count = 0;
    ASSERT_TRUE(stream.Read(decoded, count));
    decoded.resize(count);
    EXPECT_EQ(decoded, Bytes(plain.begin() + ExpectedHeader(4, false).size(), plain.end()));

    const Loaded loaded = Load(compressed, reader_);
    ASSERT_TRUE(loaded.result.Ok()) << loaded.result.Message();
    EXPECT_TRUE(loaded.result.header.compressed);
    ASSERT_EQ(loaded.packets.size(), 3u);
    EXPECT_EQ(loaded.packets[2].record, r3_);
    EXPECT_EQ(loaded.packets[2].device, loaded.packets[0].device);
    // Compressed records have no place in the file, so they carry kNoFileOffset and bytesStay is
    // false.
    EXPECT_EQ(loaded.packets[0].fileOffset, kNoFileOffset);
    EXPECT_FALSE(loaded.packets[0].bytesStay);
}

TEST_F(PacketListFileTest, ObjectReferencesOfTheLargeForm) {
    // 0x7FFF descriptions take indexes 2 to 0x8000 behind class 1; the last one
    // is referred to again through the large form.
    std::vector<std::unique_ptr<CLanDeviceInfo>> devices;
    std::vector<Packet> packets;
    // 0x7FFF descriptions, each different from the one before, so each is stored as a new object.
    for (uint32_t i = 0; i < 0x7FFF; ++i) {
        devices.push_back(MakeDevice(i % 2 ? "odd" : "even", i % 32));
        packets.push_back({devices.back().get(), 0, r2_});
    }
    packets.push_back({devices.back().get(), 1, r1_});
    const Bytes file = WriteFile(MakeHeader(4, false), packets);
    // From the end: the 12-byte end mark, the record, 8 bytes of flags and length, and the 6-byte
    // reference.
    const size_t lastRecord = file.size() - 12 - r1_.size() - 8 - 6;
    EXPECT_EQ(Bytes(file.begin() + lastRecord, file.begin() + lastRecord + 6),
              (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}));
    const Loaded loaded = Load(file, reader_);
    ASSERT_TRUE(loaded.result.Ok()) << loaded.result.Message();
    ASSERT_EQ(loaded.packets.size(), packets.size());
    EXPECT_EQ(loaded.packets.back().device, loaded.packets[0x7FFE].device);
    EXPECT_EQ(loaded.packets.back().record, r1_);

    // A class named through the large form: 0x80000000 plus its index.
    Bytes crafted = ExpectedHeader(4, false);
    Append(crafted, NewClassReference(*eth0_));
    AppendLE(crafted, uint32_t{0});
    AppendLE(crafted, static_cast<uint32_t>(r1_.size()));
    Append(crafted, r1_);
    Append(crafted, {0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80});
    Append(crafted, FieldsOf(*eth1_));
    AppendLE(crafted, uint32_t{0});
    AppendLE(crafted, static_cast<uint32_t>(r2_.size()));
    Append(crafted, r2_);
    Append(crafted, {0xFF, 0x7F, 0x03, 0x00, 0x00, 0x00});  // object 3 in the large form
    AppendLE(crafted, uint32_t{0});
    AppendLE(crafted, static_cast<uint32_t>(r3_.size()));
    Append(crafted, r3_);
    Append(crafted, Bytes(12, 0));
    const Loaded craftedLoad = Load(crafted, reader_);
    ASSERT_TRUE(craftedLoad.result.Ok()) << craftedLoad.result.Message();
    ASSERT_EQ(craftedLoad.packets.size(), 3u);
    EXPECT_EQ(craftedLoad.packets[1].adapterName, "eth1");
    EXPECT_EQ(craftedLoad.packets[2].device, craftedLoad.packets[1].device);
}

// The shared capture files must be present; the frames of four captures become records, each
// capture with its own adapter description.
TEST_F(PacketListFileTest, RealCapturesRoundTripPlainAndCompressed) {
    ASSERT_TRUE(SharedCapturesPresent());
    std::vector<std::shared_ptr<const platform::ReplayFile>> files;
    std::vector<std::unique_ptr<CLanDeviceInfo>> devices;
    std::vector<Packet> packets;
    for (const char* name : {"802.1D_spanning_tree.pcap", "EIGRP_adjacency.pcap",
                             "OSPFv2_Capture_FINAL.pcapng", "RADIUS.pcap"}) {
        std::string error;
        auto file = platform::ReplayFile::Load(SharedCapture(name), &error);
        ASSERT_TRUE(file) << name << ": " << error;
        devices.push_back(MakeDevice(name, static_cast<uint32_t>(devices.size())));
        for (size_t i = 0; i < file->FrameCount(); ++i) {
            const platform::ReplayFile::Frame& frame = file->FrameAt(i);
            const uint8_t* bytes = file->Bytes(frame);
            // Every third frame gets flag 1, and timestamps go from nanoseconds to microseconds.
            packets.push_back({devices.back().get(), static_cast<uint32_t>(i % 3 == 0),
                               MakeRecord(static_cast<uint64_t>(frame.realtimeNanos / 1000), 0,
                                          Bytes(bytes, bytes + frame.length))});
        }
        files.push_back(file);
    }
    ASSERT_GT(packets.size(), 100u);
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        const Bytes file = WriteFile(MakeHeader(4, compressed), packets);
        const Loaded loaded = Load(file, reader_);
        ASSERT_TRUE(loaded.result.Ok()) << loaded.result.Message();
        ASSERT_EQ(loaded.packets.size(), packets.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            ASSERT_EQ(loaded.packets[i].record, packets[i].record) << i;
            ASSERT_EQ(loaded.packets[i].flags, packets[i].flags) << i;
            ASSERT_EQ(loaded.packets[i].adapterName, packets[i].device->adapterName) << i;
        }
        if (compressed) {
            // The compressed file must come out smaller than the plain one for the same records.
            EXPECT_LT(file.size(), WriteFile(MakeHeader(4, false), packets).size());
        }
    }
}

TEST_F(PacketListFileTest, FileOnDiskReplacesTheOldOneOnlyWhenFinished) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexa_kpz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "list.kpz";
    // An existing file with known content, so each step can show whether it was replaced.
    std::ofstream(path, std::ios::binary) << "old";
    auto contents = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto filesInFolder = [&] {
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    };

    {  // Dropped before Finish.
        CPacketListFileWriter writer;
        ASSERT_TRUE(writer.Create(path, MakeHeader(4, true)));
        ASSERT_TRUE(writer.WriteRecord(eth0_.get(), 0, r1_));
    }
    EXPECT_EQ(contents(), "old");
    EXPECT_EQ(filesInFolder(), 1);
    {  // Failing on the way: a packet without an adapter.
        CPacketListFileWriter writer;
        ASSERT_TRUE(writer.Create(path, MakeHeader(4, false)));
        // A record with no adapter fails with BadRecord; after that the writer takes no more
        // records and Finish fails too.
        EXPECT_FALSE(writer.WriteRecord(nullptr, 0, r1_));
        EXPECT_EQ(writer.LastError(), PacketListError::BadRecord);
        EXPECT_FALSE(writer.WriteRecord(eth0_.get(), 0, r1_));
        EXPECT_FALSE(writer.Finish());
    }
    EXPECT_EQ(contents(), "old");
    EXPECT_EQ(filesInFolder(), 1);

    CPacketListFileWriter writer;
    ASSERT_TRUE(writer.Create(path, MakeHeader(4, false)));
    for (const Packet& p : TwoAdapters())
        ASSERT_TRUE(writer.WriteRecord(p.device, p.flags, p.record));
    // Only Finish puts the new list in place of the old, and the folder still holds one file.
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(filesInFolder(), 1);
    const std::string written = contents();
    EXPECT_EQ(Bytes(written.begin(), written.end()),
              WriteFile(MakeHeader(4, false), TwoAdapters()));
    Collector collector;
    const PacketListReadResult result = reader_.Read(path, collector);
    ASSERT_TRUE(result.Ok()) << result.Message();
    EXPECT_EQ(collector.received.size(), 3u);

    // The parent folder does not exist, so Create fails with CannotCreate; a read of a missing
    // path fails with CannotOpen.
    CPacketListFileWriter nowhere;
    EXPECT_FALSE(nowhere.Create(folder / "missing" / "list.kpz", MakeHeader(4, false)));
    EXPECT_EQ(nowhere.LastError(), PacketListError::CannotCreate);
    EXPECT_EQ(reader_.Read(folder / "missing.kpz", collector).error, PacketListError::CannotOpen);
    std::filesystem::remove_all(folder);
}

TEST_F(PacketListFileTest, PlainFileRecordsAreHandedOutByTheirMappedOffsetsCompressedOnesCopied) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexa_kpz_map_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Enough records that reading them back through the mapping slides the
    // window several times.
    std::vector<Packet> packets;
    // Frame sizes run from 100 to 1499 bytes, 100 + (i * 7) % 1400, so 400 records are far larger
    // than one 64 KiB mapping window.
    for (uint32_t i = 0; i < 400; ++i) {
        packets.push_back({i % 2 ? eth1_.get() : eth0_.get(), i % 5,
                           MakeRecord(i, 0, Bytes(100 + i * 7 % 1400, static_cast<uint8_t>(i)))});
    }
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        const std::filesystem::path path = folder / (compressed ? "c.kpz" : "p.kpz");
        CPacketListFileWriter writer;
        ASSERT_TRUE(writer.Create(path, MakeHeader(4, compressed)));
        for (const Packet& p : packets)
            ASSERT_TRUE(writer.WriteRecord(p.device, p.flags, p.record));
        ASSERT_TRUE(writer.Finish());

        CLargeMappedFile mapping(64 * 1024);
        Collector collector;
        const PacketListReadResult result = reader_.Read(path, collector, &mapping);
        ASSERT_TRUE(result.Ok()) << result.Message();
        // Only the plain file is read through the mapping; the compressed one leaves it without a
        // mapping.
        EXPECT_EQ(result.mapped, !compressed);
        EXPECT_EQ(mapping.HasMapping(), !compressed);
        ASSERT_EQ(collector.received.size(), packets.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            const Received& r = collector.received[i];
            ASSERT_EQ(r.record, packets[i].record) << i;
            ASSERT_EQ(r.flags, packets[i].flags) << i;
            // Records read from a path come in the reader's own buffer, plain or compressed.
            ASSERT_TRUE(r.own) << i;  // the reader's buffer
            if (compressed) continue;
            // The buffer reads the record again through the mapping by offset.
            Bytes again(r.record.size());
            ASSERT_TRUE(
                mapping.Seek(static_cast<int64_t>(r.fileOffset), CLargeMappedFile::kFromBegin));
            ASSERT_EQ(mapping.Read(again.data(), again.size()), again.size());
            ASSERT_EQ(again, packets[i].record) << i;
        }
        if (compressed) continue;
        // Cut inside record 200: the records before it, then the error.
        std::filesystem::resize_file(path, collector.received[200].fileOffset + 10);
        CLargeMappedFile cutMapping(64 * 1024);
        Collector cut;
        const PacketListReadResult cutResult = reader_.Read(path, cut, &cutMapping);
        EXPECT_EQ(cutResult.error, PacketListError::Truncated);
        EXPECT_EQ(cut.received.size(), 200u);
    }
    std::filesystem::remove_all(folder);
}

// A member saving another member's list in a shared folder writes into the
// old file. A list read from that file (and whatever shares its mapping)
// reads on from the kept old bytes: its records stay what they were, though
// the file now holds a shorter list.
TEST_F(PacketListFileTest, AListReadFromAFileSavedInPlaceReadsOnWhatItShowed) {
    // Switching user needs root, so other users skip the test.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as two users";
    constexpr uid_t kMember = 54321;
    constexpr uid_t kOwner = 54322;
    constexpr gid_t kGroup = 54330;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vexa_kpz_in_place_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The folder is open to every user, while the file below is given to another owner with mode
    // 0660, which leaves the member only group write access.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::filesystem::path path = folder / "list.kpz";
    std::vector<Packet> packets;
    for (uint32_t i = 0; i < 400; ++i) {
        packets.push_back({eth0_.get(), 0, MakeRecord(i, 0, Bytes(300, static_cast<uint8_t>(i)))});
    }
    {
        CPacketListFileWriter writer;
        ASSERT_TRUE(writer.Create(path, MakeHeader(4, false)));
        for (const Packet& p : packets)
            ASSERT_TRUE(writer.WriteRecord(p.device, p.flags, p.record));
        ASSERT_TRUE(writer.Finish());
    }
    ASSERT_EQ(::chown(path.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);

    // The member's data folder, where its save keeps the record of the write.
    const std::filesystem::path data = folder.string() + ".data";
    std::filesystem::create_directories(data);
    ASSERT_EQ(::chown(data.c_str(), kMember, kMember), 0);
    // The child does the member's read and save; the parent only checks its exit status and the
    // file left behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each failing step exits with its own code: 100 setup, 1 read, 2 share, 3 create, 4 finish or
    // no callback, 5 a changed old record, 6 a shrunk mapping.
    if (child == 0) {
        const gid_t groups[] = {kGroup};
        // Groups and gid are changed before uid, since once setuid drops root they can no longer
        // be changed.
        if (::setenv("XDG_DATA_HOME", data.c_str(), 1) != 0 || ::setgroups(1, groups) != 0 ||
            ::setgid(kMember) != 0 || ::setuid(kMember) != 0) {
            ::_exit(100);
        }
        CLargeMappedFile mapping(64 * 1024);
        Collector shown;
        if (!reader_.Read(path, shown, &mapping).Ok()) ::_exit(1);
        CLargeMappedFile sharer(64 * 1024);
        if (!sharer.ShareMapping(mapping)) ::_exit(2);
        CPacketListFileWriter writer;
        bool told = false;
        writer.OnOldBytesKept(
            [&](int kept, const struct stat& file) { told = mapping.ReadOnFromCopy(kept, file); });
        if (!writer.Create(path, MakeHeader(4, false))) ::_exit(3);
        for (size_t i = 0; i < 10; ++i) writer.WriteRecord(packets[i].device, 0, packets[i].record);
        if (!writer.Finish() || !told) ::_exit(4);
        // Every record shown before the save must read back unchanged through the sharing mapping
        // at its old offset.
        for (const Received& r : shown.received) {
            Bytes again(r.record.size());
            if (!sharer.Seek(static_cast<int64_t>(r.fileOffset), CLargeMappedFile::kFromBegin) ||
                sharer.Read(again.data(), again.size()) != again.size() || again != r.record) {
                ::_exit(5);
            }
        }
        ::_exit(sharer.Shrunk() || mapping.Shrunk() ? 6 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The owner is unchanged and only one file is in the folder, so the save went into the same
    // file, which now holds 10 records.
    EXPECT_EQ(info.st_uid, kOwner) << "written in place";
    Collector now;
    EXPECT_TRUE(reader_.Read(path, now).Ok());
    EXPECT_EQ(now.received.size(), 10u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(data);
}

TEST_F(PacketListFileTest, WriterRefusesWhatNoReaderTakes) {
    MemoryByteStream memory;
    CPacketListFileWriter writer;
    // Version 1 has no compressed flag, so a compressed header is refused with BadHeader; version
    // 5 and a note one byte over kMaxNoteBytes are refused as well.
    EXPECT_FALSE(writer.Begin(memory, MakeHeader(1, true)));  // no compressed flag in version 1
    EXPECT_EQ(writer.LastError(), PacketListError::BadHeader);
    EXPECT_FALSE(writer.Begin(memory, MakeHeader(5, false)));
    PacketListHeader longNote = MakeHeader(4, false);
    longNote.commentNote.assign(kMaxNoteBytes + 1, 'x');
    EXPECT_FALSE(writer.Begin(memory, longNote));
    // 15 bytes is one short of the 16-byte record head; kMaxStoredRecordBytes + 1 is one over the
    // limit. Exactly kMaxStoredRecordBytes is accepted.
    for (const Bytes& record : {Bytes(15, 0), Bytes(kMaxStoredRecordBytes + 1, 0)}) {
        // The same writer is started again after each refusal.
        ASSERT_TRUE(writer.Begin(memory, MakeHeader(4, false)));
        EXPECT_FALSE(writer.WriteRecord(eth0_.get(), 0, record));
        EXPECT_EQ(writer.LastError(), PacketListError::BadRecord);
    }
    ASSERT_TRUE(writer.Begin(memory, MakeHeader(4, false)));
    EXPECT_TRUE(writer.WriteRecord(eth0_.get(), 0, Bytes(kMaxStoredRecordBytes, 0)));
    EXPECT_TRUE(writer.Finish());
}

// ---- Damaged and foreign files -------------------------------------------------

TEST_F(PacketListFileTest, CutAtEveryLengthGivesAnErrorAndThePacketsBeforeTheCut) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        const Bytes file = WriteFile(MakeHeader(4, compressed), TwoAdapters());
        const Loaded whole = Load(file, reader_);
        ASSERT_TRUE(whole.result.Ok());
        // Every prefix of each file is read; whatever records arrive must equal the whole file's
        // records in order.
        for (size_t cut = 0; cut < file.size(); ++cut) {
            SCOPED_TRACE(cut);
            const Bytes part(file.begin(), file.begin() + cut);
            const Loaded loaded = Load(part, reader_);
            ASSERT_LE(loaded.packets.size(), 3u);
            for (size_t i = 0; i < loaded.packets.size(); ++i) {
                EXPECT_EQ(loaded.packets[i].record, whole.packets[i].record);
            }
            if (cut == 0) {
                EXPECT_EQ(loaded.result.error, PacketListError::EmptyFile);
            } else if (cut < kPacketListMagicBytes) {
                EXPECT_EQ(loaded.result.error, PacketListError::NotPacketListFile);
            } else if (!compressed) {
                // Only the whole file, end mark and all, reads without error.
                EXPECT_EQ(loaded.result.error,
                          cut == file.size() ? PacketListError::None : PacketListError::Truncated);
                // A record counts once the head after it is whole too, or
                // when the cut is right after it.
                size_t complete = 0;
                while (complete < 3) {
                    const Received& r = whole.packets[complete];
                    // The next record's fileOffset is just past its head, so an offset at or below
                    // the cut means that head is whole; the last record needs the whole file, end
                    // mark included.
                    const bool headAfter = complete < 2
                                               ? whole.packets[complete + 1].fileOffset <= cut
                                               : cut == file.size();
                    if (!headAfter && cut != r.fileOffset + r.record.size()) break;
                    ++complete;
                }
                EXPECT_EQ(loaded.packets.size(), complete);
            } else if (loaded.result.Ok()) {
                EXPECT_EQ(loaded.packets.size(), 3u);
            }
            EXPECT_EQ(loaded.result.records, loaded.packets.size());
            // Every failed read must come with a message.
            EXPECT_FALSE(loaded.result.Message().empty() && !loaded.result.Ok());
        }
    }
}

// The plain two-adapter file with bytes changed at `at`.
Bytes Patched(Bytes file, size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<ptrdiff_t>(at));
    return file;
}

TEST_F(PacketListFileTest, DamageEndsTheLoadWithTheRightErrorAfterTheGoodPackets) {
    const Bytes file = WriteFile(MakeHeader(4, false), TwoAdapters());
    const Loaded whole = Load(file, reader_);
    // Each length field is the 4 bytes just before its record's bytes; the third reference is 2
    // bytes before its flags and length.
    const size_t firstLength = whole.packets[0].fileOffset - 4;
    const size_t secondLength = whole.packets[1].fileOffset - 4;
    const size_t thirdReference = whole.packets[2].fileOffset - 4 - 4 - 2;
    // Back from the end of the header: 24 bytes of time block and 11 of notes (5, 1 and 5), which
    // leaves the computer note's length byte.
    const size_t notes = ExpectedHeader(4, false).size() - 24 - 11;
    struct Case {
        const char* what;
        Bytes bytes;
        PacketListError error;
        size_t packets;
    };
    // Damage in the head of a record also drops the record before it, since that one is handed out
    // only after the next head reads; damage in record 2's length gives 0 records, in record 3's
    // reference 1.
    const std::vector<Case> cases = {
        {"length below the record header", Patched(file, secondLength, {15, 0, 0, 0}),
         PacketListError::BadRecordLength, 0},
        {"length of gigabytes", Patched(file, secondLength, {0xF0, 0xFF, 0xFF, 0xFF}),
         PacketListError::BadRecordLength, 0},
        {"length past the end", Patched(file, firstLength, {0x00, 0x10, 0x00, 0x00}),
         PacketListError::Truncated, 0},
        {"object index never stored", Patched(file, thirdReference, {0x09, 0x00}),
         PacketListError::BadObject, 1},
        {"object index naming a class", Patched(file, thirdReference, {0x01, 0x00}),
         PacketListError::BadObject, 1},
        {"class index naming an object", Patched(file, thirdReference, {0x02, 0x80}),
         PacketListError::BadObject, 1},
        {"large index of nothing",
         Patched(file, thirdReference, {0xFF, 0x7F, 0x09, 0x00, 0x00, 0x00}),
         PacketListError::BadObject, 1},
        {"class that is no adapter description",
         Patched(file, whole.packets[0].fileOffset - 8 - FieldsOf(*eth0_).size() - 14,
                 {'C', 'P', 'a', 'c', 'k'}),
         PacketListError::BadObject, 0},
        {"note longer than the file", Patched(file, notes, {0xFF, 0x00, 0x10}),
         PacketListError::Truncated, 0},
        {"note of gigabytes", Patched(file, notes, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         PacketListError::BadNote, 0},
        {"version 5", Patched(file, 11, {5, 0}), PacketListError::VersionMismatch, 0},
        {"11th byte not zero", Patched(file, 10, {'X'}), PacketListError::NotPacketListFile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = Load(c.bytes, reader_);
        EXPECT_EQ(loaded.result.error, c.error);
        EXPECT_EQ(loaded.packets.size(), c.packets);
        for (size_t i = 0; i < loaded.packets.size(); ++i) {
            EXPECT_EQ(loaded.packets[i].record, whole.packets[i].record);
        }
    }
    EXPECT_EQ(PacketListErrorText(PacketListError::VersionMismatch),
              "Failed to read the file.\nVersion mismatch.");
    EXPECT_EQ(PacketListErrorText(PacketListError::NotPacketListFile),
              "Failed to read the file.\nThe file was not created by this application.");
    EXPECT_EQ(
        PacketListErrorText(PacketListError::Truncated).rfind("Failed to read the file.\n", 0), 0u);
}

// The same records as one compressed stream behind the compressed header.
Bytes Compressed(const Bytes& plainFile) {
    MemoryByteStream packed;
    EXPECT_TRUE(packed.Write(ExpectedHeader(4, true)));
    COXCompressedFile stream;
    EXPECT_TRUE(stream.Attach(packed, COXCompressedFile::Mode::Write));
    const size_t header = ExpectedHeader(4, false).size();
    EXPECT_TRUE(stream.Write(std::span<const uint8_t>(plainFile).subspan(header)));
    EXPECT_TRUE(stream.Close());
    stream.Detach();
    return packed.Data();
}

// The records end with the end mark, and the file with it: a null reference
// elsewhere (a zeroed reference, or a length that runs into the next record
// so that its reference is read from inside it) is damage, plain or
// compressed. The record in front of damage is not trusted: its length may
// be what led there.
TEST_F(PacketListFileTest, TheRecordsEndWhereTheFileEnds) {
    const Bytes file = WriteFile(MakeHeader(4, false), TwoAdapters());
    const Loaded whole = Load(file, reader_);
    const size_t secondLength = whole.packets[1].fileOffset - 4;
    const size_t thirdReference = whole.packets[2].fileOffset - 4 - 4 - 2;
    // Three bytes more than r2_ holds, so the second record's end runs into the third record's
    // head.
    const auto longer = static_cast<uint8_t>(r2_.size() + 3);
    // A byte after the end mark or four zero bytes after it, so the end mark is no longer the end
    // of the file.
    Bytes trailing = file;
    Append(trailing, {0x01});
    Bytes zeros = file;
    Append(zeros, {0, 0, 0, 0});
    const struct {
        const char* what;
        Bytes bytes;
        size_t packets;  // read before the damage, each as it was written
    } cases[] = {
        {"adapter reference zeroed", Patched(file, thirdReference, {0, 0}), 1},
        {"length 3 too large", Patched(file, secondLength, {longer, 0, 0, 0}), 1},
        {"a byte after the end mark", trailing, 2},
        {"zeros after the end mark", zeros, 2},
        {"end mark not zero", Patched(file, file.size() - 1, {1}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = Load(c.bytes, reader_);
        // All five cases fail the same way, with BytesAfterEnd, which counts as damage.
        EXPECT_EQ(loaded.result.error, PacketListError::BytesAfterEnd);
        EXPECT_TRUE(IsPacketListDamage(loaded.result.error));
        ASSERT_EQ(loaded.packets.size(), c.packets);
        // The record in front of the damage is held back, so damage at record 3's head gives 1
        // record and damage after the end mark gives 2.
        for (size_t i = 0; i < c.packets; ++i) {
            EXPECT_EQ(loaded.packets[i].record, whole.packets[i].record);
        }

        // The same records as one compressed stream.
        const Bytes packed = Compressed(c.bytes);
        Collector compressed;
        const PacketListReadResult result =
            reader_.Read(std::span<const uint8_t>(packed), compressed);
        EXPECT_EQ(result.error, PacketListError::BytesAfterEnd);
        EXPECT_EQ(compressed.received.size(), c.packets);
    }
    // The text gives the path, the damage and how many packets were opened before the break.
    EXPECT_EQ(PacketListDamageText(PacketListError::BytesAfterEnd, "/lists/day.kpz", 2),
              "\"/lists/day.kpz\": The packets end before the end of the file: a packet is "
              "damaged.\nThe file breaks after packet 2; the 2 packets before the break were "
              "opened.");
}

// A record length a few bytes too large runs into the next record's head (or
// the end mark), one too small leaves its last bytes to be read as that head:
// either way the record is left out, with everything after it, and every
// record kept is the one written.
TEST_F(PacketListFileTest, ALengthAFewBytesOffLeavesOutItsRecordAndKeepsThoseBefore) {
    std::vector<Packet> packets;
    for (uint32_t i = 0; i < 5; ++i) {
        // Every record gets a different size and different content, so a record read from the
        // wrong place differs from the one written.
        Bytes frame(60 + 9 * i);
        for (size_t j = 0; j < frame.size(); ++j) frame[j] = static_cast<uint8_t>(i * 31 + j);
        packets.push_back({i % 2 ? eth1_.get() : eth0_.get(), i, MakeRecord(100 + i, 0, frame)});
    }
    const Bytes file = WriteFile(MakeHeader(4, false), packets);
    const Loaded whole = Load(file, reader_);
    ASSERT_TRUE(whole.result.Ok());
    ASSERT_EQ(whole.packets.size(), packets.size());
    for (size_t damaged = 0; damaged < packets.size(); ++damaged) {
        const size_t at = whole.packets[damaged].fileOffset - 4;
        // Deltas of 1 to 11 run into the next head or the end mark; -1 and -7 leave the record's
        // last bytes to be read as that head.
        for (int delta : {1, 2, 7, 11, -1, -7}) {
            SCOPED_TRACE(std::to_string(damaged) + " by " + std::to_string(delta));
            Bytes bytes = file;
            const auto length = static_cast<uint32_t>(packets[damaged].record.size() + delta);
            std::memcpy(bytes.data() + at, &length, sizeof length);
            const Loaded loaded = Load(bytes, reader_);
            EXPECT_TRUE(IsPacketListDamage(loaded.result.error)) << loaded.result.Message();
            // Exactly the records before the damaged one survive; for damaged 0 nothing is read.
            EXPECT_EQ(loaded.result.records, damaged);
            ASSERT_EQ(loaded.packets.size(), damaged);
            for (size_t i = 0; i < damaged; ++i) {
                EXPECT_EQ(loaded.packets[i].record, packets[i].record);
            }

            Collector compressed;
            const Bytes packed = Compressed(bytes);
            const PacketListReadResult result =
                reader_.Read(std::span<const uint8_t>(packed), compressed);
            EXPECT_TRUE(IsPacketListDamage(result.error)) << result.Message();
            ASSERT_EQ(compressed.received.size(), damaged);
            for (size_t i = 0; i < damaged; ++i) {
                EXPECT_EQ(compressed.received[i].record, packets[i].record);
            }
        }
    }
}

// The body is compressed, and 60 records of 90 repeated bytes fill the stream's blocks.
TEST_F(PacketListFileTest, DamagedCompressedStreamFailsTheLoad) {
    // Enough records that the stream has full compressed blocks.
    std::vector<Packet> packets;
    for (int i = 0; i < 60; ++i)
        packets.push_back({eth0_.get(), 0, MakeRecord(i, 0, Bytes(90, 0x55))});
    const Bytes file = WriteFile(MakeHeader(4, true), packets);
    const size_t stream = ExpectedHeader(4, true).size();
    // Every byte of the stream is flipped once with 0x01 and once with 0xFF; the only checks are
    // that no record is invented and that the count matches what arrived.
    for (size_t at = stream; at < file.size(); ++at) {
        for (uint8_t x : {0x01, 0xFF}) {
            Bytes damaged = file;
            damaged[at] ^= x;
            Collector collector;
            MemoryByteStream memory(damaged);
            const PacketListReadResult result = reader_.Read(memory, collector);
            // The format has no checksum: damage that still decodes to records
            // may pass, but nothing is read beyond what the stream holds.
            EXPECT_LE(collector.received.size(), packets.size()) << at << " " << int(x);
            EXPECT_EQ(result.records, collector.received.size());
        }
    }
    // A block header that announces more than a block holds.
    const Bytes oversized = Patched(file, stream, {0xFF, 0x87});
    Collector collector;
    EXPECT_EQ(reader_.Read(std::span<const uint8_t>(oversized), collector).error,
              PacketListError::BadCompressedData);

    // Bytes after the stream's last block, read ahead with the end mark: every
    // record still arrives, and the load still fails.
    Bytes trailing = file;
    // Three bytes after the last block are read ahead with the end mark, so all 60 records arrive
    // before the read fails.
    trailing.insert(trailing.end(), {0x00, 0x04, 0x00});
    Collector all;
    EXPECT_EQ(reader_.Read(std::span<const uint8_t>(trailing), all).error,
              PacketListError::BadCompressedData);
    EXPECT_EQ(all.received.size(), packets.size());
}

// A version 3 file built by hand: a wide computer note, a date note with a long-form length, and a
// third note with two wide marks that fails with BadNote.
TEST_F(PacketListFileTest, WideNotesAreReadAsText) {
    Bytes file;
    AppendText(file, "VEXA_DATA");
    Append(file, {0, 0, 3, 0});
    AppendLE(file, uint32_t{0});
    Append(file, {0xFF, 0xFE, 0xFF, 3, 'h', 0, 0xE9, 0, 0x3A, 0x04});  // "hé" and a Cyrillic letter
    Append(file, {0xFF, 0x05, 0x00, 'd', 'a', 't', 'e', '!'});         // a long-form length
    Append(file, {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF});                // two wide marks
    AppendLE(file, 1.0);
    AppendLE(file, uint32_t{0});
    Append(file, Bytes(12, 0));
    Loaded loaded = Load(file, reader_);
    EXPECT_EQ(loaded.result.error, PacketListError::BadNote);
    // The notes read before the bad one stay in the result header, converted to UTF-8.
    EXPECT_EQ(loaded.result.header.computerNote, "h\xC3\xA9\xD0\xBA");
    EXPECT_EQ(loaded.result.header.dateNote, "date!");

    // Offsets from the end: 12 bytes of end mark, 12 of time block (an 8-byte scale and a 4-byte
    // offset), then the 6 bytes of the third note. Setting its fourth byte to 0 and erasing the
    // last two leaves FF FE FF 00, an empty wide note.
    file[file.size() - 12 - 12 - 3] = 0x00;  // the third note: an empty wide string
    file.erase(file.end() - 12 - 12 - 2, file.end() - 12 - 12);
    loaded = Load(file, reader_);
    EXPECT_TRUE(loaded.result.Ok()) << loaded.result.Message();
}

// Notes that Windows-1252 cannot hold are stored wide: after FF FE FF comes the count of UTF-16
// units and then the units in little-endian order.
TEST_F(PacketListFileTest, NoteOutsideWindows1252IsStoredWideAndReadsBackAsTyped) {
    PacketListHeader header = MakeHeader(4, false);
    header.commentNote =
        "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE2\x86\x92 Pr\xC3\xBC"
        "fung";                            // "Ωμέγα → Prüfung"
    header.dateNote = "\xF0\x9F\x93\xA6";  // one character beyond U+FFFF: a surrogate pair
    const Bytes file = WriteFile(header, {});
    Bytes expected;
    AppendText(expected, "VEXA_DATA");
    Append(expected, {0, 0});
    AppendLE(expected, uint16_t{4});
    AppendLE(expected, uint32_t{0});
    Append(expected, {4, 'h', 'o', 's', 't'});
    // The date note's single character takes 2 units, a surrogate pair, so its count is 2.
    Append(expected, {0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 0xE6, 0xDC});
    Append(expected, {0xFF, 0xFE, 0xFF, 15});
    // Iterating the u"" array includes its terminating zero, which is skipped.
    for (const char16_t unit : u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u2192 Pr\u00FCfung") {
        if (unit != 0) AppendLE(expected, static_cast<uint16_t>(unit));
    }
    AppendLE(expected, 1.0);
    AppendLE(expected, int64_t{3'600'000'000});
    AppendLE(expected, int64_t{250});
    Append(expected, Bytes(12, 0));
    ASSERT_EQ(file, expected);

    const Loaded loaded = Load(file, reader_);
    ASSERT_TRUE(loaded.result.Ok()) << loaded.result.Message();
    EXPECT_EQ(loaded.result.header.commentNote, header.commentNote);
    EXPECT_EQ(loaded.result.header.dateNote, header.dateNote);
    EXPECT_EQ(loaded.result.header.computerNote, "host");

    // The wide form takes two bytes a character: a note that fits as UTF-8
    // but not as UTF-16 is refused before anything is written.
    header.commentNote.assign(kMaxNoteBytes / 2 + 1, '\x7F');
    header.commentNote += "\xCE\xA9";
    MemoryByteStream memory;
    CPacketListFileWriter writer;
    EXPECT_FALSE(writer.Begin(memory, header));
}

// Once the consumer refuses a record the read ends with Stopped, and records counts only the 2
// records it took.
TEST_F(PacketListFileTest, ConsumerThatStopsEndsTheLoad) {
    const Bytes file = WriteFile(MakeHeader(4, false), TwoAdapters());
    Collector collector(2);
    const PacketListReadResult result = reader_.Read(std::span<const uint8_t>(file), collector);
    EXPECT_EQ(result.error, PacketListError::Stopped);
    EXPECT_EQ(result.records, 2u);
    EXPECT_EQ(collector.received.size(), 2u);
}

// ---- Legacy packet files --------------------------------------------------------

Bytes LegacyHeader(uint32_t version) {
    Bytes out;
    AppendText(out, "*Tavrin-file*");
    Append(out, {0, 0x55, 0x55});
    AppendLE(out, version);
    out.resize(40, 0x77);
    return out;
}

// The length counts the frame and 12 more bytes; the FILETIME follows the two 4-byte fields.
void AppendLegacyRecord(Bytes& out, uint64_t fileTime, const Bytes& frame) {
    AppendLE(out, static_cast<uint32_t>(12 + frame.size()));
    AppendLE(out, uint32_t{0xDEADBEEF});
    AppendLE(out, uint32_t{0xCAFEF00D});
    AppendLE(out, fileTime);
    Append(out, frame);
}

TEST_F(PacketListFileTest, LegacyFileIsImported) {
    // 2009-02-13 23:31:30.1234567 UTC as a FILETIME; the second record 1.5 ms
    // later, a record without a frame between them.
    constexpr uint64_t kFirst = 128'790'414'901'234'567;
    Bytes file = LegacyHeader(1);
    AppendLegacyRecord(file, kFirst, {0x01, 0x02, 0x03});
    // A record of length 4 with nothing after its two fields is skipped without giving a packet.
    AppendLE(file, uint32_t{4});
    AppendLE(file, uint32_t{0});
    Append(file, {9, 9, 9, 9});
    AppendLegacyRecord(file, kFirst + 15'000, {0x04});
    // Fewer than 8 bytes left ends the file without an error.
    Append(file, {0x00, 0x00, 0x00});  // fewer than 8 bytes: the end

    const Loaded loaded = Load(file, reader_);
    ASSERT_TRUE(loaded.result.Ok()) << loaded.result.Message();
    EXPECT_EQ(loaded.result.kind, PacketListFileKind::kLegacy);
    ASSERT_EQ(loaded.packets.size(), 2u);
    // The fraction of the first second lives in the timestamps only; the
    // offset is the time of day of the whole second.
    EXPECT_EQ(loaded.packets[0].record, MakeRecord(123'456, 0, {0x01, 0x02, 0x03}));
    EXPECT_EQ(loaded.packets[1].record, MakeRecord(124'956, 0, {0x04}));
    EXPECT_EQ(loaded.packets[0].flags, 0u);
    EXPECT_EQ(loaded.packets[0].fileOffset, kNoFileOffset);
    EXPECT_EQ(loaded.packets[0].device, loaded.packets[1].device);
    EXPECT_STREQ(loaded.packets[0].device->GetRuntimeClassName(), "CLanDeviceInfo");
    EXPECT_EQ(loaded.packets[0].device->mediumName, "Ethernet");
    const CTimeReference& time = loaded.result.header.timeReference;
    EXPECT_EQ(time.Offset(), (23 * 3600 + 31 * 60 + 30) * 1'000'000LL);
    EXPECT_EQ(time.Base(), 123'456);
    std::array<char, 16> text{};
    ASSERT_GT(time.FormatAbsolute(123'456, text), 0u);
    EXPECT_STREQ(text.data(), "23:31:30.123456");
}

TEST_F(PacketListFileTest, LegacyFileErrors) {
    Bytes newer = LegacyHeader(2);
    AppendLegacyRecord(newer, 1, {0x01});
    Loaded loaded = Load(newer, reader_);
    EXPECT_EQ(loaded.result.error, PacketListError::VersionMismatch);
    EXPECT_EQ(loaded.result.Message(), std::string(LoadResString(kIdsVersionMismatch)));
    EXPECT_TRUE(loaded.packets.empty());

    Bytes good = LegacyHeader(0);
    AppendLegacyRecord(good, 10'000'000, {0x01, 0x02});
    const size_t firstEnd = good.size();
    AppendLegacyRecord(good, 20'000'000, {0x03, 0x04});
    // A cut anywhere from 8 bytes into the second record on is Truncated, yet the first record
    // still arrives.
    for (size_t cut = firstEnd + 8; cut < good.size(); ++cut) {
        loaded = Load(Bytes(good.begin(), good.begin() + cut), reader_);
        EXPECT_EQ(loaded.result.error, PacketListError::Truncated) << cut;
        EXPECT_EQ(loaded.packets.size(), 1u) << cut;
    }
    Bytes lying = good;
    // Setting the top byte of the second record's length makes it enormous, so the read fails with
    // BadRecordLength; the record before it is still handed out.
    lying[firstEnd + 3] = 0x7F;
    loaded = Load(lying, reader_);
    EXPECT_EQ(loaded.result.error, PacketListError::BadRecordLength);
    EXPECT_EQ(loaded.packets.size(), 1u);

    Bytes short39(good.begin(), good.begin() + 39);
    EXPECT_EQ(Load(short39, reader_).result.error, PacketListError::NotPacketListFile);
}

// Capture files are not opened: the message says how they reach the program.
TEST_F(PacketListFileTest, CaptureFilesAreToldApartAndTheMessageNamesTheWaysIn) {
    ASSERT_TRUE(SharedCapturesPresent());
    for (const char* name : {"IGMP_V1.pcap", "OSPFv2_Capture_FINAL.pcapng"}) {
        SCOPED_TRACE(name);
        Collector consumer;
        const PacketListReadResult result =
            reader_.Read(std::filesystem::path(SharedCapture(name)), consumer);
        EXPECT_EQ(result.error, PacketListError::CaptureFile);
        EXPECT_TRUE(consumer.received.empty());
    }
    const struct {
        const char* what;
        Bytes head;
        PacketListError error;
    } cases[] = {
        {"pcap, big-endian", {0xA1, 0xB2, 0xC3, 0xD4, 0, 2, 0, 4}, PacketListError::CaptureFile},
        {"pcap, nanoseconds", {0x4D, 0x3C, 0xB2, 0xA1, 2, 0, 4, 0}, PacketListError::CaptureFile},
        {"pcapng, cut after its block type",
         {0x0A, 0x0D, 0x0D, 0x0A},
         PacketListError::CaptureFile},
        {"three bytes of a pcap magic", {0xD4, 0xC3, 0xB2}, PacketListError::NotPacketListFile},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, PacketListError::NotPacketListFile},
        {"empty", {}, PacketListError::EmptyFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.head, reader_).result.error, c.error) << c.what;
    }
    EXPECT_EQ(PacketListReadErrorText(PacketListError::EmptyFile, "/lists/new.kpz", 0),
              "Failed to read the file.\n\"/lists/new.kpz\": The file is empty.");
    // The capture message names both ways into the program: saving the capture as a list with the
    // dump tool, and replaying it through an environment variable.
    const std::string text = PacketListErrorText(PacketListError::CaptureFile);
    EXPECT_EQ(text.rfind("Failed to read the file.\n", 0), 0u);
    EXPECT_NE(text.find("vexa-dump --save LIST.kpz CAPTURE.pcap"), std::string::npos) << text;
    EXPECT_NE(text.find("VEXA_REPLAY=CAPTURE.pcap vexa"), std::string::npos) << text;
}

}  // namespace
