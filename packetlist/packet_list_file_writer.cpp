/*
 * Builds a packet-list file in an in-memory archive buffer and hands the buffer to the stream, or
 * to a compressed stream, after the header, whenever it reaches kFlushBytes, and at Finish. Begin
 * and Create reset all state through Start, which checks the header before writing a byte.
 * WriteRecord appends the adapter reference, the flags (newer versions only), the length and the
 * record. Finish adds the end mark, closes the compressed stream and commits the replacing file.
 * Every failure passes through Fail, which records the reason and abandons, so later WriteRecord,
 * Flush and Finish calls return false.
 */
#include "packetlist/packet_list_file_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/values/byte_stream.h"
#include "foundation/values/replacing_file.h"
#include "packetlist/compressed_file.h"
#include "platform/packet_record_header.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

// Versions from kFirstFullFormatVersion get the whole stored reference; older ones get its first 8
// bytes and then the offset's whole seconds as a 32-bit count.
void WriteTimeBlock(ArchiveWriter& out, const CTimeReference& time, uint16_t version) {
    if (version >= CTimeReference::kFirstFullFormatVersion) {
        std::array<uint8_t, CTimeReference::kStoredBytes> stored{};
        time.Store(stored);
        out.WriteBytes(stored);
        return;
    }
    // The older files keep the scale and whole seconds of the offset.
    std::array<uint8_t, CTimeReference::kStoredBytes> stored{};
    time.Store(stored);
    out.WriteBytes(std::span<const uint8_t>(stored).first(8));
    // For example, an offset of 90'500'000 microseconds stores 90; a negative offset stores 0, and
    // anything above UINT32_MAX seconds stores UINT32_MAX.
    const int64_t seconds = std::clamp<int64_t>(time.Offset() / kMicrosPerSecond, 0, UINT32_MAX);
    out.WriteU32(static_cast<uint32_t>(seconds));
}

}  // namespace

CPacketListFileWriter::CPacketListFileWriter() = default;

CPacketListFileWriter::~CPacketListFileWriter() { Abandon(); }

bool CPacketListFileWriter::Begin(ByteStream& stream, const PacketListHeader& header) {
    // A writer reused for another file first drops the previous compressed stream and temporary
    // file.
    Abandon();
    return Start(stream, header);
}

bool CPacketListFileWriter::Create(const std::filesystem::path& path,
                                   const PacketListHeader& header) {
    Abandon();
    file_ = std::make_unique<ReplacingFile>();
    // Fail reads the open failure's system reason from file_ before Abandon drops it.
    if (!file_->Open(path)) return Fail(PacketListError::CannotCreate);
    file_->OnOldBytesKept(oldBytesKept_);
    return Start(file_->Stream(), header);
}

bool CPacketListFileWriter::Start(ByteStream& stream, const PacketListHeader& header) {
    error_ = PacketListError::None;
    systemError_ = 0;
    records_ = 0;
    // A fresh object writer, so nothing written for an earlier file carries over.
    objects_ = DeviceInfoObjectWriter();
    buffer_.Clear();
    stream_ = &stream;
    writing_ = true;
    version_ = header.version;
    const bool notesFit = ArchivedStringTextBytes(header.computerNote) <= kMaxNoteBytes &&
                          ArchivedStringTextBytes(header.dateNote) <= kMaxNoteBytes &&
                          ArchivedStringTextBytes(header.commentNote) <= kMaxNoteBytes;
    // The check comes before any byte is written, so a refused header leaves the stream untouched
    // and a Create target unchanged.
    if (version_ < 1 || version_ > kPacketListFormatVersion || !notesFit ||
        (header.compressed && version_ < kFirstCompressibleVersion)) {
        return Fail(PacketListError::BadHeader);
    }

    buffer_.WriteBytes(
        {reinterpret_cast<const uint8_t*>(kPacketListMagic), sizeof kPacketListMagic});
    // The magic is padded with zeros to kPacketListMagicBytes.
    buffer_.WriteBytes(std::array<uint8_t, kPacketListMagicBytes - sizeof kPacketListMagic>{});
    buffer_.WriteU16(version_);
    if (version_ >= kFirstCompressibleVersion) buffer_.WriteU32(header.compressed ? 1 : 0);
    if (version_ >= kFirstNotedVersion) {
        WriteArchivedString(buffer_, header.computerNote);
        WriteArchivedString(buffer_, header.dateNote);
        WriteArchivedString(buffer_, header.commentNote);
    }
    WriteTimeBlock(buffer_, header.timeReference, version_);
    // The header goes out uncompressed, before the compressed stream is attached to the same
    // stream.
    if (!FlushBuffer()) return false;

    if (header.compressed) {
        // Everything after the time block is one compressed stream.
        compressed_ = std::make_unique<COXCompressedFile>();
        if (!compressed_->Attach(stream, COXCompressedFile::Mode::Write)) {
            return Fail(PacketListError::WriteFailed);
        }
    }
    return true;
}

bool CPacketListFileWriter::WriteRecord(const CDeviceInfo* device, uint32_t flags,
                                        std::span<const uint8_t> record) {
    if (!writing_) return false;
    // A null description would read as the end of the records, and a record
    // no reader takes would make the rest of the file unreadable.
    if (!device || record.size() < kPacketRecordHeaderBytes ||
        record.size() > kMaxStoredRecordBytes) {
        return Fail(PacketListError::BadRecord);
    }
    objects_.Write(buffer_, device);
    // Versions before kFirstNotedVersion have no flags field; newer ones keep only the
    // kStoredPacketFlags bits.
    if (version_ >= kFirstNotedVersion) buffer_.WriteU32(flags & kStoredPacketFlags);
    buffer_.WriteU32(static_cast<uint32_t>(record.size()));
    buffer_.WriteBytes(record);
    ++records_;
    // The buffer is handed on once it holds kFlushBytes or more, so it stays below that size plus
    // one record.
    return buffer_.Bytes().size() < kFlushBytes || FlushBuffer();
}

bool CPacketListFileWriter::Flush() {
    if (!writing_) return false;
    // An empty buffer succeeds without touching the stream.
    return buffer_.Bytes().empty() || FlushBuffer();
}

bool CPacketListFileWriter::Finish() {
    if (!writing_) return false;
    // The zero end mark is where a reader stops reading records.
    buffer_.WriteBytes(std::array<uint8_t, kPacketListEndMarkBytes>{});
    if (!FlushBuffer()) return false;
    if (compressed_) {
        // The pending bytes become the last block.
        const bool closed = compressed_->Close();
        // Detach runs even when Close failed, so the stream is never left attached.
        compressed_->Detach();
        compressed_.reset();
        if (!closed) return Fail(PacketListError::WriteFailed);
    }
    // Cleared before Commit, so a failed commit still leaves the writer stopped.
    writing_ = false;
    stream_ = nullptr;
    if (file_) {
        if (!file_->Commit()) return Fail(PacketListError::WriteFailed);
        file_.reset();
    }
    return true;
}

void CPacketListFileWriter::Abandon() {
    if (compressed_) {
        compressed_->Detach();
        compressed_.reset();
    }
    if (file_) {
        file_->Abandon();
        file_.reset();
    }
    writing_ = false;
    stream_ = nullptr;
    buffer_.Clear();
}

bool CPacketListFileWriter::Fail(PacketListError error) {
    // Zero for a stream given to Begin, where file_ is null.
    systemError_ = file_ ? file_->LastErrno() : 0;
    Abandon();
    error_ = error;
    return false;
}

bool CPacketListFileWriter::FlushBuffer() {
    const std::vector<uint8_t>& bytes = buffer_.Bytes();
    const bool ok = compressed_ ? compressed_->Write(bytes) : stream_->Write(bytes);
    // The buffer is emptied even when the write failed.
    buffer_.Clear();
    return ok || Fail(PacketListError::WriteFailed);
}
