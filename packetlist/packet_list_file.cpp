/*
 * Turns PacketListError values into user messages and reads and writes the framework's archived
 * strings. Read errors without string-table texts get messages starting with kReadFailedText, and
 * save errors start with kPacketListSaveFailedText. PacketListReadErrorText spots a read message
 * by its prefix and rebuilds it around platform::FileErrorText and the path. Strings are written
 * in Windows-1252 when every character fits, else in the wide form. ReadArchivedStringPrefix
 * parses a prefix through ReadLength: once, or twice after a wide mark.
 */
#include "packetlist/packet_list_file.h"

#include <cerrno>
#include <cstring>

#include "capture/device_info_archive.h"
#include "foundation/values/utf8.h"
#include "foundation/values/windows1252.h"
#include "platform/file_error_text.h"
#include "resources/string_table.h"

namespace {

// Every read message built here starts with this line, and PacketListReadErrorText tests for it.
constexpr char kReadFailedText[] = "Failed to read the file.\n";

// One length of the framework's form at `at`: one byte, or 0xFF and a u16, or
// 0xFF, 0xFFFF and a u32. `wideMark` is set (and nothing else) when the u16 is
// the wide-string mark.
ArchivedStringPrefix ReadLength(std::span<const uint8_t> bytes, size_t& at, uint64_t& length,
                                bool& wideMark) {
    wideMark = false;
    // Each part is bounds-checked before it is read. On kShort, `at` may already have moved, while
    // `length` keeps its old value.
    if (at + 1 > bytes.size()) return ArchivedStringPrefix::kShort;
    const uint8_t first = bytes[at++];
    if (first != kArchiveLongLengthByte) {
        length = first;
        return ArchivedStringPrefix::kOk;
    }
    if (at + 2 > bytes.size()) return ArchivedStringPrefix::kShort;
    // The u16 is assembled byte by byte as little-endian, whatever the host's byte order.
    const uint16_t word = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    // A wide mark leaves `length` untouched, because the real length follows as a second prefix.
    if (word == kArchiveWideStringWord) {
        wideMark = true;
        return ArchivedStringPrefix::kOk;
    }
    if (word != kArchiveHugeLengthWord) {
        length = word;
        return ArchivedStringPrefix::kOk;
    }
    if (at + 4 > bytes.size()) return ArchivedStringPrefix::kShort;
    uint32_t dword = 0;
    std::memcpy(&dword, bytes.data() + at, sizeof dword);
    at += 4;
    length = dword;
    return ArchivedStringPrefix::kOk;
}

// The cause of a read error, on one line; empty for the errors of writing and
// for those with texts of their own.
const char* ReadErrorDetail(PacketListError error) {
    // None, the write errors and the cases that have texts of their own all fall to the empty
    // default.
    switch (error) {
        case PacketListError::CannotOpen:
            return "The file could not be opened.";
        case PacketListError::ReadFailed:
            return "The file could not be read.";
        case PacketListError::EmptyFile:
            return "The file is empty.";
        case PacketListError::Truncated:
            return "The file is cut short.";
        case PacketListError::BadNote:
            return "A note of the file is damaged.";
        case PacketListError::BadObject:
            return "An adapter description in the file is damaged.";
        case PacketListError::BadRecordLength:
            return "A packet in the file has an impossible length.";
        case PacketListError::BadCompressedData:
            return "The compressed packet data is damaged.";
        case PacketListError::BytesAfterEnd:
            return "The packets end before the end of the file: a packet is damaged.";
        case PacketListError::Stopped:
            return "There is no room for more packets.";
        default:
            return "";
    }
}

// Whether Windows-1252 holds every character of `utf8`, well-formed throughout.
bool FitsWindows1252(std::string_view utf8) {
    // An empty string fits. One malformed sequence or one character outside the code page makes
    // the answer false, which sends the text to the wide form.
    while (!utf8.empty()) {
        size_t length = 0;
        const std::optional<char32_t> cp = DecodeUtf8(utf8, length);
        if (!cp || !CodePointToWindows1252(*cp)) return false;
        utf8.remove_prefix(length);
    }
    return true;
}

}  // namespace

std::string PacketListErrorText(PacketListError error) {
    switch (error) {
        case PacketListError::None:
            return {};
        case PacketListError::NotPacketListFile:
            return std::string(LoadResString(kIdsNotPacketListFile));
        case PacketListError::CaptureFile:
            return kReadFailedText +
                   std::string(
                       "This is a capture file (pcap or pcapng). The program opens packet lists "
                       "(.kpz); a capture file becomes one with the command\n"
                       "    vexa-dump --save LIST.kpz CAPTURE.pcap\n"
                       "Its frames can also be replayed as packet sources: start the program "
                       "with\n"
                       "    VEXA_REPLAY=CAPTURE.pcap vexa\n"
                       "and choose File > New Packet List.");
        case PacketListError::VersionMismatch:
            return std::string(LoadResString(kIdsVersionMismatch));
        case PacketListError::CannotCreate:
            return std::string(kPacketListSaveFailedText) + "The file could not be created.";
        case PacketListError::WriteFailed:
            return std::string(kPacketListSaveFailedText) + "The file could not be written.";
        case PacketListError::BadHeader:
            return std::string(kPacketListSaveFailedText) + "The file format cannot be written.";
        case PacketListError::BadRecord:
            return std::string(kPacketListSaveFailedText) + "A packet cannot be stored.";
        default:
            // Every remaining case is a read error: the read line followed by ReadErrorDetail.
            // Truncated, for example, gives the read line and then "The file is cut short."
            return kReadFailedText + std::string(ReadErrorDetail(error));
    }
}

std::string PacketListReadErrorText(PacketListError error, const std::filesystem::path& path,
                                    int systemError) {
    const std::string text = PacketListErrorText(error);
    // rfind at position 0 is a starts-with test. Save messages, None's empty text and texts
    // without the read line come back unchanged.
    if (text.rfind(kReadFailedText, 0) != 0) return text;
    if (systemError != 0) return kReadFailedText + platform::FileErrorText(path, systemError);
    // With no system error, the detail after the read line goes to FileErrorText along with the
    // path, and the read line is put back in front.
    return kReadFailedText + platform::FileErrorText(
                                 path, std::string_view(text).substr(std::strlen(kReadFailedText)));
}

std::string PacketListSaveErrorText(PacketListError error, const std::filesystem::path& path,
                                    int systemError) {
    // A write into the file is refused while another holds it.
    if (error == PacketListError::WriteFailed && systemError == EBUSY) {
        // The hint names only the file name, not the full path.
        return kPacketListSaveFailedText + platform::FileErrorText(path, systemError) +
               "\nAnother save into " + path.filename().string() +
               " is under way; save again once it is done.";
    }
    // The system's reason replaces the generic text only for CannotCreate and WriteFailed with a
    // nonzero systemError.
    if (systemError == 0 ||
        (error != PacketListError::CannotCreate && error != PacketListError::WriteFailed)) {
        return PacketListErrorText(error);
    }
    return kPacketListSaveFailedText + platform::FileErrorText(path, systemError);
}

bool IsPacketListDamage(PacketListError error) {
    // ReadFailed, Stopped, CannotOpen and the format errors return false.
    switch (error) {
        case PacketListError::Truncated:
        case PacketListError::BadNote:
        case PacketListError::BadObject:
        case PacketListError::BadRecordLength:
        case PacketListError::BadCompressedData:
        case PacketListError::BytesAfterEnd:
            return true;
        default:
            return false;
    }
}

std::string PacketListDamageText(PacketListError error, const std::filesystem::path& path,
                                 uint64_t records) {
    // A count of 1 takes the singular wording. A count of 3 gives "the 3 packets before the break
    // were opened", and 0 also takes the plural form.
    const std::string count = std::to_string(records);
    return platform::FileErrorText(path, ReadErrorDetail(error)) +
           "\nThe file breaks after packet " + count +
           (records == 1 ? "; the packet before the break was opened."
                         : "; the " + count + " packets before the break were opened.");
}

void WriteArchivedString(ArchiveWriter& archive, std::string_view utf8) {
    // The choice covers the whole string, so one character outside Windows-1252 stores all of it
    // as UTF-16.
    if (FitsWindows1252(utf8)) {
        archive.WriteString(Utf8ToWindows1252(utf8));
    } else {
        archive.WriteWideString(Utf8ToUtf16(utf8));
    }
}

size_t ArchivedStringTextBytes(std::string_view utf8) {
    // Makes the same choice as WriteArchivedString so that the count matches. The wide form counts
    // two bytes per UTF-16 unit, so a surrogate pair gives 4.
    return FitsWindows1252(utf8) ? Utf8ToWindows1252(utf8).size()
                                 : Utf8ToUtf16(utf8).size() * sizeof(char16_t);
}

ArchivedStringPrefix ReadArchivedStringPrefix(std::span<const uint8_t> bytes, size_t& prefixBytes,
                                              uint64_t& textBytes, bool& wide) {
    size_t at = 0;
    uint64_t length = 0;
    bool wideMark = false;
    ArchivedStringPrefix result = ReadLength(bytes, at, length, wideMark);
    if (result != ArchivedStringPrefix::kOk) return result;
    // `wide` is set before the second length is checked. prefixBytes and textBytes are written
    // only when the whole prefix reads kOk.
    wide = wideMark;
    if (wide) {
        // The wide form: its own length follows, counting UTF-16 units; a
        // second wide mark cannot be.
        result = ReadLength(bytes, at, length, wideMark);
        if (result != ArchivedStringPrefix::kOk) return result;
        if (wideMark) return ArchivedStringPrefix::kBad;
        // The wide count is in UTF-16 units: 5 units give textBytes 10. Even a doubled u32 count
        // fits in the u64.
        length *= 2;
    }
    prefixBytes = at;
    textBytes = length;
    return ArchivedStringPrefix::kOk;
}

std::string ArchivedStringText(std::span<const uint8_t> text, bool wide) {
    if (!wide) return Windows1252ToUtf8({reinterpret_cast<const char*>(text.data()), text.size()});
    std::u16string units;
    units.reserve(text.size() / 2);
    // Units are read little-endian, and an odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        units += static_cast<char16_t>(text[i] | text[i + 1] << 8);
    }
    return Utf16ToUtf8(units);
}
