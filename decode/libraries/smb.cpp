/*
 * Prints SMB messages. dump_SMB first peeks at the command, flags and flags2 bytes, then prints
 * the fixed header and walks the chain of commands. For each command it prints the parameter words
 * and then the buffer, handing each part to the printers that FindCommandPrinters returns for
 * state.command. One SmbMessageState carries the data between these steps: the message start, the
 * Unicode flag, the ends of the parameter and buffer areas, and the next AndX command with its
 * offset. Command names come from g_commands, which init_lib fills; until init_lib has run,
 * CommandName gives "Unknown Command" and info_SMB finds no entry.
 */
#include "decode/libraries/smb.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem_map.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/smb_printers.h"
#include "decode/packet.h"
#include "platform/time_locale.h"

namespace DecodeSMB {
namespace {

// ---------------------------------------------------------------------------
// Header layout

// Little-endian, from the 0xFF byte: signature (4), command (1), error
// information (4: an NT status, or class, reserved and code), flags (1),
// flags2 (2), high part of the process id (2), reserved or signature (10),
// tree id, process id, user id, multiplex id (2 each); then the parameter
// word count, the words, the buffer's byte count and the buffer.
constexpr size_t kSignatureLength = 4;
constexpr size_t kIdLength = 3;  // "SMB" after the 0xFF byte
// Offsets count from the 0xFF byte. The command follows the 4-byte signature, and flags sits at 9
// because the error information takes bytes 5 to 8. Flags2 then takes bytes 10 and 11.
constexpr size_t kCommandOffset = 4;
constexpr size_t kFlagsOffset = 9;
constexpr size_t kFlags2Offset = 10;
constexpr size_t kReservedLength = 10;
// The dump needs the header and a few bytes of the first command.
constexpr size_t kDumpMinimum = 35;
// What a chained command needs: its word count and byte count.
constexpr size_t kChainedMinimum = 3;
// AndX command (1), reserved (1) and AndX offset (2), checked whole before any of them is printed.
constexpr size_t kAndXHeader = 4;
// A FILETIME of 100 ns ticks, against a 32-bit count of seconds for UTime fields.
constexpr size_t kFileTimeLength = 8;
constexpr size_t kUTimeLength = 4;

// kFlagResponse is set in the flags byte on responses. The two flags2 bits choose UTF-16 strings
// and a 32-bit status in place of class and code.
constexpr uint8_t kFlagResponse = 0x80;
constexpr uint16_t kFlags2Unicode = 0x8000;
constexpr uint16_t kFlags2NtStatus = 0x4000;

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "SMB";
// The bucket count handed to the map's constructor. It is not a bound on the number of rows.
constexpr uint32_t kCommandBuckets = 71;

// Loaded into g_commands by init_lib. The name becomes the entry's description, which CommandName
// returns.
struct CommandRow {
    uint32_t code;
    const char* name;
};

// Codes missing here get "Unknown Command" from CommandName, and info_SMB gives them the unknown
// descriptor.
constexpr CommandRow kCommandRows[] = {
    {0x00, "SMB - Create Directory"},
    {0x01, "SMB - Delete Directory"},
    {0x02, "SMB - Open"},
    {0x03, "SMB - Create"},
    {0x04, "SMB - Close"},
    {0x05, "SMB - Flush"},
    {0x06, "SMB - Delete"},
    {0x07, "SMB - Rename"},
    {0x08, "SMB - Query Information"},
    {0x09, "SMB - Set Information"},
    {0x0A, "SMB - Read"},
    {0x0B, "SMB - Write"},
    {0x0C, "SMB - Lock Byte Range"},
    {0x0D, "SMB - Unlock Byte Range"},
    {0x0E, "SMB - Create Temporary"},
    {0x0F, "SMB - Create New"},
    {0x10, "SMB - Check Directory"},
    {0x11, "SMB - Process Exit"},
    {0x12, "SMB - Seek"},
    {0x13, "SMB - Lock and Read"},
    {0x14, "SMB - Write and Unlock"},
    {0x1A, "SMB - Read Raw"},
    {0x1B, "SMB - Read MPX"},
    {0x1C, "SMB - Read MPX Secondary"},
    {0x1D, "SMB - Write Raw"},
    {0x1E, "SMB - Write MPX"},
    {0x1F, "SMB - Write MPX Secondary"},
    {0x20, "SMB - Write Complete"},
    {0x21, "SMB - Query Server"},
    {0x22, "SMB - Set Information2"},
    {0x23, "SMB - Query Information2"},
    {0x24, "SMB - Locking AndX"},
    {0x25, "SMB - Transaction"},
    {0x26, "SMB - Transaction Secondary"},
    {0x27, "SMB - IOCTL"},
    {0x28, "SMB - IOCTL Secondary"},
    {0x29, "SMB - Copy"},
    {0x2A, "SMB - Move"},
    {0x2B, "SMB - Echo"},
    {0x2C, "SMB - Write and Close"},
    {0x2D, "SMB - Open AndX"},
    {0x2E, "SMB - Read AndX"},
    {0x2F, "SMB - Write AndX"},
    {0x30, "SMB - New File Size"},
    {0x31, "SMB - Close and Tree Disconnect"},
    {0x32, "SMB - Transaction2"},
    {0x33, "SMB - Transaction2 Secondary"},
    {0x34, "SMB - Find Close2"},
    {0x35, "SMB - Find Notify Close"},
    {0x70, "SMB - Tree Connect"},
    {0x71, "SMB - Tree Disconnect"},
    {0x72, "SMB - Negotiate"},
    {0x73, "SMB - Session Setup AndX"},
    {0x74, "SMB - Logoff AndX"},
    {0x75, "SMB - Tree Connect AndX"},
    {0x80, "SMB - Query Information Disconnect"},
    {0x81, "SMB - Search"},
    {0x82, "SMB - Find"},
    {0x83, "SMB - Find Unique"},
    {0x84, "SMB - Find Close"},
    {0xA0, "SMB - NT Transact"},
    {0xA1, "SMB - NT Transact Secondary"},
    {0xA2, "SMB - NT Create AndX"},
    {0xA4, "SMB - NT Cancel"},
    {0xA5, "SMB - NT Rename"},
    {0xC0, "SMB - Open Print File"},
    {0xC1, "SMB - Write Print File"},
    {0xC2, "SMB - Close Print File"},
    {0xC3, "SMB - Get Print Queue"},
    {0xD8, "SMB - Read Bulk"},
    {0xD9, "SMB - Write Bulk"},
    {0xDA, "SMB - Write Bulk Data"},
};

// Filled only once by init_lib and registered with the manager. CommandName and info_SMB look
// commands up in it.
omDecodeDataElemMap g_commands(kCommandBuckets);

// ---------------------------------------------------------------------------
// Names and bit groups of the header

constexpr ValueNameRow kErrorClasses[] = {
    {0, "Success"},         {1, "DOS Error"},    {2, "Server Error"},  {3, "Hardware Error"},
    {255, "No SMB format"}, kDefaultNameFollows, {0, "Unknown Class"}, {},
};

// Code 0 maps to a single blank, which PrintErrorInformation treats as no name and so appends no
// note.
constexpr ValueNameRow kSuccessCodes[] = {
    {0, " "},  // no name
    {84, "Buffered"},
    {85, "Logged"},
    {86, "Displayed"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

// At index 1 of kErrorCodesByClass, so it names codes of class 1. kServerErrors and
// kHardwareErrors serve classes 2 and 3 the same way, so the order of that array must follow the
// class numbers.
constexpr ValueNameRow kDosErrors[] = {
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Directory invalid"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid file handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient server memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid open mode"},
    {13, "Invalid data"},
    {15, "Invalid drive specified"},
    {16, "Cannot remove the server's current directory"},
    {17, "Not same device"},
    {18, "No more files found"},
    {32, "Sharing mode conflict"},
    {33, "Lock request conflict"},
    {80, "File already exists"},
    {512, "Quota limit would be exceeded"},
    {513, "Not a link"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

constexpr ValueNameRow kServerErrors[] = {
    {1, "Non-specific error"},
    {2, "Bad password"},
    {4, "Access denied"},
    {5, "Invalid TID"},
    {6, "Invalid network name in tree connect"},
    {7, "Invalid device"},
    {49, "Print queue full (files)"},
    {50, "Print queue full (no space)"},
    {51, "EOF on print queue dump"},
    {52, "Invalid print file FID"},
    {64, "Command not recognized"},
    {65, "Internal error"},
    {66, "Bad BID (obsolete)"},
    {67, "The FID and pathname parameter mismatch"},
    {68, "Bad Link (obsolete)"},
    {69, "Access permissions mismatch"},
    {70, "Bad PID"},
    {71, "Invalid attribute mode"},
    {81, "Server is paused"},
    {82, "Not receiving messages"},
    {83, "No room to buffer message"},
    {87, "Too many remote user names"},
    {88, "Operation timed out"},
    {89, "No resources currently available"},
    {90, "Too many UIDs active on this session"},
    {91, "The UID is not known as a valid user identifier on this session"},
    {250, "Temporarily unable to support Raw, use MPX mode"},
    {251, "Temporarily unable to support Raw, use standard read/write"},
    {252, "Continue in MPX mode"},
    {1024, "Too many files have changed since the last NT_TRANSACT_NOTIFY_CHANGE"},
    {2239, "Account expired"},
    {2240, "Cannot access the server from this workstation"},
    {2241, "Cannot access the server at this time"},
    {2242, "Password expired"},
    {65535, "Function not supported"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

constexpr ValueNameRow kHardwareErrors[] = {
    {19, "Write-protected media"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "Data error (CRC)"},
    {24, "Bad request structure length"},
    {25, "Seek error"},
    {26, "Unknown media type"},
    {27, "Sector not found"},
    {28, "Printer out of paper"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {32, "Already open"},
    {33, "Lock conflict or invalid mode or unlock"},
    {34, "Wrong disk in drive"},
    {35, "No FCBs are available to process request"},
    {36, "Sharing buffer has been exceeded"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

// The code table of each error class; other classes name no code.
constexpr std::span<const ValueNameRow> kErrorCodesByClass[] = {
    kSuccessCodes,
    kDosErrors,
    kServerErrors,
    kHardwareErrors,
};

// Indexed by the bit's value: 0 gives the first name and 1 the second. A clear bit thus reads
// "off", or "not" in phrases such as "Paths not canonicalized", while a set bit drops the "not"
// through a blank.
constexpr NameList kOffOn = PackedNames("off\0on");
constexpr NameList kNotOrNothing = PackedNames("not\0 ");

// The widths add up to 8, one per bit of the flags byte. The first group is the Request/Response
// bit that kFlagResponse tests at 0x80, so the groups run from the highest bit down.
constexpr BitGroup kFlags[] = {
    {.bitWidth = 1, .level = 0, .names = PackedNames("Request\0Response")},
    {.bitWidth = 1, .level = 10, .prefix = "Notify possible modification", .names = kOffOn},
    {.bitWidth = 1, .level = 10, .prefix = "Oplock", .names = kOffOn},
    {.bitWidth = 1,
     .level = 10,
     .flags = kGroupNewLine,
     .prefix = "Paths",
     .names = kNotOrNothing,
     .suffix = "canonicalized"},
    {.bitWidth = 1,
     .level = 0,
     .names = PackedNames("Case sensitive\0Caseless"),
     .suffix = "pathnames"},
    {.bitWidth = 1, .level = 10},  // not shown
    {.bitWidth = 1,
     .level = 10,
     .flags = kGroupNewLine,
     .prefix = "Receive Buffer",
     .names = kNotOrNothing,
     .suffix = "posted"},
    {.bitWidth = 1,
     .level = 10,
     .prefix = "LockAndRead/WriteAndUnlock",
     .names = kNotOrNothing,
     .suffix = "supported"},
};

// The widths add up to 16 for the two flags2 bytes. The first two groups are the 0x8000 and 0x4000
// bits, which PrintHeader also reads through kFlags2Unicode and kFlags2NtStatus.
constexpr BitGroup kFlags2[] = {
    {.bitWidth = 1, .level = 5, .prefix = "Strings are", .names = PackedNames("ASCII\0UNICODE")},
    {.bitWidth = 1,
     .level = 10,
     .names = PackedNames("DosError\0Status code"),
     .suffix = "returned"},
    {.bitWidth = 1,
     .level = 5,
     .flags = kGroupNewLine,
     .prefix = "Execute permission",
     .names = PackedNames("does not allow\0allows"),
     .suffix = "to read"},
    {.bitWidth = 1, .level = 5, .prefix = "DFS", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .prefix = "Extended security", .names = kOffOn},
    {.bitWidth = 4, .level = 10},  // not shown
    {.bitWidth = 1, .level = 5, .flags = kGroupNewLine, .prefix = "Long names", .names = kOffOn},
    {.bitWidth = 3, .level = 10},  // not shown
    {.bitWidth = 1, .level = 5, .prefix = "Integrity", .names = kNotOrNothing, .suffix = "checked"},
    {.bitWidth = 1, .level = 5, .prefix = "Extended attributes", .names = kOffOn},
    {.bitWidth = 1,
     .level = 5,
     .flags = kGroupNewLine,
     .prefix = "Server may",
     .names = kNotOrNothing,
     .suffix = "return long components in pathnames"},
};

// SMB header and parameter fields are little-endian, so most field formats below include this
// flag.
constexpr uint32_t kLe = kDumpLittleEndian;

IF_DecodeModuleManager* g_manager = nullptr;

// ---------------------------------------------------------------------------
// Times

// The user's time formats; the C locale's where the environment names none.
locale_t TimeLocale() {
    // Built once, on the first call. The empty name takes the time locale from the environment; if
    // that fails, the C locale is tried, and a null result is left for callers to check.
    static const locale_t locale = [] {
        locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        return user ? user : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

locale_t CLocale() {
    // The C locale gives the fixed English day and month names that ctime's layout expects.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// 100 ns since 1601-01-01 as the calendar shows it, without a time zone:
// the long date, two blanks and the time.
std::string FileTimeText(uint64_t ticks) {
    // Worked example: ticks 116444736000000000 give 11644473600 seconds, and subtracting the
    // offset gives 0, which is the start of 1970. Integer division drops fractions of a second,
    // and earlier ticks give negative seconds.
    constexpr uint64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    const time_t seconds =
        static_cast<time_t>(static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970);
    tm calendar{};
    const locale_t locale = TimeLocale();
    // gmtime_r fails when the year does not fit a tm. The result then reads "Undefined", as it
    // does when no locale could be made.
    if (!locale || !gmtime_r(&seconds, &calendar)) return "Undefined";
    // The date format is derived through platform::LongDateFormat from the locale's D_FMT date
    // format.
    const std::string dateFormat = platform::LongDateFormat(nl_langinfo_l(D_FMT, locale));
    char date[128];
    char time[64];
    // strftime_l returns 0 when the text does not fit the buffer, and that case also yields
    // "Undefined".
    if (strftime_l(date, sizeof date, dateFormat.c_str(), &calendar, locale) == 0 ||
        strftime_l(time, sizeof time, "%X", &calendar, locale) == 0) {
        return "Undefined";
    }
    return std::string(date) + "  " + time;
}

// Seconds since 1970 in local time, as the C library's ctime writes them
// (without its line end).
std::string UTimeText(uint32_t value) {
    // Read as local time with ctime's layout; %e pads the day with a blank. In a UTC zone, value 0
    // gives "Thu Jan  1 00:00:00 1970".
    const time_t seconds = static_cast<time_t>(value);
    tm local{};
    char text[64];
    const locale_t locale = CLocale();
    if (!locale || !localtime_r(&seconds, &local) ||
        strftime_l(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local, locale) == 0) {
        return "Undefined";
    }
    return text;
}

// Label, separator, text and the field's bytes on the hex pane.
void PrintTextField(CPacket& p, CDumpWriter& w, const char* label, std::string_view text,
                    size_t length) {
    w.PrintOffset(length, true);
    CDumpWriter::WriteText(w.TextPane(), label);
    w.TextPane() << w.Separator();
    CDumpWriter::WriteText(w.TextPane(), text);
    // This consumes the field's bytes. Both callers have peeked at them first, so they are
    // present.
    w.PrintHexBytes(&p, length, true);
    w.EndLine();
}

// ---------------------------------------------------------------------------
// The header

// A label and the bytes as an unindented hex-and-character block at the
// highest level, skipped below it.
bool PrintLabelledBytes(CPacket& p, CDumpWriter& w, const char* label, size_t length) {
    // Below the highest level the bytes are only skipped, so the cursor ends up at the same place
    // at every level.
    if (!w.Shows(kDumpLevelAll)) return w.Skip(&p, length);
    // Checking before the label is written means a short packet leaves no half-printed line.
    if (!p.Reader().Has(length)) return false;
    w.Indent();
    CDumpWriter::WriteText(w.TextPane(), label);
    w.TextPane() << w.Separator();
    // Bytes per line equal the length, so the whole field fits on the label's line.
    return w.DumpBytes(kDumpLevelAll | kDumpNoIndent, &p, length, static_cast<unsigned>(length),
                       1) != 0;
}

bool PrintErrorInformation(CPacket& p, CDumpWriter& w, uint16_t flags2) {
    // When the status bit of flags2 is set, the four error bytes form one 32-bit status. Otherwise
    // they are class (1), reserved (1) and code (2).
    if (flags2 & kFlags2NtStatus) {
        uint32_t status = 0;
        if (!w.PrintField32(&p, "Status", kLe | kDumpHex | kDumpLevelMinimum | kDumpNoLineEnd,
                            &status)) {
            return false;
        }
        w.AppendNoteAt(kDumpLevelMinimum, NtStatusName(status).value_or("Unknown Status"));
        w.EndLineAt(kDumpLevelMinimum);
        return true;
    }
    uint32_t errorClass = 0;
    uint32_t code = 0;
    const MaskedField classField{.width = 1,
                                 .format = kDumpLevelCommon,
                                 .mask = 0xFF,
                                 .label = "Error class",
                                 .names = kErrorClasses};
    if (!w.PrintMaskedField(&p, classField, &errorClass) ||
        !w.PrintField8(&p, "Reserved", kDumpLevelAll) ||
        !w.PrintField16(&p, "Error code", kLe | kDumpLevelCommon | kDumpNoLineEnd, &code)) {
        return false;
    }
    // Only classes 0 to 3 have code tables, so class 255 or any other class prints its code
    // without a note. For example, class 1 with code 2 appends "File not found".
    if (errorClass < std::size(kErrorCodesByClass)) {
        const auto name = LookupValueName(kErrorCodesByClass[errorClass], code);
        if (name && !name->empty() && *name != " ") w.AppendNoteAt(kDumpLevelCommon, *name);
    }
    w.EndLineAt(kDumpLevelCommon);
    return true;
}

// Flags2 comes after the error information on the wire, but its status bit decides how those bytes
// are laid out. For that reason command, flags and flags2 are peeked at fixed offsets from the
// cursor before anything is consumed.
bool PrintHeader(CPacket& p, CDumpWriter& w, SmbMessageState& state) {
    uint8_t command = 0;
    uint8_t flags = 0;
    uint16_t flags2 = 0;
    const BoundedReader header = p.Reader();
    if (!header.PeekU8(kCommandOffset, command) || !header.PeekU8(kFlagsOffset, flags) ||
        !header.PeekU16LE(kFlags2Offset, flags2)) {
        return false;
    }
    state.command = command;
    // A clear response bit means the message is a request.
    state.request = (flags & kFlagResponse) == 0;
    state.unicode = (flags2 & kFlags2Unicode) != 0;

    if (!w.PrintField8(&p, "Delimiter", kDumpLevelAll) ||
        !PrintLabelledBytes(p, w, "ID", kIdLength) ||
        !w.PrintField8(&p, "Command", kDumpLevelMinimum | kDumpNoLineEnd)) {
        return false;
    }
    w.AppendNoteAt(kDumpLevelMinimum, CommandName(command));
    w.EndLineAt(kDumpLevelMinimum);
    // The fields follow the wire order, and the first short field stops the chain of && calls with
    // false.
    return PrintErrorInformation(p, w, flags2) &&
           w.PrintBitFields(&p, 1, "Flags", kDumpLevelAll, kFlags) &&
           w.PrintBitFields(&p, 2, "Flags2", kLe | kDumpLevelAll, kFlags2) &&
           w.PrintField16(&p, "High part of PID / Reserved", kLe | kDumpLevelCommon) &&
           PrintLabelledBytes(p, w, "Reserved", kReservedLength) &&
           w.PrintField16(&p, "Auth Res ID / Tree ID", kLe | kDumpLevelAll) &&
           w.PrintField16(&p, "Caller's Process ID", kLe | kDumpLevelAll) &&
           w.PrintField16(&p, "Unauthenticated User ID", kLe | kDumpLevelAll) &&
           w.PrintField16(&p, "Multiplex ID", kLe | kDumpLevelAll);
}

// ---------------------------------------------------------------------------
// One command of the chain

// Values one command hands to its buffer start afresh with each command.
void StartCommand(SmbMessageState& state, uint8_t command) {
    // Clearing nextCommand ends the chain unless the new command's printer reads another AndX
    // header. Fields not reset here (start, unicode, request, wordCount, paramEnd, bufferEnd,
    // andXOffset) keep their values until they are set again.
    state.command = command;
    state.nextCommand = kNoAndXCommand;
    state.form = 0;
    state.padding = false;
    state.largeFiles = false;
    state.length1 = 0;
    state.length2 = 0;
    state.byteCount = 0;
}

// False after an error line.
bool PrintParameterWords(CPacket& p, CDumpWriter& w, SmbMessageState& state) {
    uint32_t count = 0;
    if (!w.PrintField8(&p, "Parameter Word Count", kDumpLevelAll, &count)) {
        return w.PrintBlockError(kErrUnexpectedEnd) != 0;
    }
    state.wordCount = count;
    // paramEnd starts at the cursor, so a count of 0 leaves an empty parameter area.
    state.paramEnd = p.CursorOffset();
    if (count == 0) return true;
    // Words are 2 bytes each. A count of 12 means 24 bytes, and the largest count, 255, means 510.
    const size_t length = 2 * size_t{count};
    if (!p.Reader().Has(length)) return w.PrintBlockError(kErrUnexpectedEnd) != 0;
    state.paramEnd = static_cast<uint32_t>(p.CursorOffset() + length);

    w.PrintTitle("Parameter Words:");
    w.RaiseIndent();
    const SmbCommandPrinters* printers = FindCommandPrinters(state.command);
    if (printers && printers->params) {
        // A printer's false is passed on as it stands, with no error line printed here.
        if (!printers->params(p, w, state)) return false;
        // Words that the command's printer left unread before paramEnd are dumped in hex. If the
        // printer read past paramEnd, BytesBefore gives 0.
        const size_t rest = BytesBefore(p, state.paramEnd);
        if (rest && !PrintHexBlock(p, w, "Other parameter words:", rest)) {
            return w.PrintBlockError(kErrUnexpectedEnd) != 0;
        }
    } else if (!w.DumpBytes(kDumpLevelMinimum, &p, length, 16, 2)) {
        return w.PrintBlockError(kErrUnexpectedEnd) != 0;
    }
    w.LowerIndent();
    return true;
}

// False after an error line.
bool PrintBuffer(CPacket& p, CDumpWriter& w, SmbMessageState& state) {
    uint32_t count = 0;
    if (!w.PrintField16(&p, "Buffer Byte Count", kLe | kDumpLevelAll, &count)) {
        return w.PrintBlockError(kErrUnexpectedEnd) != 0;
    }
    // A count beyond the captured bytes is cut to them.
    const BoundedReader buffer = p.Reader().Sub(count);
    // For example, a count of 100 with 40 bytes captured gives a byteCount of 40, and bufferEnd
    // lies 40 bytes past the cursor.
    state.byteCount = static_cast<uint32_t>(buffer.Left());
    state.bufferEnd = static_cast<uint32_t>(p.CursorOffset() + buffer.Left());
    // An empty buffer prints no title.
    if (state.byteCount == 0) return true;

    w.PrintTitle("Buffer:");
    w.RaiseIndent();
    const SmbCommandPrinters* printers = FindCommandPrinters(state.command);
    if (printers && printers->buffer && !printers->buffer(p, w, state)) return false;
    // Bytes of the buffer that the printer did not consume, or all of it when there is no printer,
    // are dumped in hex.
    const size_t rest = BytesBefore(p, state.bufferEnd);
    if (rest && !w.DumpBytes(kDumpLevelMinimum, &p, rest, kDumpBytesPerLine, kDumpGroupsPerLine)) {
        return w.PrintBlockError(kErrUnexpectedEnd) != 0;
    }
    w.LowerIndent();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printers shared with the command bodies

std::string_view CommandName(uint8_t command) {
    const omDecodeDataElem* entry = g_commands.Find(command);
    return entry && entry->description ? std::string_view(entry->description) : "Unknown Command";
}

// Example: cursor 50, end 60 and 4 bytes left gives 4. A cursor at or past the end gives 0.
size_t BytesBefore(const CPacket& packet, uint32_t end) {
    const uint32_t at = packet.CursorOffset();
    return end > at ? std::min<size_t>(end - at, packet.BytesLeft()) : 0;
}

size_t PrintUnicodePadding(CPacket& packet, CDumpWriter& writer, const SmbMessageState& state) {
    // Unicode strings are aligned to 2 bytes counted from the message start. At an odd distance
    // such as 37, one byte is printed as padding and 1 is returned; a short packet returns 0.
    if ((packet.CursorOffset() - state.start) % 2 == 0) return 0;
    return writer.PrintField8(&packet, "Padding", kDumpLevelAll) ? 1 : 0;
}

std::optional<size_t> PrintStringField(CPacket& packet, CDumpWriter& writer, const char* label,
                                       size_t limit, const SmbMessageState& state, SmbText text) {
    CPacket& p = packet;
    CDumpWriter& w = writer;
    const uint32_t before = p.CursorOffset();
    w.PrintText(kDumpLevelMinimum, label);
    // With a limit of 0 only the label is printed, and no bytes are consumed.
    if (limit == 0) return 0;
    w.RaiseIndent();
    // Message strings are UTF-16 and padded only when the header's Unicode flag is set. kUtf16
    // strings are always wide and never padded.
    const bool padded = text == SmbText::kMessage && state.unicode;
    const bool wide = padded || text == SmbText::kUtf16;
    const size_t padding = padded ? PrintUnicodePadding(p, w, state) : 0;
    // The padding byte counts against the limit, and std::min keeps the subtraction from wrapping
    // below zero.
    const size_t left = limit - std::min(limit, padding);
    const int printed = wide ? w.PrintUnicodeZString(&p, left, kLe | kDumpLevelMinimum)
                             : w.PrintZString(&p, left, kDumpLevelMinimum);
    w.LowerIndent();
    if (!printed) return std::nullopt;
    // Returns the bytes consumed, padding included, or nullopt when the string could not be
    // printed.
    return p.CursorOffset() - before;
}

int PrintFileTime(CPacket& packet, CDumpWriter& writer, const char* label, uint32_t level) {
    uint64_t ticks = 0;
    // The value is peeked before the level check, so a short packet gives the same error line at
    // every level.
    if (!packet.Reader().PeekUnsigned(0, kFileTimeLength, false, ticks)) {
        return writer.PrintBlockError(kErrUnexpectedEnd);
    }
    // At a hidden level the field is skipped, keeping the cursor in step.
    if (!writer.Shows(level)) return writer.Skip(&packet, kFileTimeLength) ? 1 : 0;
    PrintTextField(packet, writer, label, FileTimeText(ticks), kFileTimeLength);
    return 1;
}

int PrintUTime(CPacket& packet, CDumpWriter& writer, const char* label, uint32_t level) {
    uint32_t seconds = 0;
    if (!packet.Reader().PeekU32LE(0, seconds)) return writer.PrintBlockError(kErrUnexpectedEnd);
    if (!writer.Shows(level)) return writer.Skip(&packet, kUTimeLength) ? 1 : 0;
    PrintTextField(packet, writer, label, UTimeText(seconds), kUTimeLength);
    return 1;
}

int PrintAndXHeader(CPacket& packet, CDumpWriter& writer, SmbMessageState& state) {
    CPacket& p = packet;
    CDumpWriter& w = writer;
    if (!p.Reader().Has(kAndXHeader)) return w.PrintBlockError(kErrUnexpectedEnd);
    uint32_t next = 0;
    uint32_t offset = 0;
    if (!w.PrintField8(&p, "AndX Cmd", kDumpLevelMinimum | kDumpNoLineEnd, &next)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.AppendNoteAt(kDumpLevelMinimum,
                   next == kNoAndXCommand ? "None" : CommandName(static_cast<uint8_t>(next)));
    w.EndLineAt(kDumpLevelMinimum);
    if (!w.PrintField8(&p, "Reserved", kDumpLevelAll) ||
        !w.PrintField16(&p, "AndX Offset", kLe | kDumpLevelCommon, &offset)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // The state changes only after all four bytes have been read. dump_SMB measures andXOffset
    // from state.start.
    state.nextCommand = static_cast<uint8_t>(next);
    state.andXOffset = static_cast<uint16_t>(offset);
    return 1;
}

int PrintHexBlock(CPacket& packet, CDumpWriter& writer, const char* title, size_t length,
                  unsigned bytesPerLine, unsigned groups, uint32_t level) {
    // The title is printed even when length is 0, in which case nothing else follows.
    writer.PrintText(level, title);
    if (length == 0) return 1;
    return writer.DumpBytes(level | kDumpIndentBlock, &packet, length, bytesPerLine, groups);
}

// ---------------------------------------------------------------------------
// Info and dump functions

int info_SMB(CPacket* packet) {
    CPacket& p = *packet;
    // Without decode information there is nothing to record, and 0 is returned.
    if (!p.decodeInfo) return 0;
    uint8_t command = 0;
    if (!p.Reader().PeekU8(0, command)) {
        // An empty packet marks the layers from the highest one as unknown.
        p.decodeInfo->MarkLayersUnknownFrom(kLayerHighest);
        return 0;
    }
    const omDecodeDataElem* entry = g_commands.Find(command);
    if (!entry) {
        // Unknown commands do not narrow the filter mask.
        p.decodeInfo->Layer(kLayerHighest) = UnknownAtLayerDescriptor(kLayerHighest);
        return 1;
    }
    // A known command passes its descriptor to HandOverInfo for the highest layer.
    return HandOverInfo(p, kLayerHighest, entry);
}

int dump_SMB(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // 35 bytes are the 32-byte header plus the first command's word count (1) and byte count (2).
    if (!p.Reader().Has(kDumpMinimum)) return w.PrintError(kErrUnexpectedEnd);
    SmbMessageState state;
    // Padding and AndX offsets are measured from this start.
    state.start = p.CursorOffset();
    w.PrintTitle("SMB - Server Message Block", RtfColorBlack);
    w.RaiseIndent();
    w.TextPane().SetHexNumbers(false);
    w.SetSeparator(kDumpTabSeparator);
    if (!PrintHeader(p, w, state)) return w.PrintBlockError(kErrUnexpectedEnd);

    // Each command takes at least its word count and byte count, and a
    // chained command must not start before the end of the last one, so the
    // walk moves on through the frame and ends.
    StartCommand(state, state.command);
    for (;;) {
        // Both calls return false only after an error line or a printer failure, so the block
        // error is not repeated here.
        if (!PrintParameterWords(p, w, state) || !PrintBuffer(p, w, state)) {
            return kDumpResultError;
        }
        if (state.nextCommand == kNoAndXCommand) break;
        // The next command needs at least its word count and byte count.
        if (!p.Reader().Has(kChainedMinimum)) return w.PrintBlockError(kErrUnexpectedEnd);
        // These are saved because StartCommand clears nextCommand.
        const uint8_t next = state.nextCommand;
        const uint16_t offset = state.andXOffset;
        StartCommand(state, next);
        w.EndLine();
        std::string title = "Chained command  (";
        title += CommandName(next);
        title += "):";
        w.PrintTitle(title);
        // The position is taken relative to the message start. With the cursor at 60 and an offset
        // of 64, the 4 unused bytes are dumped. An offset of 56 points backwards and ends the walk
        // with an error.
        const uint32_t at = p.CursorOffset() - state.start;
        if (at > offset) return w.PrintBlockError(kErrDecodeError, "AndX Offset trouble");
        if (at < offset) {
            const size_t unused = offset - at;
            // Both the unused bytes and the next command's 3 bytes must be present before any of
            // them is printed.
            if (!p.Reader().Has(unused + kChainedMinimum)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
            w.PrintText(kDumpLevelAll, "Unused:");
            if (!w.DumpBytes(kDumpLevelAll, &p, unused, kDumpBytesPerLine, kDumpGroupsPerLine)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
        }
    }
    w.LowerIndent();
    // Returned once the chain has ended without error.
    return 1;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kSmbLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    // A null manager fails initialisation and leaves g_manager untouched.
    if (!manager) return 0;
    g_manager = manager;
    // The size check keeps a repeated init_lib from adding the rows twice.
    if (g_commands.Size() == 0) {
        for (const CommandRow& row : kCommandRows) g_commands.Add(row.code, row.name);
    }
    // The map is registered under the library name "SMB".
    manager->RegisterProtocolMap(kLibraryName, g_commands);
    return 1;
}

namespace {

// Pairs the protocol name with its info and dump functions.
constexpr omDecodeProtocolEntry kSmbProtocols[] = {
    {"SMB", info_SMB, dump_SMB},
};

}  // namespace
}  // namespace DecodeSMB

const omDecodeLibInfo kSmbLibInfo{"#DecodeSMB", "SMB", "2003-08-01"};
// The third slot is null, and the protocol count is taken from kSmbProtocols, so the two stay in
// step.
const omDecodeLibFuncs kSmbLibFuncs{DecodeSMB::init_lib, DecodeSMB::get_lib_info, nullptr,
                                    static_cast<uint32_t>(std::size(DecodeSMB::kSmbProtocols)),
                                    DecodeSMB::kSmbProtocols};
