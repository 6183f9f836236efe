#pragma once

// What the SMB message walk and the printers of the command bodies share:
// the walk state of one message and the printers of strings, times and the
// AndX header. Internal to the SMB library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "decode/dump_format.h"

class CDumpWriter;
class CPacket;

namespace DecodeSMB {

inline constexpr uint8_t kNoAndXCommand = 0xFF;

// The state of one message's dump, handed from the parameter words of a
// command to its buffer and from one command of an AndX chain to the next.
struct SmbMessageState {
    // Positions are frame offsets, as the packet's cursor offset gives them.
    uint32_t start = 0;  // the 0xFF byte
    uint8_t command = 0;
    bool request = false;  // flags bit 7 clear
    bool unicode = false;  // flags2 bit 15: strings are UTF-16
    uint32_t wordCount = 0;
    uint32_t paramEnd = 0;  // behind the parameter words
    uint8_t nextCommand = kNoAndXCommand;
    uint16_t andXOffset = 0;
    // The form of the message the parameter printer found, for its buffer
    // printer (0 none; 1 to 5 by command).
    int form = 0;
    bool unicodeCapability = false;  // Negotiate: the server's Unicode capability
    bool extendedSecurity = false;   // Negotiate: the server's Extended Security
    bool padding = false;            // Session Setup: strings padded to even offsets
    bool largeFiles = false;         // Locking: 20-byte ranges
    uint32_t length1 = 0;            // password, blob, key or name lengths; unlock count
    uint32_t length2 = 0;            // the second password length; lock count
    uint32_t byteCount = 0;          // the buffer's byte count, cut to the captured bytes
    uint32_t bufferEnd = 0;          // behind the buffer
};

// A command's printer: 1 on success, 0 after printing an error.
using SmbPrinter = int (*)(CPacket& packet, CDumpWriter& writer, SmbMessageState& state);

struct SmbCommandPrinters {
    SmbPrinter params;  // null: the words as hex
    SmbPrinter buffer;  // null: the buffer as hex
};

// The printers of a command, or null for a command shown as hex.
const SmbCommandPrinters* FindCommandPrinters(uint8_t command);

// The command's name, or "Unknown Command".
std::string_view CommandName(uint8_t command);

// The symbolic name of an NT status value, or none.
std::optional<std::string_view> NtStatusName(uint32_t status);

// Bytes between the cursor and a frame offset (the end of the parameter
// words or of the buffer); 0 once the cursor has reached it.
size_t BytesBefore(const CPacket& packet, uint32_t end);

// "Padding" (1 byte) when the cursor stands an odd number of bytes behind
// the message's start: the bytes used (0 or 1).
size_t PrintUnicodePadding(CPacket& packet, CDumpWriter& writer, const SmbMessageState& state);

enum class SmbText {
    kMessage,  // UTF-16 after padding when the message's strings are, else 8-bit
    k8Bit,
    kUtf16,  // UTF-16 without padding
};

// A label line and, one level deeper, a zero-terminated string within
// `limit` bytes: the bytes used (padding included), or none when the
// string has no terminator ("End of string not found" is printed).
std::optional<size_t> PrintStringField(CPacket& packet, CDumpWriter& writer, const char* label,
                                       size_t limit, const SmbMessageState& state,
                                       SmbText text = SmbText::kMessage);

// A 64-bit count of 100 ns since 1601 as a date and time (no time-zone
// conversion); a 32-bit count of seconds since 1970 in local time.
int PrintFileTime(CPacket& packet, CDumpWriter& writer, const char* label, uint32_t level);
int PrintUTime(CPacket& packet, CDumpWriter& writer, const char* label, uint32_t level);

// The next command, a reserved byte and the offset of the next command, kept
// in the state.
int PrintAndXHeader(CPacket& packet, CDumpWriter& writer, SmbMessageState& state);

// A title and the bytes as a hex block.
int PrintHexBlock(CPacket& packet, CDumpWriter& writer, const char* title, size_t length,
                  unsigned bytesPerLine = 16, unsigned groups = 2,
                  uint32_t level = kDumpLevelMinimum);

}  // namespace DecodeSMB
