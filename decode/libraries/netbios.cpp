#include "decode/libraries/netbios.h"

#include <iterator>
#include <span>
#include <string_view>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "addressdb/address_text.h"
#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem_map.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/dns.h"
#include "decode/packet.h"

namespace DecodeNetBIOS {
namespace {

// ---------------------------------------------------------------------------
// Header layouts

// NBF frame after the LLC header: header length (2, LE), delimiter (2, LE),
// command (1), then the command's fields. Connectionless commands: data1 (1),
// data2 (2), transmit and response correlators (2 each), destination and
// source names (16 each). Session commands: data1, data2, the correlators,
// destination and source session numbers (1 each).
constexpr size_t kNbfCommandOffset = 4;
constexpr size_t kNbfFixedHeader = 5;
constexpr uint16_t kNbfDelimiter = 0xEFFF;
constexpr size_t kConnectionlessFields = 39;
constexpr size_t kSessionFields = 9;
constexpr size_t kNameLength = 16;
// Name offsets from the end of the fixed header.
constexpr size_t kDestNameOffset = 7;
constexpr size_t kSrcNameOffset = kDestNameOffset + kNameLength;

// NetBIOS over IPX: 32 reserved bytes, command, flags, reserved (2), the
// destination and source names, then the SMB signature.
constexpr size_t kNmpiReserved = 32;
constexpr size_t kNmpiNames = 32;
constexpr size_t kNmpiSignatureOffset = 68;
constexpr size_t kNmpiMinimum = kNmpiSignatureOffset + 4;
constexpr size_t kNmpiDumpMinimum = 36;

// RFC 1002 session packet: type (1), flags (1), length (2).
constexpr size_t kSessionHeader = 4;
constexpr size_t kSessionLengthOffset = 2;
constexpr size_t kRetargetFields = 6;  // IPv4 address, port
enum SessionType : uint8_t {
    kSessionMessage = 0,
    kSessionRequest = 1,
    kSessionNegative = 3,
    kSessionRetarget = 4,
};
constexpr uint8_t kTypeIndexMask = 0x0F;

// RFC 1002 datagram: type (1), flags (1), id (2), source IP (4), source port
// (2); direct and broadcast datagrams add length (2), offset (2) and the two
// encoded names.
constexpr size_t kDatagramHeader = 14;
constexpr size_t kDatagramCommonHeader = 10;
enum DatagramType : uint8_t {
    kDatagramBroadcast = 2,
    kDatagramError = 3,
};

constexpr uint8_t kSmbSignature[] = {0xFF, 'S', 'M', 'B'};
constexpr size_t kSmbSignatureLength = sizeof kSmbSignature;

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "NetBIOS";
constexpr uint32_t kCommandBuckets = 37;

struct CommandRow {
    uint32_t code;
    const char* name;
};

constexpr CommandRow kCommandRows[] = {
    {0x00, "NetBIOS - Add Group Name"},     {0x01, "NetBIOS - Add Name"},
    {0x02, "NetBIOS - Name in Conflict"},   {0x03, "NetBIOS - Status Query"},
    {0x07, "NetBIOS - Terminate Trace"},    {0x08, "NetBIOS - Datagram"},
    {0x09, "NetBIOS - Datagram Broadcast"}, {0x0A, "NetBIOS - Name Query"},
    {0x0D, "NetBIOS - Add Name Response"},  {0x0E, "NetBIOS - Name Recognised"},
    {0x0F, "NetBIOS - Status Response"},    {0x13, "NetBIOS - Terminate Trace l&r"},
    {0x14, "NetBIOS - Data Ack"},           {0x15, "NetBIOS - Data First Middle"},
    {0x16, "NetBIOS - Data Only Last"},     {0x17, "NetBIOS - Session Confirm"},
    {0x18, "NetBIOS - Session End"},        {0x19, "NetBIOS - Session Init"},
    {0x1A, "NetBIOS - No Receive"},         {0x1B, "NetBIOS - Receive Outstanding"},
    {0x1C, "NetBIOS - Receive Continue"},   {0x1F, "NetBIOS - Session Alive"},
};

omDecodeDataElemMap g_commands(kCommandBuckets);

constexpr uint32_t kSessionTypeCount = 6;
omDecodeDataElem g_sessionTypes[kSessionTypeCount] = {
    {"NetBIOS-SSN - Message", "NetBIOS-SSN - Message"},
    {"NetBIOS-SSN - Request", "NetBIOS-SSN - Request"},
    {"NetBIOS-SSN - Positive Response", "NetBIOS-SSN - Positive Response"},
    {"NetBIOS-SSN - Negative Response", "NetBIOS-SSN - Negative Response"},
    {"NetBIOS-SSN - Retarget Response", "NetBIOS-SSN - Retarget Response"},
    {"NetBIOS-SSN - Keep Alive", "NetBIOS-SSN - Keep Alive"},
};

enum SessionPayload : uint32_t { kPayloadData, kPayloadEmpty, kPayloadCount };
omDecodeDataElem g_sessionPayloads[kPayloadCount] = {
    {"NetBIOS-SSN - Data", "NetBIOS-SSN - Data"},
    {"NetBIOS-SSN - Empty", "NetBIOS-SSN - Empty"},
};

constexpr uint32_t kDatagramTypeCount = 7;
omDecodeDataElem g_datagramTypes[kDatagramTypeCount] = {
    {"NetBIOS-DGM - Direct Unique", "NetBIOS-DGM - Direct Unique"},
    {"NetBIOS-DGM - Direct Group", "NetBIOS-DGM - Direct Group"},
    {"NetBIOS-DGM - Broadcast", "NetBIOS-DGM - Broadcast"},
    {"NetBIOS-DGM - Error", "NetBIOS-DGM - Error"},
    {"NetBIOS-DGM - Query Request", "NetBIOS-DGM - Query Request"},
    {"NetBIOS-DGM - Positive Query Response", "NetBIOS-DGM - Positive Query Response"},
    {"NetBIOS-DGM - Negative Query Response", "NetBIOS-DGM - Negative Query Response"},
};

// One "SMB" per carrier: the SMB library decodes them all, their parents
// tell them apart.
omDecodeDataElem g_smbUnderNbf{"SMB", "SMB"};
omDecodeDataElem g_smbUnderNmpi{"SMB", "SMB"};
omDecodeDataElem g_smbUnderSession{"SMB", "SMB"};
omDecodeDataElem g_smbUnderDatagram{"SMB", "SMB"};

omDecodeDataElemArray ArrayOf(const char* name, uint32_t count, omDecodeDataElem* first) {
    return {name, count, sizeof(omDecodeDataElem), first};
}

// ---------------------------------------------------------------------------
// Names and bit groups of the dumps

constexpr ValueNameRow kNameTypes[] = {
    {0, "unique name"}, {1, "group name"}, kDefaultNameFollows, {0, "Unknown Type"}, {},
};
constexpr ValueNameRow kAddNameResponses[] = {
    {0, "add name not in process"},
    {1, "add name in process"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kNameStates[] = {
    {0, "not listening for name"},
    {255, "listening for name / session not established"},
    kDefaultNameFollows,
    {0, "session number"},
    {},
};
constexpr ValueNameRow kNetbiosVersions[] = {
    {0, "v1.x or v2.0"},
    kDefaultNameFollows,
    {0, "v2.1 or higher"},
    {},
};
constexpr ValueNameRow kTerminations[] = {
    {0, "normal"}, {1, "abnormal"}, kDefaultNameFollows, {0, "Unknown reason"}, {},
};
constexpr ValueNameRow kSessionErrors[] = {
    {0x80, "Not listening on called name"},
    {0x81, "Not listening for calling name"},
    {0x82, "Called name not present"},
    {0x83, "Called name present, but insufficient resources"},
    {0x8F, "Unspecified error"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kDatagramErrors[] = {
    {0x82, "Destination name not present"},
    {0x83, "Invalid source name format"},
    {0x84, "Invalid destination name format"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

constexpr NameList kOffOn = PackedNames("off\0on");
constexpr NameList kNotOrNothing = PackedNames("not\0 ");
constexpr NameList kPriorV220 = PackedNames("Prior v2.20\0v2.20 or higher");
constexpr NameList kV1OrV2 = PackedNames("v1.xx\0v2.0 or higher");
constexpr NameList kExceeds = PackedNames("does not exceed\0exceeds");

constexpr BitGroup kStatusDataLength[] = {
    {.bitWidth = 1,
     .level = 10,
     .prefix = "length of data",
     .names = kExceeds,
     .suffix = "frame size"},
    {.bitWidth = 1,
     .level = 10,
     .prefix = "length of data",
     .names = kExceeds,
     .suffix = "user buffer size"},
    {.label = "Length of status data", .bitWidth = 14, .level = 0, .flags = kGroupDecimal},
};

constexpr BitGroup kConfirmVersion[] = {
    {.bitWidth = 1, .level = 10, .names = kPriorV220},
    {.bitWidth = 6, .level = 10},  // not shown
    {.bitWidth = 1, .level = 10, .names = kV1OrV2},
};

constexpr BitGroup kInitVersion[] = {
    {.bitWidth = 1, .level = 10, .names = kPriorV220},
    {.bitWidth = 3, .level = 10},  // not shown
    {.label = "Largest frame value", .bitWidth = 3, .level = 10, .flags = kGroupDecimal},
    {.bitWidth = 1, .level = 10, .names = kV1OrV2},
};

constexpr BitGroup kFirstMiddleFlags[] = {
    {.bitWidth = 4, .level = 10},  // not shown
    {.bitWidth = 1, .level = 5, .prefix = "ack", .names = kNotOrNothing, .suffix = "included"},
    {.bitWidth = 1, .level = 10},  // not shown
    {.bitWidth = 1,
     .level = 10,
     .prefix = "NetBIOS Version",
     .names = PackedNames("prior v2.20\0v2.20 or higher")},
    {.bitWidth = 1,
     .level = 5,
     .prefix = "Receive continue",
     .names = kNotOrNothing,
     .suffix = "requested"},
};

constexpr BitGroup kOnlyLastFlags[] = {
    {.bitWidth = 4, .level = 10},  // not shown
    {.bitWidth = 1, .level = 5, .prefix = "ack", .names = kNotOrNothing, .suffix = "included"},
    {.bitWidth = 1,
     .level = 5,
     .prefix = "ack with data",
     .names = kNotOrNothing,
     .suffix = "permitted"},
    {.bitWidth = 1, .level = 5, .prefix = "no ack indicator", .names = kOffOn},
    {.bitWidth = 1, .level = 10},  // not shown
};

constexpr BitGroup kNoReceiveVersion[] = {
    {.bitWidth = 6, .level = 10},  // not shown
    {.bitWidth = 1, .level = 10, .names = kPriorV220},
    {.bitWidth = 1, .level = 10},  // not shown
};

constexpr BitGroup kSessionFlags[] = {
    {.bitWidth = 7, .level = 10},  // not shown
    {.bitWidth = 1,
     .level = 10,
     .names = PackedNames("No\0With 64K"),
     .suffix = "length extension"},
};

constexpr BitGroup kDatagramFlags[] = {
    {.bitWidth = 4, .level = 5},  // not shown
    {.label = "Source End-Node Type",
     .bitWidth = 2,
     .level = 5,
     .flags = kGroupDecimal,
     .names = PackedNames("B Node\0P Node\0M Node\0NBDD")},
    {.bitWidth = 1, .level = 5, .flags = kGroupNewLine, .prefix = "First", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .names = PackedNames("Last fragment\0More fragments")},
};

// ---------------------------------------------------------------------------
// The fields of the NBF commands, in header order

enum class NbfFieldKind {
    kNumber,           // a number, decimal or hex by the format word
    kNamed,            // a number and "  (" its name ")"
    kBits,             // a field of bit groups
    kDestLine,         // the destination name as the network-layer "Dest" line
    kSrcLine,          // the source name as the network-layer "Src" line
    kNameLine,         // a label line and the 16-byte name below it
    kReservedAddress,  // 16 bytes shown only at the highest level
    kResynch,          // a number and, when it is 1, a note
};

struct NbfField {
    NbfFieldKind kind = NbfFieldKind::kNumber;
    const char* label = nullptr;
    unsigned width = 1;
    uint32_t format = 0;
    std::span<const ValueNameRow> names = {};
    std::span<const BitGroup> groups = {};
    const char* note = nullptr;  // kResynch: shown after the value 1
};

constexpr uint32_t kLe = kDumpLittleEndian;
constexpr NbfField kReserved1{.label = "Reserved", .width = 1, .format = kDumpLevelAll};
constexpr NbfField kReserved2{.label = "Reserved", .width = 2, .format = kDumpLevelAll};
constexpr NbfField kRspCor{.label = "RSP COR", .width = 2, .format = kLe | kDumpLevelCommon};
constexpr NbfField kXmitCor{.label = "XMIT COR", .width = 2, .format = kLe | kDumpLevelCommon};
constexpr NbfField kDestLine{.kind = NbfFieldKind::kDestLine};
constexpr NbfField kSrcLine{.kind = NbfFieldKind::kSrcLine};
constexpr NbfField kReservedAddress{
    .kind = NbfFieldKind::kReservedAddress, .label = "Reserved Address", .format = kDumpLevelAll};
constexpr NbfField kNameType{.kind = NbfFieldKind::kNamed,
                             .label = "Name type",
                             .format = kDumpLevelMinimum,
                             .names = kNameTypes};
constexpr NbfField kNetbiosVersion{.kind = NbfFieldKind::kNamed,
                                   .label = "NetBIOS Version",
                                   .format = kDumpLevelMinimum,
                                   .names = kNetbiosVersions};

constexpr NbfField NameLine(const char* label) {
    return {.kind = NbfFieldKind::kNameLine, .label = label, .format = kDumpLevelMinimum};
}

constexpr NbfField kAddNameFields[] = {
    kReserved1, kReserved2, kReserved2, kRspCor, kReservedAddress, NameLine("Name to add:"),
};
constexpr NbfField kAddNameResponseFields[] = {
    {.kind = NbfFieldKind::kNamed,
     .label = "Response Code",
     .format = kDumpLevelMinimum,
     .names = kAddNameResponses},
    {.kind = NbfFieldKind::kNamed,
     .label = "Name type",
     .width = 2,
     .format = kLe | kDumpLevelMinimum,
     .names = kNameTypes},
    kXmitCor,
    kReserved2,
    NameLine("Name to add:"),
    NameLine("Name to add:"),
};
constexpr NbfField kNameInConflictFields[] = {
    kReserved1,
    kReserved2,
    kReserved2,
    kReserved2,
    NameLine("Name in conflict:"),
    NameLine("Name Number 1:"),
};
constexpr NbfField kNameQueryFields[] = {
    kReserved1, kNameType, {.label = "Session No.", .format = kDumpLevelCommon},
    kReserved2, kRspCor,   kDestLine,
    kSrcLine,
};
constexpr NbfField kNameRecognisedFields[] = {
    kReserved1,
    kNameType,
    {.kind = NbfFieldKind::kNamed,
     .label = "Name state",
     .format = kDumpLevelMinimum,
     .names = kNameStates},
    kXmitCor,
    kRspCor,
    kDestLine,
    kSrcLine,
};
constexpr NbfField kDatagramFields[] = {
    kReserved1, kReserved2, kReserved2, kReserved2, kDestLine, kSrcLine,
};
constexpr NbfField kDatagramBroadcastFields[] = {
    kReserved1, kReserved2, kReserved2, kReserved2, kReservedAddress, kSrcLine,
};
constexpr NbfField kStatusQueryFields[] = {
    kNetbiosVersion,
    {.label = "Length of status buffer", .width = 2, .format = kLe | kDumpLevelCommon},
    kReserved2,
    kRspCor,
    kDestLine,
    NameLine("Src Name Number 1:"),
};
// The status data length is a little-endian word like every other NBF
// data2 field.
constexpr NbfField kStatusResponseFields[] = {
    kNetbiosVersion,
    {.kind = NbfFieldKind::kBits,
     .label = "Data Length",
     .width = 2,
     .format = kLe | kDumpLevelAll,
     .groups = kStatusDataLength},
    kXmitCor,
    kReserved2,
    NameLine("Dest Name Number 1:"),
    kSrcLine,
};
constexpr NbfField kTerminateTraceFields[] = {
    kReserved1, kReserved2, kReserved2, kReserved2, kReservedAddress, kReservedAddress,
};

constexpr NbfField kSessionAliveFields[] = {kReserved1, kReserved2, kReserved2, kReserved2};
constexpr NbfField kSessionConfirmFields[] = {
    {.kind = NbfFieldKind::kBits,
     .label = "NetBIOS Version",
     .format = kDumpLevelAll,
     .groups = kConfirmVersion},
    {.label = "Max Data Receive Size", .width = 2, .format = kLe | kDumpLevelCommon},
    kXmitCor,
    kRspCor,
};
constexpr NbfField kSessionEndFields[] = {
    kReserved1,
    {.kind = NbfFieldKind::kNamed,
     .label = "Termination",
     .width = 2,
     .format = kLe | kDumpLevelMinimum,
     .names = kTerminations},
    kReserved2,
    kReserved2,
};
constexpr NbfField kSessionInitFields[] = {
    {.kind = NbfFieldKind::kBits,
     .label = "NetBIOS Version",
     .format = kDumpLevelAll,
     .groups = kInitVersion},
    {.label = "Max Data Receive Size", .width = 2, .format = kLe | kDumpLevelCommon},
    kXmitCor,
    kRspCor,
};
constexpr NbfField kDataAckFields[] = {kReserved1, kReserved2, kXmitCor, kReserved2};
constexpr NbfField kDataFirstMiddleFields[] = {
    {.kind = NbfFieldKind::kBits,
     .label = "Flags",
     .format = kDumpLevelAll,
     .groups = kFirstMiddleFlags},
    {.kind = NbfFieldKind::kResynch,
     .label = "Resynch",
     .width = 2,
     .format = kLe | kDumpLevelCommon,
     .note = "first frame"},
    kXmitCor,
    kRspCor,
};
constexpr NbfField kDataOnlyLastFields[] = {
    {.kind = NbfFieldKind::kBits,
     .label = "Flags",
     .format = kDumpLevelAll,
     .groups = kOnlyLastFlags},
    {.kind = NbfFieldKind::kResynch,
     .label = "Resynch",
     .width = 2,
     .format = kLe | kDumpLevelCommon,
     .note = "following a receive outstanding"},
    kXmitCor,
    kRspCor,
};
constexpr NbfField kAcceptedBytes{
    .label = "Accepted data bytes", .width = 2, .format = kLe | kDumpLevelMinimum};
constexpr NbfField kNoReceiveFields[] = {
    {.kind = NbfFieldKind::kBits,
     .label = "NetBIOS Version",
     .format = kDumpLevelAll,
     .groups = kNoReceiveVersion},
    kAcceptedBytes,
    kReserved2,
    kReserved2,
};
constexpr NbfField kReceiveOutstandingFields[] = {kReserved1, kAcceptedBytes, kReserved2,
                                                  kReserved2};

// What follows the fields of a command.
enum class NbfTail {
    kComplete,    // connectionless: the frame is decoded
    kSmb,         // an SMB message may follow
    kSession,     // the session numbers
    kSessionSmb,  // the session numbers, then an SMB message may follow
};

// ---------------------------------------------------------------------------
// What the library keeps of the manager (set by init_lib before capture
// starts, read by the info functions on every capture thread).

struct NetBIOSLibraryState {
    IF_DecodeModuleManager* manager = nullptr;
    CAddrFilterMask* filter = nullptr;
    bool tablesFilled = false;
};
NetBIOSLibraryState g_netbios;

// ---------------------------------------------------------------------------
// Classification

bool HasSmbSignature(const BoundedReader& in, size_t offset = 0) {
    for (size_t i = 0; i < kSmbSignatureLength; ++i) {
        uint8_t byte = 0;
        if (!in.PeekU8(offset + i, byte) || byte != kSmbSignature[i]) return false;
    }
    return true;
}

// Takes a registered descriptor: narrows the mask, stores it and, with the
// cursor `advance` bytes on, runs its info function.
int Take(CPacket& p, int level, const omDecodeDataElem& next, size_t advance) {
    if (!next.name) return 1;
    if (!StoreLayer(p, level, &next)) return 0;
    if (!next.info) return 1;
    if (!p.Advance(advance)) return 1;
    return next.info(&p);
}

// An SMB message at the cursor is handed over behind its signature.
int SmbCheck(CPacket& p, const omDecodeDataElem& smb, const BoundedReader& in) {
    if (!HasSmbSignature(in)) return 1;
    return Take(p, kLayerHigher, smb, kSmbSignatureLength);
}

enum class NameSides { kBoth, kDestination, kSource };

// The names of a connectionless command as the network-layer addresses;
// false when the address filter leaves no wanted bit.
bool StoreNames(CPacket& p, const BoundedReader& fields, NameSides sides) {
    if (!g_netbios.manager) return true;
    std::span<const uint8_t> dest;
    std::span<const uint8_t> src;
    BoundedReader in = fields;
    if (!in.Skip(kDestNameOffset) || !in.ReadBytes(kNameLength, dest) ||
        !in.ReadBytes(kNameLength, src)) {
        return true;
    }
    CAddrInfo* destination = sides != NameSides::kSource
                                 ? g_netbios.manager->FindNetBIOSAddrInfo(dest.first<kNameLength>())
                                 : nullptr;
    CAddrInfo* source = sides != NameSides::kDestination
                            ? g_netbios.manager->FindNetBIOSAddrInfo(src.first<kNameLength>())
                            : nullptr;
    if (g_netbios.filter) {
        if (destination && source) {
            p.filterMask &= g_netbios.filter->Match(*destination, *source);
        } else if (destination) {
            p.filterMask &= g_netbios.filter->MatchDest(*destination);
        } else if (source) {
            p.filterMask &= g_netbios.filter->MatchSource(*source);
        }
        if ((p.filterMask & p.wantedBits) == 0) return false;
    }
    CPacketDecodeInfo& record = *p.decodeInfo;
    if (!record.l3Destination && !record.l3Source) {
        record.l3Destination = destination;
        record.l3Source = source;
    }
    return true;
}

// The connectionless commands that carry names: -1 when the frame is short
// (the transport layer is marked damaged), 0 when filtered out, 1 with the
// cursor behind the command's fields.
int ConnectionlessInfo(CPacket& p, NameSides sides) {
    if (!p.decodeInfo) return 0;
    const BoundedReader fields = p.Reader();
    if (!fields.Has(kConnectionlessFields)) {
        StoreDamagedLayer(p, kLayerTransport);
        return -1;
    }
    if (!StoreNames(p, fields, sides)) return 0;
    p.Advance(kConnectionlessFields);
    return 1;
}

// Skips an encoded name as the name service writes it: labels up to a zero
// byte, or a pointer (two bytes) that ends it.
bool SkipEncodedName(BoundedReader& in) {
    for (;;) {
        uint8_t length = 0;
        if (!in.ReadU8(length)) return false;
        if (length == 0) return true;
        constexpr uint8_t kPointerOrReserved = 64;
        if (length >= kPointerOrReserved) return in.Skip(1);
        if (!in.Skip(length)) return false;
    }
}

// ---------------------------------------------------------------------------
// Dump helpers

bool PrintNamedField(CPacket& p, CDumpWriter& w, const NbfField& f) {
    uint32_t value = 0;
    if (!w.PrintField(&p, f.width, f.label, f.format | kDumpNoLineEnd, &value)) return false;
    if (const auto name = LookupValueName(f.names, value)) w.AppendNoteAt(f.format, *name);
    w.EndLineAt(f.format);
    return true;
}

// A label line and, one level deeper, the name as the address database
// writes NetBIOS names, with its bytes on the hex pane.
bool PrintNameLine(CPacket& p, CDumpWriter& w, const char* label, uint32_t format) {
    std::span<const uint8_t> bytes;
    BoundedReader in = p.Reader();
    if (!in.ReadBytes(kNameLength, bytes)) return false;
    if (!w.Shows(format)) return w.Skip(&p, kNameLength);
    w.PrintText(format, label);
    w.RaiseIndent();
    w.PrintOffset(kNameLength, true);
    CDumpWriter::WriteText(w.TextPane(), FormatNetBIOSName(bytes.first<kNameLength>()));
    w.PrintHexBytes(&p, kNameLength, true);
    w.EndLine();
    w.LowerIndent();
    return true;
}

bool PrintNbfField(CPacket& p, CDumpWriter& w, const NbfField& f) {
    switch (f.kind) {
        case NbfFieldKind::kNumber:
            return w.PrintField(&p, f.width, f.label, f.format) != 0;
        case NbfFieldKind::kNamed:
            return PrintNamedField(p, w, f);
        case NbfFieldKind::kBits:
            return w.PrintBitFields(&p, f.width, f.label, f.format, f.groups) != 0;
        case NbfFieldKind::kDestLine: {
            const bool printed = w.PrintL3DestAddress(&p, CDumpWriter::NetworkAddress::NetBIOS,
                                                      SelectDestColor) != 0;
            w.ApplyToPanes(RtfColorBlack);
            return printed;
        }
        case NbfFieldKind::kSrcLine: {
            const bool printed =
                w.PrintL3SrcAddress(&p, CDumpWriter::NetworkAddress::NetBIOS, SelectSrcColor) != 0;
            w.ApplyToPanes(RtfColorBlack);
            return printed;
        }
        case NbfFieldKind::kNameLine:
            return PrintNameLine(p, w, f.label, f.format);
        case NbfFieldKind::kReservedAddress:
            return w.PrintBytes(&p, f.label, kNameLength, f.format) != 0;
        case NbfFieldKind::kResynch: {
            uint32_t value = 0;
            if (!w.PrintField(&p, f.width, f.label, f.format | kDumpNoLineEnd, &value)) {
                return false;
            }
            if (value == 1 && w.Shows(f.format)) {
                CDumpWriter::WriteText(w.TextPane(), "  ");
                CDumpWriter::WriteText(w.TextPane(), f.note);
            }
            w.EndLineAt(f.format);
            return true;
        }
    }
    return false;
}

// The SMB message that may follow a frame's fields, else user data.
int DumpSmbOrUserData(CPacket& p, CDumpWriter& w, const omDecodeDataElem& smb) {
    if (!HasSmbSignature(p.LogicalReader())) return kDumpResultUserData;
    w.EndLine();
    return w.HandOver(&p, &smb);
}

// One NBF command: its fields in order, then what follows them.
int DumpNbfCommand(CPacket* packet, CDumpWriter* writer, std::span<const NbfField> fields,
                   NbfTail tail) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    const bool session = tail == NbfTail::kSession || tail == NbfTail::kSessionSmb;
    if (!p.Reader().Has(session ? kSessionFields : kConnectionlessFields)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    for (const NbfField& f : fields) {
        if (!PrintNbfField(p, w, f)) return w.PrintBlockError(kErrUnexpectedEnd);
    }
    if (session) {
        const bool printed =
            w.PrintField8(&p, "Remote Session ID", kDumpLevelMinimum, nullptr, SelectDestColor) &&
            w.PrintField8(&p, "Local Session ID", kDumpLevelMinimum, nullptr, SelectSrcColor);
        w.ApplyToPanes(RtfColorBlack);
        if (!printed) return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.LowerIndent();
    if (tail == NbfTail::kSmb || tail == NbfTail::kSessionSmb) {
        return DumpSmbOrUserData(p, w, g_smbUnderNbf);
    }
    return kDumpResultComplete;
}

// The name of a type entry, or "Unknown Type" beyond the array.
std::string_view TypeDescription(const omDecodeDataElem* types, uint32_t count, uint32_t index) {
    if (index >= count || !types[index].description) return "Unknown Type";
    return types[index].description;
}

// A type byte and the description of its entry.
bool PrintTypeField(CPacket& p, CDumpWriter& w, const omDecodeDataElem* types, uint32_t count) {
    uint32_t type = 0;
    if (!w.PrintField8(&p, "Type", kDumpLevelMinimum | kDumpNoLineEnd, &type)) return false;
    w.AppendNoteAt(kDumpLevelMinimum, TypeDescription(types, count, type & kTypeIndexMask));
    w.EndLineAt(kDumpLevelMinimum);
    return true;
}

// A label line and the encoded name below it, as the name service prints
// it; `message` is where the name's pointers would count from.
bool PrintEncodedNameField(CPacket& p, CDumpWriter& w, const BoundedReader& message,
                           const char* label, DumpStyle color) {
    w.ApplyToPanes(color);
    w.PrintText(kDumpLevelMinimum, label);
    w.RaiseIndent();
    const int printed = DecodeDNS::PrintEncodedName(p, w, message, DecodeDNS::NameMode::kNetbiosNs,
                                                    kDumpLevelMinimum);
    w.LowerIndent();
    w.ApplyToPanes(RtfColorBlack);
    return printed != 0;
}

// An NMPI name: label, tab stop and the name on one line.
bool PrintNmpiName(CPacket& p, CDumpWriter& w, const char* label, DumpStyle color) {
    std::span<const uint8_t> bytes;
    BoundedReader in = p.Reader();
    if (!in.ReadBytes(kNameLength, bytes)) return false;
    w.ApplyToPanes(color);
    w.PrintOffset(kNameLength, true);
    CDumpWriter::WriteText(w.TextPane(), label);
    CDumpWriter::WriteText(w.TextPane(), "\t");
    CDumpWriter::WriteText(w.TextPane(), FormatNetBIOSName(bytes.first<kNameLength>()));
    w.PrintHexBytes(&p, kNameLength, true);
    w.EndLine();
    w.ApplyToPanes(RtfColorBlack);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info functions

int info_NetBIOS(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    const BoundedReader frame = p.Reader();
    uint8_t command = 0;
    uint16_t headerLength = 0;
    if (!frame.Has(kNbfFixedHeader) || !frame.PeekU8(kNbfCommandOffset, command) ||
        !frame.PeekU16LE(0, headerLength)) {
        return StoreDamagedLayer(p, kLayerTransport);
    }
    const omDecodeDataElem* entry = g_commands.Find(command);
    if (entry) {
        if (!StoreLayer(p, kLayerTransport, entry)) return 0;
        if (entry->info) {
            p.Advance(kNbfFixedHeader);
            return entry->info(&p);
        }
    }
    // A command without classification of its own: SMB may follow its header.
    if (!frame.Has(size_t{headerLength} + kSmbSignatureLength)) return 1;
    p.Advance(headerLength);
    return SmbCheck(p, g_smbUnderNbf, p.Reader());
}

int info_NetBIOS___Name_Query(CPacket* packet) {
    const int stored = ConnectionlessInfo(*packet, NameSides::kBoth);
    return stored < 0 ? 0 : stored;
}

int info_NetBIOS___Datagram(CPacket* packet) {
    const int stored = ConnectionlessInfo(*packet, NameSides::kBoth);
    if (stored <= 0) return 0;
    return SmbCheck(*packet, g_smbUnderNbf, packet->Reader());
}

int info_NetBIOS___Datagram_Broadcast(CPacket* packet) {
    const int stored = ConnectionlessInfo(*packet, NameSides::kSource);
    if (stored <= 0) return 0;
    return SmbCheck(*packet, g_smbUnderNbf, packet->Reader());
}

int info_NetBIOS___Status_Query(CPacket* packet) {
    const int stored = ConnectionlessInfo(*packet, NameSides::kDestination);
    return stored < 0 ? 0 : stored;
}

int info_NetBIOS___Status_Response(CPacket* packet) {
    const int stored = ConnectionlessInfo(*packet, NameSides::kSource);
    return stored < 0 ? 0 : stored;
}

int info_NMPI(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    const BoundedReader in = p.LogicalReader();
    if (!in.Has(kNmpiMinimum) || !HasSmbSignature(in, kNmpiSignatureOffset)) return 1;
    return Take(p, kLayerHigher, g_smbUnderNmpi, kNmpiMinimum);
}

int info_NetBIOS_SSN(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    const BoundedReader in = p.LogicalReader();
    const size_t n = in.Left();
    uint16_t length = 0;
    uint8_t type = 0;
    const bool session =
        n >= kSessionHeader && in.PeekU8(0, type) && in.PeekU16(kSessionLengthOffset, length) &&
        (n == size_t{length} + kSessionHeader ||
         (n >= kSessionHeader + kSmbSignatureLength && HasSmbSignature(in, kSessionHeader)));
    if (session) {
        const uint32_t index = type & kTypeIndexMask;
        if (index >= kSessionTypeCount) return 1;
        return Take(p, kLayerHigher, g_sessionTypes[index], kSessionHeader);
    }
    return Take(p, kLayerHigher, g_sessionPayloads[n == 0 ? kPayloadEmpty : kPayloadData], 0);
}

int info_NetBIOS_SSN___Message(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    return SmbCheck(p, g_smbUnderSession, p.LogicalReader());
}

int info_NetBIOS_DGM(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    uint8_t type = 0;
    if (!p.LogicalReader().PeekU8(0, type)) return 1;
    const uint32_t index = type & kTypeIndexMask;
    if (index >= kDatagramTypeCount) return 1;
    return Take(p, kLayerHigher, g_datagramTypes[index], kDatagramHeader);
}

int info_NetBIOS_DGM___Direct_Unique(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.LogicalReader();
    if (!SkipEncodedName(in) || !SkipEncodedName(in)) return 1;
    p.Commit(in);
    return SmbCheck(p, g_smbUnderDatagram, p.LogicalReader());
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_NetBIOS(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint16_t delimiter = 0;
    uint8_t command = 0;
    const BoundedReader frame = p.Reader();
    if (!frame.Has(kNbfFixedHeader) || !frame.PeekU16LE(2, delimiter) ||
        !frame.PeekU8(kNbfCommandOffset, command)) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    w.PrintTitle("NetBIOS - IBM NetBIOS Protocol", RtfColorBlack);
    w.RaiseIndent();
    w.TextPane().SetHexNumbers(false);
    w.SetSeparator(kDumpTabSeparator);
    if (!w.PrintField16(&p, "Header Length", kLe | kDumpLevelAll) ||
        !w.PrintField16(&p, "Delimiter", kLe | kDumpHex | kDumpLevelAll)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    if (delimiter != kNbfDelimiter)
        return w.PrintBlockError(kErrHeaderCorrupted, "Expected 0xEFFF");
    const omDecodeDataElem* entry = g_commands.Find(command);
    if (!w.PrintField8(&p, "Command", kDumpLevelMinimum | kDumpNoLineEnd)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    if (entry) w.AppendNoteAt(kDumpLevelMinimum, omDecodeDataElem::DescriptionOf(entry));
    w.EndLineAt(kDumpLevelMinimum);
    // The command's dump lowers the indentation at its end.
    if (!entry || !entry->dump) w.LowerIndent();
    return w.HandOver(&p, entry);
}

int dump_NetBIOS___Add_Group_Name(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kAddNameFields, NbfTail::kComplete);
}
int dump_NetBIOS___Add_Name_Response(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kAddNameResponseFields, NbfTail::kComplete);
}
int dump_NetBIOS___Name_in_Conflict(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kNameInConflictFields, NbfTail::kComplete);
}
int dump_NetBIOS___Name_Query(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kNameQueryFields, NbfTail::kComplete);
}
int dump_NetBIOS___Name_Recognised(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kNameRecognisedFields, NbfTail::kComplete);
}
int dump_NetBIOS___Datagram(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kDatagramFields, NbfTail::kSmb);
}
int dump_NetBIOS___Datagram_Broadcast(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kDatagramBroadcastFields, NbfTail::kSmb);
}
int dump_NetBIOS___Status_Query(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kStatusQueryFields, NbfTail::kComplete);
}
int dump_NetBIOS___Status_Response(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kStatusResponseFields, NbfTail::kComplete);
}
int dump_NetBIOS___Terminate_Trace(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kTerminateTraceFields, NbfTail::kComplete);
}
int dump_NetBIOS___Session_Alive(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kSessionAliveFields, NbfTail::kSession);
}
int dump_NetBIOS___Session_Confirm(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kSessionConfirmFields, NbfTail::kSession);
}
int dump_NetBIOS___Session_End(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kSessionEndFields, NbfTail::kSession);
}
int dump_NetBIOS___Session_Init(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kSessionInitFields, NbfTail::kSession);
}
int dump_NetBIOS___Data_Ack(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kDataAckFields, NbfTail::kSession);
}
int dump_NetBIOS___Data_First_Middle(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kDataFirstMiddleFields, NbfTail::kSessionSmb);
}
int dump_NetBIOS___Data_Only_Last(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kDataOnlyLastFields, NbfTail::kSessionSmb);
}
int dump_NetBIOS___No_Receive(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kNoReceiveFields, NbfTail::kSession);
}
int dump_NetBIOS___Receive_Outstanding(CPacket* packet, CDumpWriter* writer) {
    return DumpNbfCommand(packet, writer, kReceiveOutstandingFields, NbfTail::kSession);
}

int dump_NMPI(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    w.PrintTitle("NMPI", RtfColorBlack);
    if (p.LogicalBytesLeft() < kNmpiDumpMinimum) return kDumpResultUserData;
    w.RaiseIndent();
    w.PrintText(kDumpLevelAll, "Reserved");
    if (!w.DumpBytes(kDumpLevelAll | kDumpIndentBlock, &p, kNmpiReserved, 16, 2) ||
        !w.PrintField8(&p, "Command", kDumpLevelCommon) ||
        !w.PrintField8(&p, "Flags", kDumpLevelCommon) ||
        !w.PrintField16(&p, "Reserved", kDumpLevelAll)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    const BoundedReader rest = p.LogicalReader();
    const size_t n = rest.Left();
    if (n >= kNmpiNames + kSmbSignatureLength && HasSmbSignature(rest, kNmpiNames)) {
        if (!PrintNmpiName(p, w, "Dest:", SelectDestColor) ||
            !PrintNmpiName(p, w, "Src:", SelectSrcColor)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        w.LowerIndent();
        if (!g_smbUnderNmpi.dump) return kDumpResultUserData;
        w.EndLine();
        return w.HandOver(&p, &g_smbUnderNmpi);
    }
    bool printed = true;
    if (n >= kNameLength) printed = PrintNmpiName(p, w, "Addr1:", SelectDestColor);
    if (printed && n >= 2 * kNameLength) printed = PrintNmpiName(p, w, "Addr2:", SelectSrcColor);
    if (!printed) return w.PrintBlockError(kErrUnexpectedEnd);
    w.LowerIndent();
    return kDumpResultUserData;
}

int dump_NetBIOS_SSN(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    w.PrintTitle("NetBIOS-SSN - NetBIOS TCP Session Protocol", RtfColorBlack);
    w.RaiseIndent();
    const BoundedReader in = p.LogicalReader();
    const size_t n = in.Left();
    if (n < kSessionHeader) {
        w.LowerIndent();
        return kDumpResultNoDecoder;
    }
    uint8_t type = 0;
    uint16_t length = 0;
    if (!in.PeekU8(0, type) || !in.PeekU16(kSessionLengthOffset, length)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    const bool session =
        n == size_t{length} + kSessionHeader ||
        (n >= kSessionHeader + kSmbSignatureLength && HasSmbSignature(in, kSessionHeader));
    if (!session) {
        w.LowerIndent();
        return kDumpResultNoDecoder;
    }
    const BoundedReader message = p.LogicalReader();
    if (!PrintTypeField(p, w, g_sessionTypes, kSessionTypeCount) ||
        !w.PrintBitFields(&p, 1, "Flags", kDumpLevelAll, kSessionFlags) ||
        !w.PrintField16(&p, "Length", kDumpLevelAll)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    const uint32_t index = type & kTypeIndexMask;
    const omDecodeDataElem* entry = index < kSessionTypeCount ? &g_sessionTypes[index] : nullptr;
    if (entry && entry->dump) {
        w.LowerIndent();
        w.EndLine();
        return w.HandOver(&p, entry);
    }
    bool printed = true;
    switch (index) {
        case kSessionRequest:
            printed = PrintEncodedNameField(p, w, message, "Called Name", SelectDestColor) &&
                      PrintEncodedNameField(p, w, message, "Calling Name", SelectSrcColor);
            if (!printed) return kDumpResultError;  // the name printer wrote the error
            break;
        case kSessionNegative: {
            const MaskedField code{.width = 1,
                                   .format = kDumpLevelMinimum,
                                   .mask = 0xFF,
                                   .label = "Error Code",
                                   .names = kSessionErrors};
            printed = w.PrintMaskedField(&p, code) != 0;
            break;
        }
        case kSessionRetarget:
            printed = p.Reader().Has(kRetargetFields) &&
                      w.PrintIp4Address(&p, "Retarget IP",
                                        kDumpLevelMinimum | kDumpLabelInline | kDumpLabelTab) &&
                      w.PrintField16(&p, "Port", kDumpLevelMinimum);
            break;
        default:
            break;
    }
    if (!printed) return w.PrintBlockError(kErrUnexpectedEnd);
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

int dump_NetBIOS_SSN___Message(CPacket* packet, CDumpWriter* writer) {
    return DumpSmbOrUserData(*packet, *writer, g_smbUnderSession);
}

int dump_NetBIOS_DGM(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint8_t type = 0;
    if (!p.LogicalReader().PeekU8(0, type)) return kDumpResultNoDecoder;
    // Error and query datagrams end after the source port; only direct and
    // broadcast datagrams have the whole 14-byte header.
    if (!p.Reader().Has(kDatagramCommonHeader)) return w.PrintError(kErrUnexpectedEnd);
    const BoundedReader message = p.LogicalReader();
    w.PrintTitle("NetBIOS-DGM - NetBIOS TCP Datagram Protocol", RtfColorBlack);
    w.RaiseIndent();
    const bool header =
        PrintTypeField(p, w, g_datagramTypes, kDatagramTypeCount) &&
        w.PrintBitFields(&p, 1, "Flags", kDumpLevelCommon, kDatagramFlags) &&
        w.PrintField16(&p, "ID", kDumpLevelAll) &&
        w.PrintIp4Address(&p, "Src IP", kDumpLevelCommon | kDumpLabelInline | kDumpLabelTab,
                          SelectSrcColor) &&
        w.PrintField16(&p, "Src Port", kDumpLevelCommon, nullptr, SelectSrcColor);
    w.ApplyToPanes(RtfColorBlack);
    if (!header) return w.PrintBlockError(kErrUnexpectedEnd);

    const uint32_t index = type & kTypeIndexMask;
    const omDecodeDataElem* entry = index < kDatagramTypeCount ? &g_datagramTypes[index] : nullptr;
    const bool direct = index <= kDatagramBroadcast;
    if (direct && (!w.PrintField16(&p, "Length", kDumpLevelAll) ||
                   !w.PrintField16(&p, "Offset", kDumpLevelAll))) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // A decoder library may supply the type's own dump.
    if (entry && entry->dump) {
        w.LowerIndent();
        w.EndLine();
        return w.HandOver(&p, entry);
    }
    if (direct) {
        if (!PrintEncodedNameField(p, w, message, "Src Name", SelectSrcColor) ||
            !PrintEncodedNameField(p, w, message, "Dest Name", SelectDestColor)) {
            return kDumpResultError;
        }
        w.LowerIndent();
        return DumpSmbOrUserData(p, w, g_smbUnderDatagram);
    }
    if (index == kDatagramError) {
        const MaskedField code{.width = 1,
                               .format = kDumpLevelMinimum,
                               .mask = 0xFF,
                               .label = "Error Code",
                               .names = kDatagramErrors};
        if (!w.PrintMaskedField(&p, code)) return w.PrintBlockError(kErrUnexpectedEnd);
    } else if (index < kDatagramTypeCount) {
        if (!PrintEncodedNameField(p, w, message, "Dest Name", SelectDestColor)) {
            return kDumpResultError;
        }
    }
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kNetBIOSLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_netbios.manager = manager;
    if (!g_netbios.tablesFilled) {
        for (const CommandRow& row : kCommandRows) g_commands.Add(row.code, row.name);
        g_netbios.tablesFilled = true;
    }
    manager->RegisterProtocolMap(kLibraryName, g_commands);
    manager->RegisterProtocolArray(ArrayOf(kLibraryName, kSessionTypeCount, g_sessionTypes));
    manager->RegisterProtocolArray(ArrayOf(kLibraryName, kDatagramTypeCount, g_datagramTypes));
    manager->RegisterProtocolArray(ArrayOf(kLibraryName, kPayloadCount, g_sessionPayloads));
    manager->RegisterProtocolArray(ArrayOf(kLibraryName, 1, &g_smbUnderNbf));
    manager->RegisterProtocolArray(ArrayOf(kLibraryName, 1, &g_smbUnderNmpi));
    manager->RegisterProtocolArray(ArrayOf(kLibraryName, 1, &g_smbUnderSession));
    manager->RegisterProtocolArray(ArrayOf(kLibraryName, 1, &g_smbUnderDatagram));
    g_netbios.filter = manager->GetNetBIOSAddrFilter();
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_netbios.manager) return 0;
    IF_DecodeModuleManager& m = *g_netbios.manager;
    m.SetParentOfMap("NetBIOS", g_commands);
    m.SetParentOfArray(ArrayOf("NetBIOS-SSN", kSessionTypeCount, g_sessionTypes));
    m.SetParentOfArray(ArrayOf("NetBIOS-SSN", kPayloadCount, g_sessionPayloads));
    m.SetParentOfArray(ArrayOf("NetBIOS-DGM", kDatagramTypeCount, g_datagramTypes));
    m.SetParentOfArray(ArrayOf("NetBIOS", 1, &g_smbUnderNbf));
    m.SetParentOfArray(ArrayOf("NMPI", 1, &g_smbUnderNmpi));
    m.SetParentOfArray(ArrayOf("NetBIOS-SSN - Message", 1, &g_smbUnderSession));
    m.SetParentOfArray(ArrayOf("NetBIOS-DGM", 1, &g_smbUnderDatagram));
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kNetBIOSProtocols[] = {
    {"NetBIOS", info_NetBIOS, dump_NetBIOS},
    {"NetBIOS - Add Group Name", nullptr, dump_NetBIOS___Add_Group_Name},
    {"NetBIOS - Add Name", nullptr, dump_NetBIOS___Add_Group_Name},
    {"NetBIOS - Add Name Response", nullptr, dump_NetBIOS___Add_Name_Response},
    {"NetBIOS - Name in Conflict", nullptr, dump_NetBIOS___Name_in_Conflict},
    {"NetBIOS - Name Query", info_NetBIOS___Name_Query, dump_NetBIOS___Name_Query},
    {"NetBIOS - Name Recognised", info_NetBIOS___Name_Query, dump_NetBIOS___Name_Recognised},
    {"NetBIOS - Datagram", info_NetBIOS___Datagram, dump_NetBIOS___Datagram},
    {"NetBIOS - Datagram Broadcast", info_NetBIOS___Datagram_Broadcast,
     dump_NetBIOS___Datagram_Broadcast},
    {"NetBIOS - Session Alive", nullptr, dump_NetBIOS___Session_Alive},
    {"NetBIOS - Session Confirm", nullptr, dump_NetBIOS___Session_Confirm},
    {"NetBIOS - Session End", nullptr, dump_NetBIOS___Session_End},
    {"NetBIOS - Session Init", nullptr, dump_NetBIOS___Session_Init},
    {"NetBIOS - Data Ack", nullptr, dump_NetBIOS___Data_Ack},
    {"NetBIOS - Receive Continue", nullptr, dump_NetBIOS___Data_Ack},
    {"NetBIOS - Data First Middle", nullptr, dump_NetBIOS___Data_First_Middle},
    {"NetBIOS - Data Only Last", nullptr, dump_NetBIOS___Data_Only_Last},
    {"NetBIOS - No Receive", nullptr, dump_NetBIOS___No_Receive},
    {"NetBIOS - Receive Outstanding", nullptr, dump_NetBIOS___Receive_Outstanding},
    {"NetBIOS - Status Query", info_NetBIOS___Status_Query, dump_NetBIOS___Status_Query},
    {"NetBIOS - Status Response", info_NetBIOS___Status_Response, dump_NetBIOS___Status_Response},
    {"NetBIOS - Terminate Trace", nullptr, dump_NetBIOS___Terminate_Trace},
    {"NetBIOS - Terminate Trace l&r", nullptr, dump_NetBIOS___Terminate_Trace},
    {"NMPI", info_NMPI, dump_NMPI},
    {"NetBIOS-SSN", info_NetBIOS_SSN, dump_NetBIOS_SSN},
    {"NetBIOS-SSN - Message", info_NetBIOS_SSN___Message, dump_NetBIOS_SSN___Message},
    {"NetBIOS-DGM", info_NetBIOS_DGM, dump_NetBIOS_DGM},
    {"NetBIOS-DGM - Direct Unique", info_NetBIOS_DGM___Direct_Unique, nullptr},
    {"NetBIOS-DGM - Direct Group", info_NetBIOS_DGM___Direct_Unique, nullptr},
    {"NetBIOS-DGM - Broadcast", info_NetBIOS_DGM___Direct_Unique, nullptr},
};

}  // namespace
}  // namespace DecodeNetBIOS

const omDecodeLibInfo kNetBIOSLibInfo{"#DecodeNetBIOS", "NetBIOS", "2005-02-01"};
const omDecodeLibFuncs kNetBIOSLibFuncs{
    DecodeNetBIOS::init_lib, DecodeNetBIOS::get_lib_info, DecodeNetBIOS::event_call,
    static_cast<uint32_t>(std::size(DecodeNetBIOS::kNetBIOSProtocols)),
    DecodeNetBIOS::kNetBIOSProtocols};
