#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "capture/device_address_book.h"
#include "capture/device_info.h"
#include "packetlist/packet_list_file.h"

class ByteStream;
class CLargeMappedFile;
class DeviceInfoObjectReader;
class PacketListByteSource;

// One packet as a file holds it.
struct PacketListRecord {
    // The description of the adapter that captured it; it belongs to the
    // reader and lives as long as the reader.
    const CDeviceInfo* device = nullptr;
    // The stored flags (bit 0: bookmark); 0 in files before version 3 and in
    // legacy files.
    uint32_t flags = 0;
    // The 16-byte record header and the frame. Valid during the call only,
    // unless bytesStay is set.
    std::span<const uint8_t> record;
    // Where the record lies in the file when the file holds it as it is (a
    // plain packet-list file), else kNoFileOffset.
    uint64_t fileOffset = kNoFileOffset;
    // The bytes are the file's own, read in place from memory, and stay
    // readable as long as that memory does: nothing needs copying.
    bool bytesStay = false;
    // The same bytes as `record` when they lie in the reader's own buffer:
    // the consumer may make its packet over them (and change them) during the
    // call instead of copying them first. Empty otherwise.
    std::span<uint8_t> ownBytes;
    // The file is mapped into the caller's mapping: a buffer may keep the
    // file offset and read the bytes through the mapping instead of copying
    // them.
    bool mapped = false;
};

// Where the reader hands the packets: a file-buffered sink, a scheduled
// collector, a tool.
class PacketRecordConsumer {
  public:
    virtual ~PacketRecordConsumer() = default;
    // False stops the load (no room for the record, no packet made).
    virtual bool OnPacketRecord(const PacketListRecord& record) = 0;
};

enum class PacketListFileKind { kPacketList, kLegacy };

struct PacketListReadResult {
    PacketListError error = PacketListError::None;
    PacketListFileKind kind = PacketListFileKind::kPacketList;
    // The file's header. A legacy file has no notes; its version is the legacy
    // format version, its time offset the time of day of the first record's
    // whole second. When the stored time base is 0 it becomes the timestamp of
    // the first record.
    PacketListHeader header;
    // Records handed to the consumer, also when the load failed later.
    uint64_t records = 0;
    // The records were read through the mapping the caller gave.
    bool mapped = false;
    // Why the file could not be opened (CannotOpen): the system's reason.
    int systemError = 0;

    bool Ok() const { return error == PacketListError::None; }
    std::string Message() const { return PacketListErrorText(error); }
};

// Reads packet-list files of versions 1 to 4, compressed or plain, and imports
// legacy packet files. The reader trusts nothing in the file: a damaged, cut
// or hostile file ends the load with an error after the records before the
// damage were handed out, and never makes it read past the end or reserve
// more than a record can hold. A record is handed out only when what follows
// it (the next record's adapter reference, flags and length, or the whole end
// mark and the end of the file) reads as it must, or when the data ends
// right after it: a length that is a few bytes off would give the record
// bytes that are not its own.
class CPacketListFileReader {
  public:
    // `book` gives the adapter descriptions their MAC address infos; may be null.
    explicit CPacketListFileReader(IF_DeviceAddressBook* book = nullptr);
    CPacketListFileReader(const CPacketListFileReader&) = delete;
    CPacketListFileReader& operator=(const CPacketListFileReader&) = delete;
    ~CPacketListFileReader();

    // Reads a file. With `mapping` given (and not yet mapped), a plain file is
    // mapped read-only into it and its records are handed out as mapped, by
    // their offsets in it; the caller keeps the mapping for the buffer that
    // reads the records through it. The load reads each record once with the
    // file's reads (touching every page of a fresh mapping costs more). When
    // the mapping cannot be made the records are handed out as copies.
    PacketListReadResult Read(const std::filesystem::path& path, PacketRecordConsumer& consumer,
                              CLargeMappedFile* mapping = nullptr);
    // From the stream's position; its bytes are copied record by record.
    PacketListReadResult Read(ByteStream& file, PacketRecordConsumer& consumer);
    // A whole file in memory or mapped: a plain file's records are handed out
    // in place (bytesStay), offsets counted from the span's start.
    PacketListReadResult Read(std::span<const uint8_t> file, PacketRecordConsumer& consumer);

  private:
    PacketListReadResult ReadFrom(PacketListByteSource& source, ByteStream& stream,
                                  PacketRecordConsumer& consumer,
                                  CLargeMappedFile* mapping = nullptr, int fd = -1);
    PacketListError ReadHeader(PacketListByteSource& source, PacketListHeader& header);
    // `sourceStart`: the file offset of the source's first byte.
    PacketListError ReadRecords(PacketListByteSource& source, uint64_t sourceStart,
                                uint16_t version, bool plain, PacketRecordConsumer& consumer,
                                PacketListReadResult& result);
    PacketListError ImportLegacy(PacketListByteSource& source, PacketRecordConsumer& consumer,
                                 PacketListReadResult& result);

    IF_DeviceAddressBook* book_;
    // Descriptions of every file read, by archive stream; they outlive the read.
    std::vector<std::unique_ptr<DeviceInfoObjectReader>> streams_;
    std::vector<std::unique_ptr<CLanDeviceInfo>> legacyDevices_;
    std::vector<uint8_t> legacyRecord_;
};

// The tests of the file's first bytes: 11 bytes of "VEXA_DATA" and two zeros;
// 40 bytes starting with "*Tavrin-file*" and its zero.
bool IsPacketListFile(std::span<const uint8_t> head);
bool IsLegacyPacketFile(std::span<const uint8_t> head);
// A capture file of the replay adapter and the tools (pcap in either byte
// order and time unit, or pcapng), by its first four bytes.
bool IsCaptureFile(std::span<const uint8_t> head);
