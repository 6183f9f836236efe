#include "packetlist/packet_list_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "capture/device_info_objects.h"
#include "capture/large_mapped_file.h"
#include "decode/bounded_reader.h"
#include "foundation/values/byte_stream.h"
#include "foundation/values/file_byte_stream.h"
#include "packetlist/compressed_file.h"
#include "packetlist/packet_list_byte_source.h"
#include "platform/capture/capture_file_magic.h"
#include "platform/packet_record_header.h"

namespace {

// An archived adapter description never takes more: a class name of at most
// 64 bytes, six texts of at most 1024 bytes with their lengths, seven u32 and
// the reference itself. The window is taken larger so that a longer text is
// refused by the description, not cut by the window.
constexpr size_t kReferenceWindow = 16 * 1024;
// The longest length prefix of an archived string: the wide mark and a u32.
constexpr size_t kStringPrefixWindow = 14;
constexpr uint64_t kFileTimeTicksPerSecond = 10'000'000;
constexpr size_t kLegacyRecordHead = 8;
// Legacy record bytes before the frame: u32 (not used) and the FILETIME.
constexpr uint32_t kLegacyFrameOffset = 12;
constexpr uint32_t kLegacyFileTimeOffset = 4;

// Read-only bytes in memory as the byte stream a compressed stream reads.
class SpanByteStream final : public ByteStream {
  public:
    explicit SpanByteStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Read(std::span<uint8_t> out, size_t& count) override {
        count = position_ < bytes_.size()
                    ? std::min(out.size(), static_cast<size_t>(bytes_.size() - position_))
                    : 0;
        if (count) std::memcpy(out.data(), bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool Write(std::span<const uint8_t>) override { return false; }
    bool Seek(uint64_t position) override {
        position_ = position;
        return true;
    }
    uint64_t Position() const override { return position_; }
    uint64_t Size() const override { return bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
    uint64_t position_ = 0;
};

// Exactly `n` bytes from the source, or the error that kept them away.
PacketListError Take(PacketListByteSource& source, size_t n, std::span<const uint8_t>& bytes) {
    bytes = source.Peek(n);
    if (bytes.size() == n) return PacketListError::None;
    return source.Failed() ? PacketListError::ReadFailed : PacketListError::Truncated;
}

PacketListError TakeU32(PacketListByteSource& source, uint32_t& value) {
    std::span<const uint8_t> bytes;
    if (PacketListError error = Take(source, sizeof value, bytes); error != PacketListError::None) {
        return error;
    }
    BoundedReader reader(bytes);
    (void)reader.ReadU32LE(value);  // the four bytes are there
    source.Skip(sizeof value);
    return PacketListError::None;
}

PacketListError ReadNote(PacketListByteSource& source, std::string& note) {
    const std::span<const uint8_t> head = source.Peek(kStringPrefixWindow);
    size_t prefixBytes = 0;
    uint64_t textBytes = 0;
    bool wide = false;
    switch (ReadArchivedStringPrefix(head, prefixBytes, textBytes, wide)) {
        case ArchivedStringPrefix::kOk:
            break;
        case ArchivedStringPrefix::kShort:
            return source.Failed() ? PacketListError::ReadFailed : PacketListError::Truncated;
        case ArchivedStringPrefix::kBad:
            return PacketListError::BadNote;
    }
    if (textBytes > kMaxNoteBytes) return PacketListError::BadNote;
    source.Skip(prefixBytes);
    std::span<const uint8_t> text;
    if (PacketListError error = Take(source, static_cast<size_t>(textBytes), text);
        error != PacketListError::None) {
        return error;
    }
    note = ArchivedStringText(text, wide);
    source.Skip(text.size());
    return PacketListError::None;
}

// What stands in front of every record: the adapter reference, the flags
// (version 3 and later) and the length; or the end mark in its place.
struct RecordHead {
    const CDeviceInfo* device = nullptr;
    uint32_t flags = 0;
    uint32_t length = 0;
    size_t bytes = 0;  // the head's own bytes
    bool endMark = false;
};

// The bytes the reader looks at beyond a record: the head of the next one
// (its adapter reference at most kReferenceWindow) or the end mark, and one
// byte past it.
constexpr size_t kHeadWindow = kReferenceWindow + 2 * sizeof(uint32_t);

// The end mark is twelve zero bytes, and the file ends with it. A null
// reference anywhere else is damage: a record whose adapter reference was
// zeroed, or a record length that runs past where the next record starts
// (its reference is then read from inside that record). `bytes`: from the
// end mark to the end of the data (Peek gives fewer bytes than asked only
// there).
PacketListError EndMarkError(std::span<const uint8_t> bytes, const RecordHead& head) {
    if (head.flags != 0 || head.length != 0 || bytes.size() > kPacketListEndMarkBytes ||
        std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b; })) {
        return PacketListError::BytesAfterEnd;
    }
    // An end mark cut short may as well be the rest of one that a record
    // length too large by a few bytes ran into.
    return bytes.size() < kPacketListEndMarkBytes ? PacketListError::Truncated
                                                  : PacketListError::None;
}

// Reads the head at the front of `bytes`, which reach as far as the data
// when they are fewer than kHeadWindow. A head that is cut, cannot be, or is
// an end mark that is not the whole end of the file gives its error.
PacketListError ReadRecordHead(std::span<const uint8_t> bytes, bool sourceFailed, bool hasFlags,
                               DeviceInfoObjectReader& objects, RecordHead& head) {
    const auto cut = [sourceFailed] {
        return sourceFailed ? PacketListError::ReadFailed : PacketListError::Truncated;
    };
    ArchiveReader archive(bytes.first(std::min(bytes.size(), kReferenceWindow)));
    const DeviceInfoObjectReader::Result kind = objects.Read(archive, &head.device);
    if (kind == DeviceInfoObjectReader::Result::kBad) {
        if (sourceFailed) return PacketListError::ReadFailed;
        // A reference cut by the end of the data is a cut file.
        return archive.Failed() && bytes.size() < kReferenceWindow ? PacketListError::Truncated
                                                                   : PacketListError::BadObject;
    }
    BoundedReader reader(bytes.subspan(archive.Position()));
    if ((hasFlags && !reader.ReadU32LE(head.flags)) || !reader.ReadU32LE(head.length)) {
        return cut();
    }
    head.bytes = bytes.size() - reader.Left();
    if (kind == DeviceInfoObjectReader::Result::kNull) {
        head.endMark = true;
        // The bytes that did arrive before a read error are the file's own.
        const PacketListError error = EndMarkError(bytes, head);
        return error == PacketListError::Truncated ? cut() : error;
    }
    if (head.length < kPacketRecordHeaderBytes || head.length > kMaxStoredRecordBytes) {
        return PacketListError::BadRecordLength;
    }
    return PacketListError::None;
}

PacketListError CompressedStreamError(const COXCompressedFile& stream) {
    return stream.LastError() == COXCompressedFile::Error::Io ? PacketListError::ReadFailed
                                                              : PacketListError::BadCompressedData;
}

}  // namespace

bool IsPacketListFile(std::span<const uint8_t> head) {
    return head.size() >= kPacketListMagicBytes &&
           std::memcmp(head.data(), kPacketListMagic, sizeof kPacketListMagic) == 0 &&
           head[kPacketListMagicBytes - 1] == 0;
}

bool IsLegacyPacketFile(std::span<const uint8_t> head) {
    return head.size() >= kLegacyHeaderBytes &&
           std::memcmp(head.data(), kLegacyPacketFileMagic, sizeof kLegacyPacketFileMagic) == 0;
}

bool IsCaptureFile(std::span<const uint8_t> head) {
    if (head.size() < 4) return false;
    const uint32_t little = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                            static_cast<uint32_t>(head[2]) << 16 |
                            static_cast<uint32_t>(head[3]) << 24;
    const uint32_t big = __builtin_bswap32(little);
    for (const uint32_t magic : {platform::kPcapMagicMicro, platform::kPcapMagicNano}) {
        if (little == magic || big == magic) return true;
    }
    // The section header block's type reads the same in both byte orders.
    return little == platform::kPcapngSectionHeader;
}

CPacketListFileReader::CPacketListFileReader(IF_DeviceAddressBook* book) : book_(book) {}

CPacketListFileReader::~CPacketListFileReader() = default;

PacketListReadResult CPacketListFileReader::Read(const std::filesystem::path& path,
                                                 PacketRecordConsumer& consumer,
                                                 CLargeMappedFile* mapping) {
    FileByteStream file;
    if (!file.Open(path, FileByteStream::Mode::Read)) {
        PacketListReadResult result;
        result.error = PacketListError::CannotOpen;
        result.systemError = file.LastErrno();
        return result;
    }
    // The mapping is made on a descriptor of its own; it duplicates it.
    const int fd = mapping ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    StreamByteSource source(file);
    PacketListReadResult result = ReadFrom(source, file, consumer, mapping, fd);
    if (fd >= 0) ::close(fd);
    return result;
}

PacketListReadResult CPacketListFileReader::Read(ByteStream& file, PacketRecordConsumer& consumer) {
    StreamByteSource source(file);
    return ReadFrom(source, file, consumer);
}

PacketListReadResult CPacketListFileReader::Read(std::span<const uint8_t> file,
                                                 PacketRecordConsumer& consumer) {
    MemoryByteSource source(file);
    SpanByteStream stream(file);
    return ReadFrom(source, stream, consumer);
}

PacketListReadResult CPacketListFileReader::ReadFrom(PacketListByteSource& source,
                                                     ByteStream& stream,
                                                     PacketRecordConsumer& consumer,
                                                     CLargeMappedFile* mapping, int fd) {
    PacketListReadResult result;
    const uint64_t fileStart = stream.Position();

    std::span<const uint8_t> head = source.Peek(kPacketListMagicBytes);
    if (!IsPacketListFile(head)) {
        head = source.Peek(kLegacyHeaderBytes);
        if (source.Failed()) {
            result.error = PacketListError::ReadFailed;
        } else if (head.empty()) {
            result.error = PacketListError::EmptyFile;
        } else if (IsCaptureFile(head)) {
            result.error = PacketListError::CaptureFile;
        } else if (!IsLegacyPacketFile(head)) {
            result.error = PacketListError::NotPacketListFile;
        } else {
            result.error = ImportLegacy(source, consumer, result);
        }
        return result;
    }

    result.error = ReadHeader(source, result.header);
    if (result.error != PacketListError::None) return result;
    const uint16_t version = result.header.version;
    if (!result.header.compressed) {
        // With the mapping made, the records are handed out by their offsets
        // in it: the buffer that keeps them reads them through the mapping
        // when they are shown. The load itself reads each record once with
        // the file's reads: the first touch of a freshly mapped page costs
        // more than copying it, and every record is read and classified.
        result.mapped =
            mapping && fd >= 0 && mapping->OpenMapping(fd, CLargeMappedFile::kAccessRead);
        result.error = ReadRecords(source, fileStart, version, true, consumer, result);
    } else {
        // The rest of the file is one compressed stream; the plain source may
        // have read ahead, so the stream starts from the logical position.
        COXCompressedFile compressed;
        if (!stream.Seek(fileStart + source.Position()) ||
            !compressed.Attach(stream, COXCompressedFile::Mode::Read)) {
            result.error = PacketListError::ReadFailed;
            return result;
        }
        CompressedByteSource decoded(compressed);
        result.error = ReadRecords(decoded, fileStart, version, false, consumer, result);
        // The source reads ahead, so a stream that breaks after the end mark
        // (bytes after its last block) fails the load too, after its records.
        if (decoded.Failed() &&
            (result.error == PacketListError::None || result.error == PacketListError::ReadFailed ||
             result.error == PacketListError::Truncated ||
             result.error == PacketListError::BadObject)) {
            result.error = CompressedStreamError(compressed);
        }
        compressed.Detach();
    }
    return result;
}

PacketListError CPacketListFileReader::ReadHeader(PacketListByteSource& source,
                                                  PacketListHeader& header) {
    source.Skip(kPacketListMagicBytes);
    std::span<const uint8_t> bytes;
    if (PacketListError error = Take(source, sizeof header.version, bytes);
        error != PacketListError::None) {
        return error;
    }
    BoundedReader versionReader(bytes);
    (void)versionReader.ReadU16LE(header.version);
    source.Skip(sizeof header.version);
    if (header.version > kPacketListFormatVersion) return PacketListError::VersionMismatch;

    header.compressed = false;
    if (header.version >= kFirstCompressibleVersion) {
        uint32_t flag = 0;
        if (PacketListError error = TakeU32(source, flag); error != PacketListError::None) {
            return error;
        }
        header.compressed = flag != 0;
    }
    if (header.version >= kFirstNotedVersion) {
        for (std::string* note : {&header.computerNote, &header.dateNote, &header.commentNote}) {
            if (PacketListError error = ReadNote(source, *note); error != PacketListError::None) {
                return error;
            }
        }
    }
    const size_t timeBytes = header.version >= CTimeReference::kFirstFullFormatVersion
                                 ? CTimeReference::kStoredBytes
                                 : CTimeReference::kLegacyStoredBytes;
    if (PacketListError error = Take(source, timeBytes, bytes); error != PacketListError::None) {
        return error;
    }
    header.timeReference.Load(bytes, header.version);
    source.Skip(timeBytes);
    return PacketListError::None;
}

PacketListError CPacketListFileReader::ReadRecords(PacketListByteSource& source,
                                                   uint64_t sourceStart, uint16_t version,
                                                   bool plain, PacketRecordConsumer& consumer,
                                                   PacketListReadResult& result) {
    streams_.push_back(std::make_unique<DeviceInfoObjectReader>(book_));
    DeviceInfoObjectReader& objects = *streams_.back();
    const bool hasFlags = version >= kFirstNotedVersion;
    // A record is handed out only once the head after it (the next record's
    // or the end mark) reads whole: a length a few bytes off lands inside
    // the next head or the end mark, and the record it measured would carry
    // bytes that are not its own.
    RecordHead head;
    size_t length = 0;  // of the record at the position; 0 before the first
    for (;;) {
        const std::span<const uint8_t> window = source.Peek(length + kHeadWindow);
        if (window.size() < length) {
            return source.Failed() ? PacketListError::ReadFailed : PacketListError::Truncated;
        }
        RecordHead next;
        const PacketListError error =
            ReadRecordHead(window.subspan(length), source.Failed(), hasFlags, objects, next);
        // Data that ends right after a record (a collection whose program was
        // killed) keeps that record: nothing follows that its length ran into.
        const bool endsAfter = error == PacketListError::Truncated && window.size() == length;
        if (error != PacketListError::None && !endsAfter) return error;
        if (length > 0) {
            PacketListRecord record;
            record.device = head.device;
            record.flags = head.flags;
            record.record = window.first(length);
            if (source.BytesOwned()) {
                // The source's own buffer: writable memory handed out read-only.
                record.ownBytes = {const_cast<uint8_t*>(record.record.data()), length};
            }
            if (plain) {
                record.fileOffset = sourceStart + source.Position();
                record.bytesStay = source.BytesStay();
                record.mapped = result.mapped;
            }
            if (result.records == 0 && result.header.timeReference.Base() == 0) {
                uint64_t timestamp = 0;
                BoundedReader header(record.record);
                (void)header.ReadU64LE(timestamp);  // the record holds its header
                result.header.timeReference.SetBase(static_cast<int64_t>(timestamp));
            }
            if (!consumer.OnPacketRecord(record)) return PacketListError::Stopped;
            ++result.records;
        }
        if (endsAfter) return error;
        if (next.endMark) return PacketListError::None;
        source.Skip(length + next.bytes);
        head = next;
        length = head.length;
    }
}

PacketListError CPacketListFileReader::ImportLegacy(PacketListByteSource& source,
                                                    PacketRecordConsumer& consumer,
                                                    PacketListReadResult& result) {
    result.kind = PacketListFileKind::kLegacy;
    PacketListHeader& header = result.header;
    uint32_t legacyVersion = 0;
    BoundedReader fileHead(source.Peek(kLegacyHeaderBytes));
    (void)fileHead.Skip(kLegacyVersionOffset);
    (void)fileHead.ReadU32LE(legacyVersion);  // the 40 bytes are there
    if (legacyVersion > kLegacyFormatVersion) return PacketListError::VersionMismatch;
    header.version = static_cast<uint16_t>(legacyVersion);
    source.Skip(kLegacyHeaderBytes);

    legacyDevices_.push_back(std::make_unique<CLanDeviceInfo>());
    CLanDeviceInfo& device = *legacyDevices_.back();
    device.SetDefaults();
    uint64_t firstSecond = 0;  // W: the first record's FILETIME cut to a whole second
    for (;;) {
        BoundedReader recordHead(source.Peek(kLegacyRecordHead));
        uint32_t length = 0;
        if (!recordHead.ReadU32LE(length) || !recordHead.Skip(4)) {
            // Fewer than 8 bytes: the end of the file.
            return source.Failed() ? PacketListError::ReadFailed : PacketListError::None;
        }
        source.Skip(kLegacyRecordHead);
        if (length > kLegacyFrameOffset + platform::kMaxLargestFrame) {
            return PacketListError::BadRecordLength;
        }
        std::span<const uint8_t> body;
        if (PacketListError error = Take(source, length, body); error != PacketListError::None) {
            return error;
        }
        // A record too short for its time carries no frame: no packet.
        if (length <= kLegacyFrameOffset) {
            source.Skip(length);
            continue;
        }
        BoundedReader bodyReader(body);
        uint64_t fileTime = 0;
        std::span<const uint8_t> frame;
        (void)bodyReader.Skip(kLegacyFileTimeOffset);
        (void)bodyReader.ReadU64LE(fileTime);
        (void)bodyReader.ReadBytes(length - kLegacyFrameOffset, frame);
        if (result.records == 0) {
            // The whole second goes into the time offset and the fraction into
            // the timestamps, so each is counted once in an absolute time.
            firstSecond = fileTime - fileTime % kFileTimeTicksPerSecond;
            header.timeReference.SetOffsetFromFileTime(firstSecond);
            header.timeReference.SetBase(static_cast<int64_t>((fileTime - firstSecond) / 10));
        }
        // Records before the first one's second get negative times.
        const int64_t timestamp = static_cast<int64_t>(fileTime - firstSecond) / 10;
        legacyRecord_.resize(kPacketRecordHeaderBytes + frame.size());
        WriteRecordHeader(legacyRecord_.data(), {static_cast<uint64_t>(timestamp), 0, 0});
        std::memcpy(legacyRecord_.data() + kPacketRecordHeaderBytes, frame.data(), frame.size());

        PacketListRecord record;
        record.device = &device;
        record.record = legacyRecord_;
        if (!consumer.OnPacketRecord(record)) return PacketListError::Stopped;
        ++result.records;
        source.Skip(length);
    }
}
