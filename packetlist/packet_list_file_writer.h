#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>

#include "capture/device_info_archive.h"
#include "capture/device_info_objects.h"
#include "packetlist/packet_list_file.h"
#include "platform/in_place_write.h"

class ByteStream;
class COXCompressedFile;
class ReplacingFile;

// Writes a packet-list file: the header, then the records one by one as they
// come (nothing is collected first), then the end mark. Documents write format
// version 4; the older versions exist for tools and tests.
//
// A file made with Create replaces its target only when Finish succeeds; a
// writer dropped before that, or failing on the way, leaves the target as it
// was. After a failure every further call fails; LastError tells why.
class CPacketListFileWriter {
  public:
    CPacketListFileWriter();
    CPacketListFileWriter(const CPacketListFileWriter&) = delete;
    CPacketListFileWriter& operator=(const CPacketListFileWriter&) = delete;
    ~CPacketListFileWriter();

    // Writes into `stream` from its position; the stream is borrowed until
    // Finish (the caller closes it). A header the format cannot carry (version
    // outside 1 to 4, compression before version 2, a note longer than any
    // reader takes) is refused.
    bool Begin(ByteStream& stream, const PacketListHeader& header);
    // Writes a new file that takes the place of `path` at Finish.
    bool Create(const std::filesystem::path& path, const PacketListHeader& header);
    // Told, when Finish writes a file made with Create into the old file
    // (another's file in a shared folder), of a copy of the old bytes before
    // they change: a list read from that file reads on from the copy.
    void OnOldBytesKept(platform::OldBytesKept kept) { oldBytesKept_ = std::move(kept); }

    // One packet: the description of its adapter, its decode-record flags
    // (only the low 16 bits are stored) and its record (16-byte record header
    // and frame).
    bool WriteRecord(const CDeviceInfo* device, uint32_t flags, std::span<const uint8_t> record);

    // Hands the records written so far to the stream (for a compressed file,
    // to the compressed stream, which keeps its current block); false when
    // the writer failed.
    bool Flush();

    // The end mark, the end of the compressed stream, and for Create the
    // renaming into place.
    bool Finish();
    // Stops writing; a file made with Create is removed, its target untouched.
    void Abandon();

    PacketListError LastError() const { return error_; }
    // The system's reason for CannotCreate or WriteFailed of a file made with
    // Create (0 when there is none, as for a stream given to Begin).
    int SystemError() const { return systemError_; }
    uint64_t RecordCount() const { return records_; }

  private:
    bool Start(ByteStream& stream, const PacketListHeader& header);
    bool Fail(PacketListError error);
    // Hands the buffered bytes to the file or the compressed stream.
    bool FlushBuffer();

    static constexpr size_t kFlushBytes = 64 * 1024;

    std::unique_ptr<ReplacingFile> file_;
    platform::OldBytesKept oldBytesKept_;
    std::unique_ptr<COXCompressedFile> compressed_;
    ByteStream* stream_ = nullptr;
    ArchiveWriter buffer_;
    DeviceInfoObjectWriter objects_;
    uint16_t version_ = kPacketListFormatVersion;
    bool writing_ = false;
    PacketListError error_ = PacketListError::None;
    int systemError_ = 0;
    uint64_t records_ = 0;
};
