#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "capture/device_info_archive.h"
#include "foundation/values/time_reference.h"
#include "platform/capture/capture_contract.h"
#include "platform/packet_record_header.h"

// A packet-list file (.kpz), little-endian throughout:
//
//   11 bytes   "VEXA_DATA" and two zero bytes
//   u16        format version (the writer writes 4; 1 to 4 are read)
//   u32        compressed flag (version 2 and later)
//   3 strings  computer name, date and comment notes (version 3 and later)
//   time block f64 scale, i64 offset, i64 base (version 4); f64 scale and u32
//              seconds of offset (versions 1 to 3)
//   records    each: the adapter description as an archived object reference,
//              u32 flags (version 3 and later), u32 length L, L record bytes
//              (the 16-byte record header and the frame); then the end mark,
//              12 zero bytes. With the compressed flag set the records and the
//              end mark are one compressed stream (compressed_file.h).
//
// Strings are the framework's archived strings: a length of one byte (below
// 255), 0xFF and a u16 (below 0xFFFE) or 0xFF, 0xFFFF and a u32, then that many
// bytes in Windows-1252; or, for text the code page cannot hold, 0xFF, 0xFFFE
// and such a length counting UTF-16 units, then the units (little-endian).
//
// The older packet files ("*Tavrin-file*") are imported by the same reader.

// The file dialogs' filter of packet-list files.
inline constexpr const char* kPacketListFileWildcard =
    "Ombrel Vexa Files (*.kpz)|*.kpz|All files (*)|*";

inline constexpr char kPacketListMagic[] = "VEXA_DATA";  // and its zero, then one more zero
inline constexpr size_t kPacketListMagicBytes = 11;
inline constexpr uint16_t kPacketListFormatVersion = 4;
inline constexpr uint16_t kFirstCompressibleVersion = 2;
inline constexpr uint16_t kFirstNotedVersion = 3;  // notes and per-record flags
inline constexpr size_t kPacketListEndMarkBytes = 12;
// Only the low 16 bits of a decode record's flags are stored
// (CPacketDecodeInfo::kBookmarkFlag among them).
inline constexpr uint32_t kStoredPacketFlags = 0xFFFF;

inline constexpr char kLegacyPacketFileMagic[] = "*Tavrin-file*";  // with its zero
inline constexpr size_t kLegacyHeaderBytes = 40;
inline constexpr size_t kLegacyVersionOffset = 16;
inline constexpr uint32_t kLegacyFormatVersion = 1;

// The largest record a file may hold: the record header and the largest frame
// any capture back end takes. Longer lengths are damage, and the reader never
// reserves room for more.
inline constexpr uint32_t kMaxStoredRecordBytes =
    kPacketRecordHeaderBytes + platform::kMaxLargestFrame;
// No note typed into a document comes near this.
inline constexpr size_t kMaxNoteBytes = 16u << 20;

// Where a record's bytes are not part of the file as they are (compressed
// files, legacy files).
inline constexpr uint64_t kNoFileOffset = UINT64_MAX;

// Message ids of the string table.
inline constexpr uint32_t kIdsVersionMismatch = 143;
inline constexpr uint32_t kIdsNotPacketListFile = 144;

// What the header of a packet-list file holds; notes are UTF-8 in memory.
struct PacketListHeader {
    uint16_t version = kPacketListFormatVersion;
    bool compressed = false;
    std::string computerNote;
    std::string dateNote;
    std::string commentNote;
    CTimeReference timeReference;
};

enum class PacketListError {
    None,
    NotPacketListFile,  // neither magic
    EmptyFile,          // no byte at all
    CaptureFile,        // a pcap or pcapng file: replayed or converted, not opened
    VersionMismatch,    // a version above 4, or a legacy version above 1
    CannotOpen,
    ReadFailed,         // the system could not read the file
    Truncated,          // the file ends inside the header or a record
    BadNote,            // a note's length or encoding cannot be
    BadObject,          // an adapter description that cannot be read
    BadRecordLength,    // shorter than the record header or longer than any frame
    BadCompressedData,  // the compressed stream is damaged
    BytesAfterEnd,      // the end mark is not the file's end: records were cut or misread
    Stopped,            // the record consumer refused a record
    // Writing.
    CannotCreate,
    WriteFailed,
    BadHeader,  // a version the writer cannot write, or compression before version 2
    BadRecord,  // no adapter description, or a record of impossible length
};

// The first line of every message of a failed save.
inline constexpr char kPacketListSaveFailedText[] = "Failed to save the file.\n";

// A message for the user: the string table's texts for the two cases it has,
// texts of the same form for the others.
std::string PacketListErrorText(PacketListError error);

// The message of a failed read of `path`: the file, and the system's reason
// `systemError` (when known) or what is wrong with it.
std::string PacketListReadErrorText(PacketListError error, const std::filesystem::path& path,
                                    int systemError);

// The message of a failed save of `path`: for a file that could not be made
// or written, the file and the system's reason `systemError` (when known).
std::string PacketListSaveErrorText(PacketListError error, const std::filesystem::path& path,
                                    int systemError);

// The damage of the file's bytes themselves (cut short, or a part that cannot
// be what it claims): the records read before it are whole and usable.
bool IsPacketListDamage(PacketListError error);
// A message for a file `path` opened up to its damage: the file, what is
// wrong and after which packet (the count of whole records read before it)
// it breaks.
std::string PacketListDamageText(PacketListError error, const std::filesystem::path& path,
                                 uint64_t records);

// The framework's archived string: Windows-1252 when the code page holds every
// character of `utf8`, else the wide form, so that the text reads back as it was.
void WriteArchivedString(ArchiveWriter& archive, std::string_view utf8);
// The bytes of the text (without its length) that WriteArchivedString stores.
size_t ArchivedStringTextBytes(std::string_view utf8);

// The length prefix of an archived string at the front of `bytes`: how many
// bytes the prefix takes and how many bytes of text follow (two per character
// of the wide form). kShort when `bytes` ends inside the prefix, kBad for a
// prefix that cannot be.
enum class ArchivedStringPrefix { kOk, kShort, kBad };
ArchivedStringPrefix ReadArchivedStringPrefix(std::span<const uint8_t> bytes, size_t& prefixBytes,
                                              uint64_t& textBytes, bool& wide);
// The text of an archived string as UTF-8.
std::string ArchivedStringText(std::span<const uint8_t> text, bool wide);
