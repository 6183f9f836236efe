// The parameter words and buffers of the SMB commands that are printed field
// by field; every other command is shown as hex by the message walk.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/libraries/smb_printers.h"
#include "decode/packet.h"

namespace DecodeSMB {
namespace {

enum Command : uint8_t {
    kDeleteDirectory = 0x01,
    kClose = 0x04,
    kFlush = 0x05,
    kDelete = 0x06,
    kRename = 0x07,
    kCheckDirectory = 0x10,
    kSeek = 0x12,
    kLockingAndX = 0x24,
    kTransaction = 0x25,
    kTransactionSecondary = 0x26,
    kEcho = 0x2B,
    kReadAndX = 0x2E,
    kWriteAndX = 0x2F,
    kCloseAndTreeDisconnect = 0x31,
    kTransaction2 = 0x32,
    kTransaction2Secondary = 0x33,
    kNegotiate = 0x72,
    kSessionSetupAndX = 0x73,
    kLogoffAndX = 0x74,
    kTreeConnectAndX = 0x75,
    kNtTransact = 0xA0,
    kNtTransactSecondary = 0xA1,
    kNtCreateAndX = 0xA2,
    kNtRename = 0xA5,
};

// Buffer formats.
constexpr uint32_t kFormatDialect = 2;
constexpr uint32_t kFormatAscii = 4;

// Message forms the parameter printers hand to the buffer printers.
enum NegotiateForm : int { kNegotiateLm = 1, kNegotiateNt = 2 };
enum SessionSetupForm : int {
    kSetupPassword = 1,   // request with one password
    kSetupBlob = 2,       // request with a security blob
    kSetupPasswords = 3,  // request with ANSI and Unicode passwords
    kSetupResponse = 4,
    kSetupResponseBlob = 5,
};

constexpr uint32_t kLe = kDumpLittleEndian;
constexpr size_t kGuidLength = 16;
constexpr size_t kSmallRange = 10;  // PID, offset, length
constexpr size_t kLargeRange = 20;  // PID, pad, offset and length in two halves
constexpr uint32_t kLockLargeFiles = 0x10;
constexpr uint32_t kCapabilityUnicode = 0x04;
constexpr uint32_t kCapabilityExtendedSecurity = 0x80000000u;
constexpr size_t kTransactionRequest = 28;
constexpr size_t kTransactionResponse = 20;
constexpr size_t kNtTransactRequest = 38;
constexpr size_t kNtTransactResponse = 36;
constexpr size_t kNtTransactBuffer = 1;

// ---------------------------------------------------------------------------
// Names of single fields

constexpr ValueNameRow kBufferFormats[] = {
    {1, "Data Block"},     {2, "Dialect"},      {3, "Pathname"}, {4, "ASCII"},
    {5, "Variable Block"}, kDefaultNameFollows, {0, "Unknown"},  {},
};
constexpr ValueNameRow kSeekModes[] = {
    {0, "from start of file"},
    {1, "from current position"},
    {2, "from end of file"},
    kDefaultNameFollows,
    {0, "Unknown"},
    {},
};
constexpr ValueNameRow kCreateDispositions[] = {
    {0, "Supersede / Create"},
    {1, "Open existing"},
    {2, "Create if not exist"},
    {3, "Open / Create"},
    {4, "Overwrite existing"},
    {5, "Overwrite / Create"},
    kDefaultNameFollows,
    {0, "Unknown"},
    {},
};
constexpr ValueNameRow kImpersonations[] = {
    {0, "Anonymous"},
    {1, "Identification"},
    {2, "Impersonation"},
    {3, "Delegation"},
    kDefaultNameFollows,
    {0, "Unknown"},
    {},
};
constexpr ValueNameRow kOplockLevels[] = {
    {0, "No oplock granted"},
    {1, "Exclusive oplock granted"},
    {2, "Batch oplock granted"},
    {3, "Level II oplock granted"},
    kDefaultNameFollows,
    {0, "Unknown"},
    {},
};
constexpr ValueNameRow kCreateActions[] = {
    {0, "Superseded"},   {1, "Opened"},  {2, "Created"},
    {3, "Overwritten"},  {4, "Exists"},  {5, "Does not exist"},
    kDefaultNameFollows, {0, "Unknown"}, {},
};
constexpr ValueNameRow kFileTypes[] = {
    {0, "Disk"},         {1, "Byte-mode Pipe"}, {2, "Message-mode Pipe"},
    {3, "Printer"},      {4, "Comm Device"},    {65535, "Unknown Type"},
    kDefaultNameFollows, {0, "Unknown"},        {},
};
constexpr ValueNameRow kNtTransactFunctions[] = {
    {1, "File open/create"},
    {2, "Device IOCTL"},
    {3, "Set security descriptor"},
    {4, "Start directory watch"},
    {5, "Handle-based rename"},
    {6, "Retrieve security descriptor info"},
    kDefaultNameFollows,
    {0, "Unknown Function"},
    {},
};
// Setup[0] of a Transaction: the named-pipe and mailslot functions.
constexpr ValueNameRow kPipeFunctions[] = {
    {0x01, "Set pipe handle state"},
    {0x11, "Raw read pipe"},
    {0x21, "Query pipe handle state"},
    {0x22, "Query pipe info"},
    {0x23, "Peek pipe"},
    {0x26, "Transact pipe"},
    {0x31, "Raw write pipe"},
    {0x53, "Wait pipe"},
    {0x54, "Call pipe"},
    kDefaultNameFollows,
    {0, "Unknown Subcommand"},
    {},
};
constexpr uint32_t kWriteMailslot = 0x01;
constexpr uint32_t kMailslotSetupWords = 3;
// Setup[0] of the other transactions.
constexpr ValueNameRow kTransaction2Functions[] = {
    {0, "Create file with extended attributes"},
    {1, "Find first"},
    {2, "Find next"},
    {3, "Query file system info"},
    {4, "Set file system info"},
    {5, "Query path info"},
    {6, "Set path info"},
    {7, "Query file info"},
    {8, "Set file info"},
    {9, "FSCTL"},
    {10, "IOCTL2"},
    {11, "Find notify first"},
    {12, "Find notify next"},
    {13, "Create directory with extended attributes"},
    {14, "Session setup with extended security information"},
    {16, "Get DFS referral"},
    {17, "Report DFS inconsistency"},
    kDefaultNameFollows,
    {0, "Unknown Subcommand"},
    {},
};

// ---------------------------------------------------------------------------
// Bit groups

constexpr NameList kOffOn = PackedNames("off\0on");
constexpr NameList kNotOrNothing = PackedNames("not\0 ");

// One flag on a line of its own: "NAME off" or "NAME on".
constexpr BitGroup Flag(const char* name, uint16_t level = kDumpLevelCommon) {
    return {.bitWidth = 1, .level = level, .flags = kGroupNewLine, .prefix = name, .names = kOffOn};
}
// One bit named by two texts, with an optional prefix and suffix.
constexpr BitGroup Choice(const char* prefix, NameList names, const char* suffix,
                          uint16_t level = kDumpLevelCommon) {
    return {.bitWidth = 1,
            .level = level,
            .flags = kGroupNewLine,
            .prefix = prefix,
            .names = names,
            .suffix = suffix};
}
// Bits that are never shown.
constexpr BitGroup Hidden(uint16_t width) { return {.bitWidth = width, .level = kDumpLevelAll}; }
// A number of `width` bits on a labelled line.
constexpr BitGroup Number(const char* label, uint16_t width, uint16_t level = kDumpLevelCommon) {
    return {.label = label, .bitWidth = width, .level = level, .flags = kGroupDecimal};
}

constexpr BitGroup kSearchAttributes[] = {
    Hidden(8),         Flag("NORMAL"),       Hidden(1),
    Flag("ARCHIVE"),   Flag("DIRECTORY", 0), Flag("VOLUME", 0),
    Flag("SYSTEM", 0), Flag("HIDDEN", 0),    Flag("READONLY", 0),
};

constexpr BitGroup kExtFileAttributes[] = {
    Flag("WRITE_THROUGH"),
    Hidden(1),
    Flag("NO_BUFFERING"),
    Flag("RANDOM_ACCESS"),
    Flag("SEQUENTIAL_SCAN"),
    Flag("DELETE_ON_CLOSE", 0),
    Flag("BACKUP_SEMANTICS"),
    Flag("POSIX_SEMANTICS"),
    Hidden(12),
    Flag("COMPRESSED"),
    Hidden(2),
    Flag("TEMPORARY"),
    Flag("NORMAL"),
    Hidden(1),
    Flag("ARCHIVE"),
    Flag("DIRECTORY", 0),
    Hidden(1),
    Flag("SYSTEM", 0),
    Flag("HIDDEN", 0),
    Flag("READONLY", 0),
};

constexpr BitGroup kDesiredAccess[] = {
    Flag("GENERIC_READ", 0),
    Flag("GENERIC_WRITE", 0),
    Flag("GENERIC_EXECUTE", 0),
    Flag("GENERIC_ALL", 0),
    Hidden(2),
    Flag("MAXIMUM_ALLOWED"),
    Flag("ACCESS_SYSTEM_SECURITY"),
    Hidden(3),
    Flag("SYNCHRONIZE"),
    Flag("WRITE_OWNER"),
    Flag("WRITE_DAC"),
    Flag("READ_CONTROL"),
    Flag("DELETE", 0),
    Hidden(7),
    Flag("WRITE_ATTRIBUTES", 0),
    Flag("READ_ATTRIBUTES", 0),
    Hidden(1),
    Flag("TRAVERSE/EXECUTE", 0),
    Flag("WRITE_EA", 0),
    Flag("READ_EA", 0),
    Flag("APPEND_DATA", 0),
    Flag("WRITE_DATA", 0),
    Flag("LIST_DIR/READ_DATA", 0),
};

constexpr BitGroup kShareAccess[] = {
    Hidden(29),
    Flag("Share Delete", 0),
    Flag("Share Write", 0),
    Flag("Share Read", 0),
};

constexpr BitGroup kCreateOptions[] = {
    Hidden(19),
    Flag("Delete on Close"),
    Flag("Random Access"),
    Flag("8.3 only"),
    Flag("No EA Knowledge"),
    Hidden(2),
    Flag("Non Directory File"),
    Hidden(3),
    Flag("Sequential Only"),
    Flag("Write Through"),
    Flag("Directory File"),
};

constexpr BitGroup kNtCreateFlags[] = {
    Hidden(28),
    Flag("Target must be directory", 0),
    Flag("Request batch oplock"),
    Flag("Request oplock"),
    Hidden(1),
};

constexpr BitGroup kSecurityFlags[] = {
    Hidden(6),
    Flag("Effective Only"),
    Flag("Context Tracking"),
};

constexpr NameList kByteStreamOrMessage = PackedNames("byte-stream\0message");
constexpr BitGroup kDeviceState[] = {
    Choice(nullptr, PackedNames("Not\0 "), "Blocking"),
    Choice(nullptr, PackedNames("No\0 "), "Endpoint"),
    Hidden(2),
    {.label = "Pipe Type",
     .bitWidth = 2,
     .level = kDumpLevelAll,
     .flags = kGroupDecimal,
     .names = kByteStreamOrMessage},
    {.label = "Read Mode",
     .bitWidth = 2,
     .level = kDumpLevelAll,
     .flags = kGroupDecimal,
     .names = kByteStreamOrMessage},
    Number("Inst Count", 8, kDumpLevelAll),
};

constexpr BitGroup kClientCapabilities[] = {
    Hidden(22), Flag("NT Find"), Hidden(1),           Flag("Level 2 Oplocks"), Flag("Status 32"),
    Hidden(1),  Flag("NT SMBS"), Flag("Large Files"), Flag("Unicode"),         Hidden(2),
};

constexpr BitGroup kServerCapabilities[] = {
    Flag("Extended Security"),
    Flag("Compressed Data"),
    Flag("Bulk Transfer"),
    Hidden(5),
    Flag("CIFS Extensions for Unix"),
    Hidden(7),
    Flag("Large Write AndX"),
    Flag("Large Read AndX"),
    Flag("Infolevel Pass Through"),
    Flag("DFS"),
    Hidden(2),
    Flag("NT Find"),
    Flag("Lock and Read"),
    Flag("Level 2 Oplocks"),
    Flag("Status 32"),
    Flag("RPC Remote API"),
    Flag("NT SMBS"),
    Flag("Large Files"),
    Flag("Unicode"),
    Flag("MPX Mode"),
    Flag("Raw Mode"),
};

constexpr NameList kShareOrUser = PackedNames("Share\0User");
constexpr BitGroup kNtSecurityMode[] = {
    Hidden(4),
    Choice("Security signatures", kNotOrNothing, "required"),
    Choice("Security signatures", PackedNames("disabled\0enabled"), nullptr),
    Choice(nullptr, PackedNames("Don't encrypt\0Encrypt"), "passwords"),
    Choice(nullptr, kShareOrUser, "security mode"),
};

constexpr BitGroup kLmSecurityMode[] = {
    Hidden(14),
    Choice(nullptr, PackedNames("Don't use\0Use"), "challenge/response authentication"),
    Choice(nullptr, kShareOrUser, "security mode"),
};

constexpr BitGroup kRawMode[] = {
    Hidden(14),
    Choice("Write raw", kNotOrNothing, "supported"),
    Choice("Read raw", kNotOrNothing, "supported"),
};

constexpr BitGroup kServerTime[] = {
    Number("Hours", 5),
    Number("Minutes", 6),
    Number("TwoSeconds", 5),
};
constexpr BitGroup kServerDate[] = {
    Number("Year", 7),
    Number("Month", 4),
    Number("Day", 5),
};

constexpr BitGroup kTreeConnectFlags[] = {Hidden(15), Flag("Disconnect TID")};
constexpr BitGroup kOptionalSupport[] = {
    Hidden(14),
    Flag("Share is in DFS"),
    Flag("Support Search Bits"),
};

constexpr BitGroup kWriteMode[] = {
    Hidden(12),
    Choice(nullptr, PackedNames("No start\0Start"), "of message mode named pipe protocol"),
    Choice(nullptr, PackedNames("Do not use\0Use"), "raw named pipe protocol", kDumpLevelAll),
    Choice(nullptr, PackedNames("Do not return\0Return"), "bytes remaining", kDumpLevelAll),
    Choice(nullptr, PackedNames("Allow write caching\0Write through"), nullptr),
};

constexpr BitGroup kLockType[] = {
    Hidden(3),
    Flag("Large Files"),
    Flag("Cancel Lock"),
    Flag("Change Lock Type"),
    Flag("Oplock Release"),
    Flag("Shared Lock"),
};

constexpr BitGroup kTransactionFlags[] = {
    Hidden(14),
    Choice(nullptr, PackedNames("Responded\0One-way"), "transaction"),
    Choice(nullptr, PackedNames("Do not\0Also"), "disconnect TID in TID"),
};

// ---------------------------------------------------------------------------
// Field helpers

int Shortage(CDumpWriter& w) { return w.PrintBlockError(kErrUnexpectedEnd); }
int Done(CDumpWriter& w, bool printed) { return printed ? 1 : Shortage(w); }

bool Num(CPacket& p, CDumpWriter& w, unsigned width, const char* label, uint32_t level,
         uint32_t* out = nullptr) {
    return w.PrintField(&p, width, label, kLe | level, out) != 0;
}
bool Signed(CPacket& p, CDumpWriter& w, unsigned width, const char* label, uint32_t level) {
    return w.PrintField(&p, width, label, kLe | kDumpSigned | level) != 0;
}
bool Num64(CPacket& p, CDumpWriter& w, const char* label, uint32_t level) {
    return w.PrintField64(&p, label, kLe | level) != 0;
}
bool Named(CPacket& p, CDumpWriter& w, unsigned width, const char* label, uint32_t level,
           std::span<const ValueNameRow> names, uint32_t* out = nullptr) {
    const MaskedField field{.width = width, .format = kLe | level, .label = label, .names = names};
    return w.PrintMaskedField(&p, field, out) != 0;
}
bool Bits(CPacket& p, CDumpWriter& w, unsigned width, const char* label, uint32_t level,
          std::span<const BitGroup> groups, uint32_t* value = nullptr) {
    uint32_t whole = 0;
    if (value) {
        uint64_t peeked = 0;
        if (!p.Reader().PeekUnsigned(0, width, false, peeked)) return false;
        whole = static_cast<uint32_t>(peeked);
    }
    if (!w.PrintBitFields(&p, width, label, kLe | kDumpHex | level, groups)) return false;
    if (value) *value = whole;
    return true;
}
bool Fid(CPacket& p, CDumpWriter& w) { return Num(p, w, 2, "FID", kDumpLevelMinimum); }
bool AndX(CPacket& p, CDumpWriter& w, SmbMessageState& s) { return PrintAndXHeader(p, w, s) != 0; }

size_t ParamsLeft(const CPacket& p, const SmbMessageState& s) { return BytesBefore(p, s.paramEnd); }
size_t BufferLeft(const CPacket& p, const SmbMessageState& s) {
    return BytesBefore(p, s.bufferEnd);
}

// The title "Unexpected word count" and the parameter words not printed.
int UnexpectedWordCount(CPacket& p, CDumpWriter& w, const SmbMessageState& s) {
    return Done(w, PrintHexBlock(p, w, "Unexpected word count", ParamsLeft(p, s)) != 0);
}

// A password, key or blob: a title and at most the buffer's bytes in a
// block one level deeper, 20 bytes a line.
bool Block(CPacket& p, CDumpWriter& w, const SmbMessageState& s, const char* title, size_t length) {
    return PrintHexBlock(p, w, title, std::min(length, BufferLeft(p, s)), kDumpBytesPerLine, 1) !=
           0;
}

bool BufferFormat(CPacket& p, CDumpWriter& w, uint32_t* format) {
    return Named(p, w, 1, "Buffer Format", kDumpLevelAll, kBufferFormats, format);
}

// String fields one after the other, each within what is left of the
// buffer; they stop at the first string without its terminator.
void Strings(CPacket& p, CDumpWriter& w, const SmbMessageState& s,
             std::initializer_list<const char*> labels) {
    for (const char* label : labels) {
        if (!PrintStringField(p, w, label, BufferLeft(p, s), s)) return;
    }
}

// The number of a setup word's label: "Setup[" i "]".
std::string SetupLabel(uint32_t i) { return "Setup[" + std::to_string(i) + "]"; }

// ---------------------------------------------------------------------------
// Parameter printers

int ParamsClose(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (!s.request || s.wordCount <= 2) return 1;
    if (!Fid(p, w)) return Shortage(w);
    return PrintUTime(p, w, "Last Write Time", kDumpLevelCommon);
}

int ParamsFid(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (!s.request || s.wordCount < 1) return 1;
    return Done(w, Fid(p, w));
}

int ParamsSearchAttributes(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (!s.request || s.wordCount < 1) return 1;
    return Done(w, Bits(p, w, 2, "Search Attributes", kDumpLevelCommon, kSearchAttributes));
}

int ParamsNtRename(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (!s.request || s.wordCount <= 3) return 1;
    return Done(w, Bits(p, w, 2, "Search Attributes", kDumpLevelCommon, kSearchAttributes) &&
                       Num(p, w, 2, "Information Level", kDumpLevelCommon) &&
                       Num(p, w, 4, "Cluster Count", kDumpLevelCommon));
}

int ParamsSeek(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request && s.wordCount > 3) {
        return Done(w, Fid(p, w) && Named(p, w, 2, "Seek Mode", kDumpLevelMinimum, kSeekModes) &&
                           Num(p, w, 4, "Offset", kDumpLevelMinimum));
    }
    if (!s.request && s.wordCount > 1) return Done(w, Num(p, w, 4, "Offset", kDumpLevelMinimum));
    return 1;
}

int ParamsEcho(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.wordCount < 1) return 1;
    return Done(w, Num(p, w, 2, s.request ? "Echo Count" : "Sequence Number", kDumpLevelMinimum));
}

int ParamsLogoff(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.wordCount < 2) return 1;
    return AndX(p, w, s) ? 1 : 0;
}

int ParamsReadAndX(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request && s.wordCount > 9) {
        if (!AndX(p, w, s)) return 0;
        bool printed = Fid(p, w) && Num(p, w, 4, "Offset", kDumpLevelMinimum) &&
                       Num(p, w, 2, "Max Count", kDumpLevelMinimum) &&
                       Num(p, w, 2, "Min Count", kDumpLevelAll) &&
                       Num(p, w, 4, "Max Count High", kDumpLevelCommon) &&
                       Num(p, w, 2, "Remaining", kDumpLevelAll);
        if (printed && s.wordCount >= 12) printed = Num(p, w, 4, "Offset High", kDumpLevelCommon);
        return Done(w, printed);
    }
    if (!s.request && s.wordCount > 11) {
        if (!AndX(p, w, s)) return 0;
        return Done(w, Signed(p, w, 2, "Remaining", kDumpLevelAll) &&
                           Num(p, w, 2, "Data Compaction Mode", kDumpLevelCommon) &&
                           Num(p, w, 2, "Reserved", kDumpLevelAll) &&
                           Num(p, w, 2, "Data Length", kDumpLevelMinimum) &&
                           Num(p, w, 2, "Data Offset", kDumpLevelMinimum) &&
                           Num(p, w, 2, "Data Length High", kDumpLevelMinimum) &&
                           Num(p, w, 4, "Reserved", kDumpLevelAll) &&
                           Num(p, w, 4, "Reserved", kDumpLevelAll));
    }
    return 1;
}

int ParamsWriteAndX(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request && s.wordCount > 11) {
        if (!AndX(p, w, s)) return 0;
        bool printed = Fid(p, w) && Num(p, w, 4, "Offset", kDumpLevelMinimum) &&
                       Signed(p, w, 4, "Reserved", kDumpLevelAll) &&
                       Bits(p, w, 2, "Write Mode", kDumpLevelCommon, kWriteMode) &&
                       Num(p, w, 2, "Remaining", kDumpLevelCommon) &&
                       Num(p, w, 2, "Data Length High", kDumpLevelMinimum) &&
                       Num(p, w, 2, "Data Length", kDumpLevelMinimum) &&
                       Num(p, w, 2, "Data Offset", kDumpLevelMinimum);
        if (printed && s.wordCount >= 14) printed = Num(p, w, 4, "Offset High", kDumpLevelCommon);
        return Done(w, printed);
    }
    if (!s.request && s.wordCount > 5) {
        if (!AndX(p, w, s)) return 0;
        return Done(w, Num(p, w, 2, "Count", kDumpLevelMinimum) &&
                           Signed(p, w, 2, "Remaining", kDumpLevelCommon) &&
                           Num(p, w, 4, "Reserved", kDumpLevelAll));
    }
    return 1;
}

int ParamsLocking(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request && s.wordCount > 7) {
        if (!AndX(p, w, s)) return 0;
        uint32_t lockType = 0;
        const bool printed = Fid(p, w) &&
                             Bits(p, w, 1, "Lock Type", kDumpLevelCommon, kLockType, &lockType) &&
                             Num(p, w, 1, "Oplock Level", kDumpLevelCommon) &&
                             Num(p, w, 4, "Timeout [ms]", kDumpLevelCommon) &&
                             Num(p, w, 2, "Number of Unlocks", kDumpLevelAll, &s.length1) &&
                             Num(p, w, 2, "Number of Locks", kDumpLevelAll, &s.length2);
        s.largeFiles = (lockType & kLockLargeFiles) != 0;
        return Done(w, printed);
    }
    if (!s.request && s.wordCount > 1) return AndX(p, w, s) ? 1 : 0;
    return 1;
}

// The setup words of a transaction after their count; Setup[0] named.
int PrintSetupWords(CPacket& p, CDumpWriter& w, const SmbMessageState& s, uint32_t count) {
    if (ParamsLeft(p, s) < 2 * size_t{count}) return Shortage(w);
    if (count == 0) return 1;
    uint32_t function = 0;
    if (!Num(p, w, 2, "Setup[0]", kDumpLevelMinimum | kDumpNoLineEnd, &function))
        return Shortage(w);
    std::string_view name;
    if (s.command == kTransaction) {
        name = function == kWriteMailslot && count == kMailslotSetupWords
                   ? "Write mailslot"
                   : LookupValueName(kPipeFunctions, function).value_or("");
    } else {
        name = LookupValueName(kTransaction2Functions, function).value_or("");
    }
    w.AppendNoteAt(kDumpLevelMinimum, name);
    w.EndLineAt(kDumpLevelMinimum);
    for (uint32_t i = 1; i < count; ++i) {
        if (!Num(p, w, 2, SetupLabel(i).c_str(), kDumpLevelCommon)) return Shortage(w);
    }
    return 1;
}

int ParamsTransaction(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    const bool request = s.request;
    if (ParamsLeft(p, s) < (request ? kTransactionRequest : kTransactionResponse)) {
        return Shortage(w);
    }
    uint32_t setupWords = 0;
    bool printed = Num(p, w, 2, "Total Parameter Count", kDumpLevelCommon) &&
                   Num(p, w, 2, "Total Data Count", kDumpLevelCommon);
    if (printed && request) {
        printed = Num(p, w, 2, "Max Parameter Count", kDumpLevelAll) &&
                  Num(p, w, 2, "Max Data Count", kDumpLevelAll) &&
                  Num(p, w, 1, "Max Setup Words", kDumpLevelAll) &&
                  Num(p, w, 1, "Reserved", kDumpLevelAll) &&
                  Bits(p, w, 2, "Flags", kDumpLevelAll, kTransactionFlags) &&
                  Num(p, w, 4, "Timeout", kDumpLevelCommon);
    }
    printed = printed && Num(p, w, 2, "Reserved", kDumpLevelAll) &&
              Num(p, w, 2, "Parameter Count", kDumpLevelCommon) &&
              Num(p, w, 2, "Parameter Offset", kDumpLevelCommon) &&
              (request || Num(p, w, 2, "Parameter Displacement", kDumpLevelCommon)) &&
              Num(p, w, 2, "Data Count", kDumpLevelCommon) &&
              Num(p, w, 2, "Data Offset", kDumpLevelCommon) &&
              (request || Num(p, w, 2, "Data Displacement", kDumpLevelCommon)) &&
              Num(p, w, 1, "Setup Words", kDumpLevelAll, &setupWords) &&
              Num(p, w, 1, "Reserved", kDumpLevelAll);
    if (!printed) return Shortage(w);
    return PrintSetupWords(p, w, s, setupWords);
}

int ParamsTransactionSecondary(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (!s.request) return ParamsTransaction(p, w, s);
    constexpr uint32_t kFixedWords = 8;
    if (s.wordCount < kFixedWords) return Shortage(w);
    bool printed = true;
    for (const char* label :
         {"Total Parameter Count", "Total Data Count", "Parameter Count", "Parameter Offset",
          "Parameter Displacement", "Data Count", "Data Offset", "Data Displacement"}) {
        printed = printed && Num(p, w, 2, label, kDumpLevelCommon);
    }
    if (printed && s.wordCount > kFixedWords) printed = Fid(p, w);
    return Done(w, printed);
}

int ParamsNtTransact(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    const bool request = s.request;
    if (ParamsLeft(p, s) < (request ? kNtTransactRequest : kNtTransactResponse)) {
        return Shortage(w);
    }
    uint32_t setupWords = 0;
    bool printed = request ? Num(p, w, 1, "Max Setup Words", kDumpLevelAll) &&
                                 Num(p, w, 2, "Reserved", kDumpLevelAll)
                           : w.PrintField24(&p, "Reserved", kLe | kDumpLevelAll) != 0;
    printed = printed && Num(p, w, 4, "Total Parameter Count", kDumpLevelCommon) &&
              Num(p, w, 4, "Total Data Count", kDumpLevelCommon) &&
              (!request || (Num(p, w, 4, "Max Parameter Count", kDumpLevelAll) &&
                            Num(p, w, 4, "Max Data Count", kDumpLevelAll))) &&
              Num(p, w, 4, "Parameter Count", kDumpLevelCommon) &&
              Num(p, w, 4, "Parameter Offset", kDumpLevelCommon) &&
              (request || Num(p, w, 4, "Parameter Displacement", kDumpLevelCommon)) &&
              Num(p, w, 4, "Data Count", kDumpLevelCommon) &&
              Num(p, w, 4, "Data Offset", kDumpLevelCommon) &&
              (request || Num(p, w, 4, "Data Displacement", kDumpLevelCommon)) &&
              Num(p, w, 1, "Setup Words", kDumpLevelAll, &setupWords);
    if (printed && request) {
        printed = Named(p, w, 2, "Function", kDumpLevelMinimum, kNtTransactFunctions);
        // The byte before the setup words, where the words leave room for it.
        if (printed && ParamsLeft(p, s) >= 2 * size_t{setupWords} + kNtTransactBuffer) {
            printed = Num(p, w, 1, "Buffer", kDumpLevelCommon);
        }
    }
    if (!printed) return Shortage(w);
    if (ParamsLeft(p, s) < 2 * size_t{setupWords}) return Shortage(w);
    for (uint32_t i = 0; i < setupWords; ++i) {
        if (!Num(p, w, 2, SetupLabel(i).c_str(), kDumpLevelCommon)) return Shortage(w);
    }
    return 1;
}

int ParamsNegotiate(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request) {
        return Done(w, w.DumpBytes(kDumpLevelMinimum, &p, ParamsLeft(p, s), 16, 2) != 0);
    }
    if (!Num(p, w, 2, "Dialect Index", kDumpLevelMinimum)) return Shortage(w);
    constexpr uint32_t kNtWords = 17;
    constexpr uint32_t kLmWords = 13;
    constexpr uint32_t kIndexOnly = 1;
    if (s.wordCount == kNtWords) {
        s.form = kNegotiateNt;
        uint32_t capabilities = 0;
        const bool printed = Bits(p, w, 1, "Security Mode", kDumpLevelAll, kNtSecurityMode) &&
                             Num(p, w, 2, "Max pending requests", kDumpLevelCommon) &&
                             Num(p, w, 2, "Max VCs between client and server", kDumpLevelCommon) &&
                             Num(p, w, 4, "Max transmit buffer size", kDumpLevelCommon) &&
                             Num(p, w, 4, "Max raw buffer size", kDumpLevelCommon) &&
                             Num(p, w, 4, "Session Key", kDumpLevelMinimum) &&
                             Bits(p, w, 4, "Server Capabilities", kDumpLevelCommon,
                                  kServerCapabilities, &capabilities);
        if (!printed) return Shortage(w);
        s.unicodeCapability = (capabilities & kCapabilityUnicode) != 0;
        s.extendedSecurity = (capabilities & kCapabilityExtendedSecurity) != 0;
        if (!PrintFileTime(p, w, "Server Time", kDumpLevelCommon)) return 0;
        return Done(w, Signed(p, w, 2, "Server Timezone [min]", kDumpLevelAll) &&
                           Num(p, w, 1, "Encryption Key Length", kDumpLevelAll, &s.length1));
    }
    if (s.wordCount == kLmWords) {
        s.form = kNegotiateLm;
        return Done(w, Bits(p, w, 2, "Security Mode", kDumpLevelAll, kLmSecurityMode) &&
                           Num(p, w, 2, "Max transmit buffer size", kDumpLevelCommon) &&
                           Num(p, w, 2, "Max pending requests", kDumpLevelCommon) &&
                           Num(p, w, 2, "Max VCs between client and server", kDumpLevelCommon) &&
                           Bits(p, w, 2, "Raw Mode", kDumpLevelAll, kRawMode) &&
                           Num(p, w, 4, "Session Key", kDumpLevelMinimum) &&
                           Bits(p, w, 2, "Server Time", kDumpLevelCommon, kServerTime) &&
                           Bits(p, w, 2, "Server Date", kDumpLevelCommon, kServerDate) &&
                           Signed(p, w, 2, "Server Timezone [min]", kDumpLevelAll) &&
                           Num(p, w, 2, "Encryption Key Length", kDumpLevelAll, &s.length1) &&
                           Num(p, w, 2, "Reserved", kDumpLevelAll));
    }
    if (s.wordCount == kIndexOnly) return 1;
    return UnexpectedWordCount(p, w, s);
}

int ParamsSessionSetup(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request) {
        constexpr uint32_t kPasswordWords = 10;
        constexpr uint32_t kBlobWords = 12;
        constexpr uint32_t kPasswordsWords = 13;
        if (s.wordCount < kPasswordWords) return UnexpectedWordCount(p, w, s);
        if (!AndX(p, w, s)) return 0;
        if (!Num(p, w, 2, "Max client buffer size", kDumpLevelCommon) ||
            !Num(p, w, 2, "Max pending requests", kDumpLevelCommon) ||
            !Num(p, w, 2, "VC Number", kDumpLevelCommon) ||
            !Num(p, w, 4, "Session Key", kDumpLevelCommon)) {
            return Shortage(w);
        }
        bool printed = true;
        switch (s.wordCount) {
            case kPasswordWords:
                s.form = kSetupPassword;
                return Done(w, Num(p, w, 2, "Password Length", kDumpLevelCommon, &s.length1) &&
                                   Num(p, w, 4, "Reserved", kDumpLevelAll));
            case kBlobWords:
                s.form = kSetupBlob;
                printed = Num(p, w, 2, "Security Blob Length", kDumpLevelCommon, &s.length1) &&
                          Num(p, w, 4, "Reserved", kDumpLevelAll);
                break;
            case kPasswordsWords: {
                s.form = kSetupPasswords;
                uint8_t capabilities = 0;
                printed = Num(p, w, 2, "Password Length ANSI", kDumpLevelCommon, &s.length1) &&
                          Num(p, w, 2, "Password Length Unicode", kDumpLevelCommon, &s.length2) &&
                          Num(p, w, 4, "Reserved", kDumpLevelAll) &&
                          p.Reader().PeekU8(0, capabilities);
                s.padding = (capabilities & kCapabilityUnicode) != 0;
                break;
            }
            default:
                return UnexpectedWordCount(p, w, s);
        }
        return Done(w, printed && Bits(p, w, 4, "Client Capabilities", kDumpLevelCommon,
                                       kClientCapabilities));
    }
    constexpr uint32_t kResponseWords = 3;
    constexpr uint32_t kResponseBlobWords = 4;
    if (s.wordCount < kResponseWords) return UnexpectedWordCount(p, w, s);
    s.form = kSetupResponse;
    if (!AndX(p, w, s)) return 0;
    if (!Num(p, w, 2, "Action", kDumpLevelCommon)) return Shortage(w);
    if (s.wordCount == kResponseWords) return 1;
    if (s.wordCount == kResponseBlobWords) {
        s.form = kSetupResponseBlob;
        return Done(w, Num(p, w, 2, "Security Blob Length", kDumpLevelCommon, &s.length1));
    }
    s.form = 0;
    return UnexpectedWordCount(p, w, s);
}

int ParamsTreeConnect(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request && s.wordCount > 3) {
        if (!AndX(p, w, s)) return 0;
        return Done(w, Bits(p, w, 2, "Flags", kDumpLevelAll, kTreeConnectFlags) &&
                           Num(p, w, 2, "Password Length", kDumpLevelCommon, &s.length1));
    }
    if (!s.request && s.wordCount > 2) {
        if (!AndX(p, w, s)) return 0;
        return Done(w, Bits(p, w, 2, "Optional support", kDumpLevelAll, kOptionalSupport));
    }
    if (!s.request && s.wordCount == 2) return AndX(p, w, s) ? 1 : 0;
    return 1;
}

int ParamsNtCreate(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request) {
        constexpr uint32_t kRequestWords = 24;
        if (s.wordCount < kRequestWords) return UnexpectedWordCount(p, w, s);
        if (!AndX(p, w, s)) return 0;
        return Done(
            w, Num(p, w, 1, "Reserved", kDumpLevelAll) &&
                   Num(p, w, 2, "Name Length", kDumpLevelCommon, &s.length1) &&
                   Bits(p, w, 4, "Flags", kDumpLevelAll, kNtCreateFlags) &&
                   Num(p, w, 4, "Root Dir FID", kDumpLevelCommon) &&
                   Bits(p, w, 4, "Desired Access", kDumpLevelMinimum, kDesiredAccess) &&
                   Num64(p, w, "Allocation Size", kDumpLevelCommon) &&
                   Bits(p, w, 4, "Ext File Attributes", kDumpLevelMinimum, kExtFileAttributes) &&
                   Bits(p, w, 4, "Share Access", kDumpLevelAll, kShareAccess) &&
                   Named(p, w, 4, "Create Disposition", kDumpLevelMinimum, kCreateDispositions) &&
                   Bits(p, w, 4, "Create Options", kDumpLevelCommon, kCreateOptions) &&
                   Named(p, w, 4, "Create Impersonation", kDumpLevelCommon, kImpersonations) &&
                   Bits(p, w, 1, "Security Flags", kDumpLevelCommon, kSecurityFlags));
    }
    constexpr uint32_t kResponseWords = 34;
    if (s.wordCount < kResponseWords) return UnexpectedWordCount(p, w, s);
    if (!AndX(p, w, s)) return 0;
    if (!Named(p, w, 1, "Oplock Level", kDumpLevelCommon, kOplockLevels) || !Fid(p, w) ||
        !Named(p, w, 4, "Create Action", kDumpLevelMinimum, kCreateActions)) {
        return Shortage(w);
    }
    if (!PrintFileTime(p, w, "Creation Time", kDumpLevelCommon) ||
        !PrintFileTime(p, w, "Last Access Time", kDumpLevelCommon) ||
        !PrintFileTime(p, w, "Last Write Time", kDumpLevelCommon) ||
        !PrintFileTime(p, w, "Change Time", kDumpLevelAll)) {
        return 0;
    }
    return Done(w, Bits(p, w, 4, "Ext File Attributes", kDumpLevelMinimum, kExtFileAttributes) &&
                       Num64(p, w, "Allocation Size", kDumpLevelCommon) &&
                       Num64(p, w, "End of File", kDumpLevelCommon) &&
                       Named(p, w, 2, "File Type", kDumpLevelCommon, kFileTypes) &&
                       Bits(p, w, 2, "Device State", kDumpLevelCommon, kDeviceState) &&
                       w.PrintField8(&p, "Directory", kDumpTrueFalse | kDumpLevelCommon) != 0);
}

// ---------------------------------------------------------------------------
// Buffer printers

// A buffer format and, for ASCII, the name; other formats are named only.
int BufferName(CPacket& p, CDumpWriter& w, SmbMessageState& s, const char* label) {
    uint32_t format = 0;
    if (!BufferFormat(p, w, &format)) return Shortage(w);
    if (format == kFormatAscii) {
        PrintStringField(p, w, label, BufferLeft(p, s), s);
    } else {
        w.PrintText(kDumpLevelMinimum, "Unexpected buffer format");
    }
    return 1;
}

int BufferDirectoryName(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    return BufferName(p, w, s, "Directory Name:");
}

int BufferFileName(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    return BufferName(p, w, s, "Filename:");
}

int BufferOldAndNewName(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    uint32_t format = 0;
    if (!BufferFormat(p, w, &format)) return Shortage(w);
    if (!PrintStringField(p, w, "Old Filename:", BufferLeft(p, s), s)) return 1;
    while (BufferLeft(p, s) > 0) {
        if (!BufferFormat(p, w, &format)) return Shortage(w);
        if (!PrintStringField(p, w, "New Filename:", BufferLeft(p, s), s)) return 1;
    }
    return 1;
}

int BufferData(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    PrintUnicodePadding(p, w, s);
    return Done(w, PrintHexBlock(p, w, "Data:", BufferLeft(p, s), kDumpBytesPerLine,
                                 kDumpGroupsPerLine) != 0);
}

// `count` ranges under a title, each printed only while a whole one is left.
bool LockRanges(CPacket& p, CDumpWriter& w, const SmbMessageState& s, const char* title,
                uint32_t count) {
    if (count == 0) return true;
    w.PrintText(kDumpLevelMinimum, title);
    w.RaiseIndent();
    const size_t size = s.largeFiles ? kLargeRange : kSmallRange;
    bool printed = true;
    for (uint32_t i = 0; printed && i < count && BufferLeft(p, s) >= size; ++i) {
        printed = Num(p, w, 2, "PID", kDumpLevelMinimum) &&
                  (s.largeFiles ? Num(p, w, 2, "Pad", kDumpLevelAll) &&
                                      Num(p, w, 4, "Offset High", kDumpLevelMinimum) &&
                                      Num(p, w, 4, "Offset Low", kDumpLevelMinimum) &&
                                      Num(p, w, 4, "Length High", kDumpLevelMinimum) &&
                                      Num(p, w, 4, "Length Low", kDumpLevelMinimum)
                                : Num(p, w, 4, "Offset", kDumpLevelMinimum) &&
                                      Num(p, w, 4, "Length", kDumpLevelMinimum));
    }
    w.LowerIndent();
    return printed;
}

int BufferLockRanges(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (!s.request) return 1;
    if (!LockRanges(p, w, s, "Unlock ranges:", s.length1)) return Shortage(w);
    if (BufferLeft(p, s) == 0) return 1;
    w.RaiseIndent();
    const bool printed = LockRanges(p, w, s, "Lock ranges:", s.length2);
    w.LowerIndent();
    return Done(w, printed);
}

// The dialects a client offers; 0 when the list ends before the buffer.
int NegotiateDialects(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    for (uint32_t i = 0; BufferLeft(p, s) > 0; ++i) {
        uint32_t format = 0;
        if (!BufferFormat(p, w, &format)) return Shortage(w);
        const size_t left = BufferLeft(p, s);
        const std::span<const uint8_t> rest = p.Reader().Sub(left).Rest();
        const bool terminated = std::find(rest.begin(), rest.end(), 0) != rest.end();
        if (format != kFormatDialect) {
            w.PrintText(kDumpLevelMinimum, "Unexpected buffer format");
        } else if (!terminated) {
            w.PrintText(kDumpLevelMinimum, "FAILED to read string");
        } else {
            w.Indent();
            w.TextPane() << "Dialect #" << i << w.Separator();
            if (!w.PrintZString(&p, left, kDumpLevelMinimum | kDumpNoIndent)) return Shortage(w);
            continue;
        }
        // The list ended early: what is left is shown as hex.
        if (left == 0) return 1;
        w.DumpBytes(kDumpLevelMinimum, &p, left, kDumpBytesPerLine, kDumpGroupsPerLine);
        return 0;
    }
    return 1;
}

int BufferNegotiate(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request) return NegotiateDialects(p, w, s);
    if (s.form == kNegotiateLm) {
        if (!Block(p, w, s, "Encryption Key:", s.length1)) return Shortage(w);
        PrintStringField(p, w, "Primary Domain:", BufferLeft(p, s), s);
        return 1;
    }
    if (s.form != kNegotiateNt) return 1;
    if (s.length1 != 0 && !Block(p, w, s, "Encryption Key:", s.length1)) return Shortage(w);
    if (s.extendedSecurity) {
        if (!Block(p, w, s, "GUID:", kGuidLength) ||
            !Block(p, w, s, "Security Blob:", BufferLeft(p, s))) {
            return Shortage(w);
        }
        return 1;
    }
    PrintStringField(p, w, "Domain Name:", BufferLeft(p, s), s,
                     s.unicodeCapability ? SmbText::kUtf16 : SmbText::k8Bit);
    return 1;
}

int BufferSessionSetup(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (size_t{s.byteCount} < size_t{s.length1} + s.length2) {
        return w.PrintBlockError(kErrLengthMismatch);
    }
    switch (s.form) {
        case kSetupPassword:
            if (s.length1 != 0 && !Block(p, w, s, "Password:", s.length1)) return Shortage(w);
            Strings(p, w, s, {"Account Name:", "Primary Domain:", "Native OS:", "Native LanMan:"});
            return 1;
        case kSetupBlob:
            if (!Block(p, w, s, "Security Blob:", s.length1)) return Shortage(w);
            Strings(p, w, s, {"Native OS:", "Native LanMan:"});
            return 1;
        case kSetupPasswords:
            if (!Block(p, w, s, "Password ANSI:", s.length1) ||
                !Block(p, w, s, "Password Unicode:", s.length2)) {
                return Shortage(w);
            }
            if (s.padding) PrintUnicodePadding(p, w, s);
            Strings(p, w, s, {"Account Name:", "Primary Domain:", "Native OS:", "Native LanMan:"});
            return 1;
        case kSetupResponseBlob:
            if (!Block(p, w, s, "Security Blob:", s.length1)) return Shortage(w);
            [[fallthrough]];
        case kSetupResponse:
            Strings(p, w, s, {"Native OS:", "Native LanMan:", "Primary Domain:"});
            return 1;
        default:
            return 1;
    }
}

int BufferTreeConnect(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (s.request) {
        if (s.byteCount < s.length1) return w.PrintBlockError(kErrLengthMismatch);
        if (s.length1 != 0 && !Block(p, w, s, "Password:", s.length1)) return Shortage(w);
        if (!PrintStringField(p, w, "Path:", BufferLeft(p, s), s)) return 1;
        PrintStringField(p, w, "Service:", BufferLeft(p, s), s, SmbText::k8Bit);
        return 1;
    }
    if (!PrintStringField(p, w, "Service:", BufferLeft(p, s), s, SmbText::k8Bit)) return 1;
    PrintStringField(p, w, "Native File System:", BufferLeft(p, s), s);
    return 1;
}

int BufferNtCreate(CPacket& p, CDumpWriter& w, SmbMessageState& s) {
    if (!s.request) return 1;
    w.PrintText(kDumpLevelMinimum, "Name:");
    w.RaiseIndent();
    bool printed = true;
    if (s.unicode) {
        PrintUnicodePadding(p, w, s);
        const size_t length = std::min<size_t>(s.length1, BufferLeft(p, s));
        printed = w.PrintUnicodeString(&p, length, kLe | kDumpLevelMinimum) != 0;
    } else {
        const size_t length = std::min<size_t>(s.length1, BufferLeft(p, s));
        printed = w.PrintString(&p, length, kDumpLevelMinimum) != 0;
    }
    w.LowerIndent();
    return Done(w, printed);
}

// ---------------------------------------------------------------------------
// The printer table

struct PrinterRow {
    uint8_t command;
    SmbCommandPrinters printers;
};

constexpr PrinterRow kPrinters[] = {
    {kDeleteDirectory, {nullptr, BufferDirectoryName}},
    {kClose, {ParamsClose, nullptr}},
    {kFlush, {ParamsFid, nullptr}},
    {kDelete, {ParamsSearchAttributes, BufferFileName}},
    {kRename, {ParamsSearchAttributes, BufferOldAndNewName}},
    {kCheckDirectory, {nullptr, BufferDirectoryName}},
    {kSeek, {ParamsSeek, nullptr}},
    {kLockingAndX, {ParamsLocking, BufferLockRanges}},
    {kTransaction, {ParamsTransaction, nullptr}},
    {kTransactionSecondary, {ParamsTransactionSecondary, nullptr}},
    {kEcho, {ParamsEcho, nullptr}},
    {kReadAndX, {ParamsReadAndX, BufferData}},
    {kWriteAndX, {ParamsWriteAndX, BufferData}},
    {kCloseAndTreeDisconnect, {ParamsClose, nullptr}},
    {kTransaction2, {ParamsTransaction, nullptr}},
    {kTransaction2Secondary, {ParamsTransactionSecondary, nullptr}},
    {kNegotiate, {ParamsNegotiate, BufferNegotiate}},
    {kSessionSetupAndX, {ParamsSessionSetup, BufferSessionSetup}},
    {kLogoffAndX, {ParamsLogoff, nullptr}},
    {kTreeConnectAndX, {ParamsTreeConnect, BufferTreeConnect}},
    {kNtTransact, {ParamsNtTransact, nullptr}},
    {kNtTransactSecondary, {ParamsNtTransact, nullptr}},
    {kNtCreateAndX, {ParamsNtCreate, BufferNtCreate}},
    {kNtRename, {ParamsNtRename, BufferOldAndNewName}},
};

}  // namespace

const SmbCommandPrinters* FindCommandPrinters(uint8_t command) {
    for (const PrinterRow& row : kPrinters) {
        if (row.command == command) return &row.printers;
    }
    return nullptr;
}

}  // namespace DecodeSMB
