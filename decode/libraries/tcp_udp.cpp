#include "decode/libraries/tcp_udp.h"

#include <iterator>
#include <optional>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem_map.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodeTCP_UDP {
namespace {

// ---------------------------------------------------------------------------
// Header layouts

constexpr size_t kTcpMinHeader = 20;  // without options
constexpr unsigned kTcpMinDataOffset = 5;
constexpr size_t kTcpWordBytes = 4;  // the data offset counts 32-bit words
constexpr size_t kUdpHeader = 8;
constexpr size_t kTcpPortsAndSequence = 8;  // what the TCP dump needs to start
// After the sequence number: acknowledgement, offset and flags, window,
// checksum, urgent pointer.
constexpr size_t kTcpAfterSequence = 12;

// A server answers from a port below this to a client port at or above it.
constexpr uint16_t kFirstClientPort = 1024;

enum TcpFlag : uint16_t {
    kTcpFin = 0x01,
    kTcpSyn = 0x02,
    kTcpRst = 0x04,
};

// Source port, destination port, sequence and acknowledgement numbers, data
// offset (4 bits) with 6 reserved bits and the flags URG ACK PSH RST SYN FIN,
// window, checksum, urgent pointer; options up to the data offset.
struct TcpHeader {
    uint16_t sourcePort = 0;
    uint16_t destinationPort = 0;
    uint32_t sequence = 0;
    uint32_t acknowledgement = 0;
    uint16_t offsetAndFlags = 0;
    uint16_t window = 0;
    uint16_t checksum = 0;
    uint16_t urgentPointer = 0;

    bool Read(BoundedReader& in) {
        return in.ReadU16(sourcePort) && in.ReadU16(destinationPort) && in.ReadU32(sequence) &&
               in.ReadU32(acknowledgement) && in.ReadU16(offsetAndFlags) && in.ReadU16(window) &&
               in.ReadU16(checksum) && in.ReadU16(urgentPointer);
    }
    unsigned DataOffset() const { return offsetAndFlags >> 12; }
    size_t HeaderLength() const { return kTcpWordBytes * DataOffset(); }
    bool Has(TcpFlag flag) const { return (offsetAndFlags & flag) != 0; }
};

// Source port, destination port, length, checksum.
struct UdpHeader {
    uint16_t sourcePort = 0;
    uint16_t destinationPort = 0;
    uint16_t length = 0;
    uint16_t checksum = 0;

    bool Read(BoundedReader& in) {
        return in.ReadU16(sourcePort) && in.ReadU16(destinationPort) && in.ReadU16(length) &&
               in.ReadU16(checksum);
    }
};

// ---------------------------------------------------------------------------
// Descriptors and port maps

constexpr const char kLibraryName[] = "TCP/UDP";

enum Segment : uint32_t {
    kSegmentData,
    kSegmentSynch,
    kSegmentReset,
    kSegmentFinal,
    kSegmentCount
};

omDecodeDataElem g_segments[kSegmentCount] = {
    {"TCP - Data", "TCP - Data"},
    {"TCP - Synch", "TCP - Synch"},
    {"TCP - Reset", "TCP - Reset"},
    {"TCP - Final", "TCP - Final"},
};
omDecodeDataElem g_tcpOtherPorts{"TCP - Other Ports", "TCP - Other Ports"};
omDecodeDataElem g_udpOtherPorts{"UDP - Other Ports", "UDP - Other Ports"};

constexpr const char kTcpPortsFile[] = "tcp.ports";
constexpr const char kUdpPortsFile[] = "udp.ports";
constexpr uint32_t kTcpPortBuckets = 271;
constexpr uint32_t kUdpPortBuckets = 47;

omDecodeDataElemMap g_tcpPorts(kTcpPortBuckets);
omDecodeDataElemMap g_udpPorts(kUdpPortBuckets);

IF_DecodeModuleManager* g_manager = nullptr;

Segment SegmentOf(const TcpHeader& tcp) {
    if (!tcp.Has(kTcpSyn) && !tcp.Has(kTcpFin) && !tcp.Has(kTcpRst)) return kSegmentData;
    if (tcp.Has(kTcpSyn)) return kSegmentSynch;
    if (tcp.Has(kTcpFin)) return kSegmentFinal;
    return kSegmentReset;
}

// A reply of a server: from a well-known port to a client port.
bool IsServerReply(uint16_t source, uint16_t destination) {
    return destination >= kFirstClientPort && source < kFirstClientPort;
}

// The application protocol of a TCP segment: the destination port's entry,
// unless the segment is a server's reply and its source port has one; the
// source port's entry when the destination port has none.
const omDecodeDataElem* TcpApplication(uint16_t source, uint16_t destination) {
    const omDecodeDataElem* destEntry = g_tcpPorts.Find(destination);
    const omDecodeDataElem* sourceEntry = g_tcpPorts.Find(source);
    if (!destEntry) return sourceEntry;
    if (IsServerReply(source, destination) && sourceEntry) return sourceEntry;
    return destEntry;
}

// The application protocol a UDP datagram is classified as: the UDP map's
// entry of the destination port always wins; a TCP name of the destination
// port gives way to the source port's names in a server's reply.
const omDecodeDataElem* UdpApplication(uint16_t source, uint16_t destination) {
    if (const omDecodeDataElem* entry = g_udpPorts.Find(destination)) return entry;
    if (IsServerReply(source, destination)) {
        if (const omDecodeDataElem* entry = g_udpPorts.Find(source)) return entry;
        if (const omDecodeDataElem* entry = g_tcpPorts.Find(source)) return entry;
    }
    if (const omDecodeDataElem* entry = g_tcpPorts.Find(destination)) return entry;
    if (const omDecodeDataElem* entry = g_udpPorts.Find(source)) return entry;
    return g_tcpPorts.Find(source);
}

// ---------------------------------------------------------------------------
// Bit groups and options of the dumps

constexpr NameList kOffOn = PackedNames("off\0on");

constexpr BitGroup kOffsetAndFlags[] = {
    {.label = "Data Offset", .bitWidth = 4, .level = 10, .flags = kGroupDecimal | kGroupByteCount},
    {.bitWidth = 6, .level = 10},  // reserved: never shown
    {.bitWidth = 1,
     .level = 5,
     .flags = kGroupHighlightNonzero,
     .names = PackedNames("Not urgent\0Urgent")},
    {.bitWidth = 1, .level = 10, .prefix = "Ack", .names = kOffOn},
    {.bitWidth = 1, .level = 10, .prefix = "Push", .names = kOffOn},
    {.bitWidth = 1,
     .level = 0,
     .flags = kGroupNewLine | kGroupHighlightNonzero,
     .prefix = "Reset",
     .names = kOffOn},
    {.bitWidth = 1,
     .level = 0,
     .flags = kGroupHighlightNonzero,
     .prefix = "Synch",
     .names = kOffOn},
    {.bitWidth = 1,
     .level = 0,
     .flags = kGroupHighlightNonzero,
     .prefix = "Final",
     .names = kOffOn},
};

enum class OptionForm {
    kNone,       // the line alone
    kNumber,     // the data as one number
    kChecksum,   // an 8-bit algorithm number and its name
    kSack,       // left and right edges per 8 bytes
    kTimestamp,  // value and echo reply
    kSignature,  // 16 bytes of signature
    kGeneric,    // any length: a number up to 4 bytes, a byte dump beyond
};

struct TcpOption {
    uint8_t kind;
    const char* label;
    uint8_t length;  // total length with kind and length bytes; 0: any
    OptionForm form;
};

constexpr uint8_t kOptionEnd = 0;
constexpr uint8_t kOptionNop = 1;
constexpr size_t kOptionHeader = 2;  // kind and length
constexpr size_t kSackBlock = 8;
constexpr size_t kMaxNumberBytes = 4;
constexpr size_t kSignatureBytes = 16;

constexpr TcpOption kTcpOptions[] = {
    {2, "Maximum Segment Size", 4, OptionForm::kNumber},
    {3, "Window Scale Factor", 3, OptionForm::kNumber},
    {4, "SACK permitted", 2, OptionForm::kNone},
    {5, "SACK", 0, OptionForm::kSack},
    {6, "Echo", 6, OptionForm::kNumber},
    {7, "Echo Reply", 6, OptionForm::kNumber},
    {8, "Timestamp", 10, OptionForm::kTimestamp},
    {9, "Partial Order Connection Permitted", 2, OptionForm::kNone},
    {10, "Partial Order Service Profile", 3, OptionForm::kNumber},
    {11, "CC, Connection Count", 6, OptionForm::kNumber},
    {12, "CC.NEW", 6, OptionForm::kNumber},
    {13, "CC.ECHO", 6, OptionForm::kNumber},
    {14, "TCP Alternate Checksum Request", 3, OptionForm::kChecksum},
    {15, "TCP Alternate Checksum Data", 0, OptionForm::kGeneric},
    {18, "Trailer Checksum Option", 3, OptionForm::kNumber},
    {19, "MD5 Signature", 18, OptionForm::kSignature},
};
constexpr TcpOption kUnknownOption{0, "Unknown option", 0, OptionForm::kGeneric};

constexpr ValueNameRow kChecksumAlgorithms[] = {
    {0, "TCP checksum"},
    {1, "8-bit Fletcher's algorithm"},
    {2, "16-bit Fletcher's algorithm"},
    {3, "Redundant Checksum Avoidance"},
    kDefaultNameFollows,
    {0, "Unknown Algorithm"},
    {},
};

const TcpOption& OptionOf(uint8_t kind) {
    for (const TcpOption& option : kTcpOptions) {
        if (option.kind == kind) return option;
    }
    return kUnknownOption;
}

// The option as printed: SACK up to 6 bytes has no blocks and reads like a
// generic option.
OptionForm FormOf(const TcpOption& option, size_t length) {
    if (option.form == OptionForm::kSack && length <= kOptionHeader + kMaxNumberBytes) {
        return OptionForm::kGeneric;
    }
    return option.form;
}

// Whether an option of this total length can be printed from `left` bytes of
// options.
bool OptionLengthFits(const TcpOption& option, size_t length, size_t left) {
    if (length < kOptionHeader || length > left) return false;
    if (option.length != 0) return length == option.length;
    if (FormOf(option, length) == OptionForm::kSack) {
        return (length - kOptionHeader) % kSackBlock == 0;
    }
    return true;
}

// The first line of an option: offset prefix over `lineBytes`, the kind and
// the label; the caller adds the value, then CloseOptionLine.
void OpenOptionLine(CDumpWriter& w, uint8_t kind, const char* label, size_t lineBytes) {
    w.PrintOffset(lineBytes, true);
    w.TextPane() << static_cast<unsigned>(kind) << ' ';
    CDumpWriter::WriteText(w.TextPane(), label);
}

void CloseOptionLine(CPacket& packet, CDumpWriter& w, size_t lineBytes) {
    w.PrintHexBytes(&packet, lineBytes, true);
    w.EndLine();
}

// Prints one option with the cursor at its kind byte; `left` bytes of
// options remain. False when it cannot be printed; the options end (true in
// *end) at "End of option list".
bool PrintTcpOption(CPacket& packet, CDumpWriter& w, size_t left, bool& end) {
    BoundedReader in = packet.Reader();
    uint8_t kind = 0;
    if (!in.ReadU8(kind)) return false;
    if (kind == kOptionEnd || kind == kOptionNop) {
        const char* label = kind == kOptionEnd ? "End of option list" : "No operation";
        if (!w.PrintField8(&packet, label, kDumpLabelAfter | kDumpLevelAll)) return false;
        if (kind == kOptionNop) return true;
        end = true;
        if (left > 1) {
            w.PrintText(kDumpLevelAll, "Padding:");
            return w.DumpBytes(kDumpIndentBlock | kDumpLevelAll, &packet, left - 1,
                               kDumpBytesPerLine, kDumpGroupsPerLine) != 0;
        }
        return true;
    }

    uint8_t lengthByte = 0;
    if (!in.ReadU8(lengthByte)) return false;
    const size_t length = lengthByte;
    const TcpOption& option = OptionOf(kind);
    if (!OptionLengthFits(option, length, left)) return false;
    if (!w.Shows(kDumpLevelCommon)) return w.Skip(&packet, length);

    const size_t dataBytes = length - kOptionHeader;
    const OptionForm form = FormOf(option, length);
    const bool oneLine = form == OptionForm::kNone || form == OptionForm::kNumber ||
                         form == OptionForm::kChecksum ||
                         (form == OptionForm::kGeneric && dataBytes <= kMaxNumberBytes);
    if (oneLine) {
        uint64_t value = 0;
        if (dataBytes > 0 && !in.PeekUnsigned(0, dataBytes, true, value)) return false;
        OpenOptionLine(w, kind, option.label, length);
        if (dataBytes > 0) w.TextPane() << w.Separator() << static_cast<unsigned long long>(value);
        if (form == OptionForm::kChecksum) {
            w.AppendNote(LookupValueName(kChecksumAlgorithms, static_cast<uint32_t>(value))
                             .value_or(std::string_view()));
        }
        CloseOptionLine(packet, w, length);
        return true;
    }

    OpenOptionLine(w, kind, option.label, kOptionHeader);
    CloseOptionLine(packet, w, kOptionHeader);
    w.RaiseIndent();
    bool printed = true;
    switch (form) {
        case OptionForm::kSack:
            for (size_t done = 0; printed && done < dataBytes; done += kSackBlock) {
                printed = w.PrintField32(&packet, "Left Edge", kDumpLevelCommon) &&
                          w.PrintField32(&packet, "Right Edge", kDumpLevelCommon);
            }
            break;
        case OptionForm::kTimestamp:
            printed = w.PrintField32(&packet, "Timestamp Value", kDumpLevelCommon) &&
                      w.PrintField32(&packet, "Timestamp Echo Reply", kDumpLevelCommon);
            break;
        case OptionForm::kSignature:
            printed = w.DumpBytes(kDumpLevelCommon, &packet, kSignatureBytes, kDumpBytesPerLine,
                                  kDumpGroupsPerLine) != 0;
            break;
        default:
            printed = w.DumpBytes(kDumpLevelCommon, &packet, dataBytes, kDumpBytesPerLine,
                                  kDumpGroupsPerLine) != 0;
            break;
    }
    w.LowerIndent();
    return printed;
}

// The options after the fixed header; false after printing the error line.
bool PrintTcpOptions(CPacket& packet, CDumpWriter& w, size_t optionBytes) {
    w.PrintText(kDumpLevelCommon, "Options:");
    if (!packet.Reader().Has(optionBytes)) {
        w.PrintError(kErrUnexpectedEnd, {}, true);
        return false;
    }
    w.RaiseIndent();
    const uint8_t* const end = packet.Cursor() + optionBytes;
    bool ended = false;
    while (!ended && packet.Cursor() < end) {
        const size_t left = static_cast<size_t>(end - packet.Cursor());
        if (!PrintTcpOption(packet, w, left, ended)) {
            w.PrintError(kErrDecodeError, "TCP options", true);
            return false;
        }
    }
    w.LowerIndent();
    return true;
}

// "Src Port" and "Dest Port" with the names of their entries, in the source
// and destination colours; returns the protocol the dump hands over to, or
// none when the ports are not captured.
using PortEntryFunc = const omDecodeDataElem* (*)(uint16_t port);

const omDecodeDataElem* TcpPortEntry(uint16_t port) { return g_tcpPorts.Find(port); }

const omDecodeDataElem* UdpPortEntry(uint16_t port) {
    if (const omDecodeDataElem* entry = g_udpPorts.Find(port)) return entry;
    return g_tcpPorts.Find(port);
}

bool PrintPort(CPacket& packet, CDumpWriter& w, const char* label, DumpStyle color,
               PortEntryFunc entryOf, uint16_t& port) {
    uint32_t value = 0;
    if (!w.PrintField16(&packet, label, kDumpLevelCommon | kDumpNoLineEnd, &value, color)) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    if (const omDecodeDataElem* entry = entryOf(port)) {
        w.AppendNoteAt(kDumpLevelCommon, omDecodeDataElem::DescriptionOf(entry));
    }
    w.EndLineAt(kDumpLevelCommon);
    return true;
}

std::optional<const omDecodeDataElem*> PrintPorts(CPacket& packet, CDumpWriter& w,
                                                  PortEntryFunc entryOf) {
    uint16_t source = 0;
    uint16_t destination = 0;
    const bool printed = PrintPort(packet, w, "Src Port", SelectSrcColor, entryOf, source) &&
                         PrintPort(packet, w, "Dest Port", SelectDestColor, entryOf, destination);
    w.ApplyToPanes(RtfColorBlack);
    if (!printed) return std::nullopt;
    const omDecodeDataElem* sourceEntry = entryOf(source);
    if (IsServerReply(source, destination) && sourceEntry) return sourceEntry;
    if (const omDecodeDataElem* destEntry = entryOf(destination)) return destEntry;
    return sourceEntry;
}

// Classification by an application entry (none: the library's default).
int HandOverToApplication(CPacket& packet, const omDecodeDataElem* application,
                          const omDecodeDataElem& otherPorts) {
    if (application) return HandOverInfo(packet, kLayerHigher, application);
    return StoreLayer(packet, kLayerHigher, &otherPorts) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info functions

int info_TCP(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    TcpHeader tcp;
    if (!tcp.Read(in) || tcp.DataOffset() < kTcpMinDataOffset) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerTransport);
        return 0;
    }
    // Options cut off by the capture leave the cursor at the frame end; the
    // ports still name the application.
    BoundedReader header = p.Reader();
    header.Take(tcp.HeaderLength());
    p.Commit(header);

    if (!StoreLayer(p, kLayerTransport, &g_segments[SegmentOf(tcp)])) return 0;
    return HandOverToApplication(p, TcpApplication(tcp.sourcePort, tcp.destinationPort),
                                 g_tcpOtherPorts);
}

int info_UDP(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    UdpHeader udp;
    if (!udp.Read(in)) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerTransport);
        return 0;
    }
    p.Commit(in);
    return HandOverToApplication(p, UdpApplication(udp.sourcePort, udp.destinationPort),
                                 g_udpOtherPorts);
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_TCP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint8_t offsetByte = 0;
    if (!p.Reader().Has(kTcpPortsAndSequence)) return w.PrintError(kErrUnexpectedEnd, {}, true);

    w.PrintTitle("TCP - Transmission Control Protocol", RtfColorBlack);
    w.RaiseIndent();
    const std::optional<const omDecodeDataElem*> next = PrintPorts(p, w, TcpPortEntry);
    if (!next || !w.PrintField32(&p, "Seq Number", kDumpLevelAll)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    if (!p.Reader().Has(kTcpAfterSequence) || !p.Reader().PeekU8(4, offsetByte)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    const unsigned dataOffset = offsetByte >> 4;
    if (!w.PrintField32(&p, "Ack Number", kDumpLevelAll) ||
        !w.PrintBitFields(&p, 2, "Offset and Flags", kDumpLevelAll, kOffsetAndFlags) ||
        !w.PrintField16(&p, "Window Size", kDumpLevelAll) ||
        !w.PrintField16(&p, "Checksum", kDumpLevelAll) ||
        !w.PrintField16(&p, "Urgent Pointer", kDumpLevelAll)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    if (dataOffset > kTcpMinDataOffset &&
        !PrintTcpOptions(p, w, kTcpWordBytes * dataOffset - kTcpMinHeader)) {
        return kDumpResultError;
    }
    w.LowerIndent();
    w.EndLine();
    return w.HandOver(&p, *next);
}

int dump_UDP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    if (!p.Reader().Has(kUdpHeader)) return w.PrintError(kErrUnexpectedEnd);

    w.PrintTitle("UDP - User Datagram Protocol", RtfColorBlack);
    w.RaiseIndent();
    const std::optional<const omDecodeDataElem*> next = PrintPorts(p, w, UdpPortEntry);
    if (!next || !w.PrintField16(&p, "Length", kDumpLevelAll) ||
        !w.PrintField16(&p, "Checksum", kDumpLevelAll)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    w.LowerIndent();
    w.EndLine();
    return w.HandOver(&p, *next);
}

bool IsTcpSegment(const omDecodeDataElem* transport) {
    for (const omDecodeDataElem& segment : g_segments) {
        if (transport == &segment) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kTcpUdpLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    // The port files are read once; a map whose file was missing stays empty.
    if (g_tcpPorts.Size() == 0) manager->LoadNameTable(kTcpPortsFile, g_tcpPorts, kTcpPortBuckets);
    if (g_udpPorts.Size() == 0) manager->LoadNameTable(kUdpPortsFile, g_udpPorts, kUdpPortBuckets);
    manager->RegisterProtocolMap(kLibraryName, g_tcpPorts);
    manager->RegisterProtocolMap(kLibraryName, g_udpPorts);
    manager->RegisterProtocolArray(
        {kLibraryName, kSegmentCount, sizeof(omDecodeDataElem), g_segments});
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), &g_tcpOtherPorts});
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), &g_udpOtherPorts});
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray({"TCP", kSegmentCount, sizeof(omDecodeDataElem), g_segments});
    g_manager->SetParentOfArray({"TCP", 1, sizeof(omDecodeDataElem), &g_tcpOtherPorts});
    g_manager->SetParentOfArray({"UDP", 1, sizeof(omDecodeDataElem), &g_udpOtherPorts});
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kTcpUdpProtocols[] = {
    {"TCP", info_TCP, dump_TCP},
    {"UDP", info_UDP, dump_UDP},
};

}  // namespace
}  // namespace DecodeTCP_UDP

const omDecodeLibInfo kTcpUdpLibInfo{"#DecodeTCP_UDP", "TCP/UDP", "2007-06-01"};
const omDecodeLibFuncs kTcpUdpLibFuncs{
    DecodeTCP_UDP::init_lib, DecodeTCP_UDP::get_lib_info, DecodeTCP_UDP::event_call,
    static_cast<uint32_t>(std::size(DecodeTCP_UDP::kTcpUdpProtocols)),
    DecodeTCP_UDP::kTcpUdpProtocols};
