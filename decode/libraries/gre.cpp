#include "decode/libraries/gre.h"

#include <iterator>
#include <string>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/lan.h"
#include "decode/packet.h"

namespace DecodeGRE {
namespace {

// ---------------------------------------------------------------------------
// Header layout

// Flags and version (2 bytes), protocol type (2); then, as the flags say,
// checksum and offset (4; also present when routing is), key (4; in version 1
// the PPTP payload length and call id), sequence number (4), in version 1
// acknowledgement number (4) and, with routing, the source route entries
// (RFC 1701) up to and including the null entry.
constexpr size_t kFixedHeader = 4;
constexpr uint8_t kChecksumPresent = 0x80;
constexpr uint8_t kRoutingPresent = 0x40;
constexpr uint8_t kKeyPresent = 0x20;
constexpr uint8_t kSequencePresent = 0x10;
constexpr uint8_t kAckPresent = 0x80;  // in the second byte, version 1 only
constexpr uint8_t kVersionMask = 0x07;
constexpr uint16_t kPppType = 0x880B;

struct GreHeader {
    uint8_t flags = 0;
    uint8_t flagsVersion = 0;
    uint16_t protocolType = 0;

    bool Read(BoundedReader& in) {
        return in.ReadU8(flags) && in.ReadU8(flagsVersion) && in.ReadU16(protocolType);
    }
    unsigned Version() const { return flagsVersion & kVersionMask; }
    bool HasChecksum() const { return flags & (kChecksumPresent | kRoutingPresent); }
    bool HasRouting() const { return flags & kRoutingPresent; }
    bool HasKey() const { return flags & kKeyPresent; }
    bool HasSequence() const { return flags & kSequencePresent; }
    bool HasAck() const { return Version() == 1 && (flagsVersion & kAckPresent); }
    // Without the source route entries.
    size_t Length() const {
        return kFixedHeader + (HasChecksum() ? 4 : 0) + (HasKey() ? 4 : 0) +
               (HasSequence() ? 4 : 0) + (HasAck() ? 4 : 0);
    }
};

// A source route entry: address family (2 bytes; the protocol types' values,
// 0x0800 for a list of IPv4 addresses), SRE offset (1), SRE length (1), then
// SRE length bytes of routing information. Family 0 with length 0 ends the
// list.
struct SourceRouteEntry {
    uint16_t family = 0;
    uint8_t offset = 0;
    uint8_t length = 0;

    bool Read(BoundedReader& in) {
        return in.ReadU16(family) && in.ReadU8(offset) && in.ReadU8(length);
    }
    bool IsNull() const { return family == 0 && length == 0; }
};

constexpr uint16_t kIp4Family = 0x0800;
constexpr size_t kIp4AddressBytes = 4;

// Moves past the source route entries, the null entry included; false when
// they do not all fit.
bool SkipSourceRoute(BoundedReader& in) {
    for (;;) {
        SourceRouteEntry entry;
        if (!entry.Read(in)) return false;
        if (entry.IsNull()) return true;
        if (!in.Skip(entry.length)) return false;
    }
}

// ---------------------------------------------------------------------------
// Dump tables

constexpr NameList kPresentNames = PackedNames("not\0 ");

constexpr BitGroup PresentGroup(const char* what) {
    return {
        .bitWidth = 1, .level = 10, .prefix = what, .names = kPresentNames, .suffix = "present"};
}

constexpr BitGroup kStrictSourceRoute = {
    .bitWidth = 1, .level = 10, .prefix = "Strict Source Route", .names = PackedNames("Off\0On")};
constexpr BitGroup kRecursion = {
    .label = "Recursion Control", .bitWidth = 3, .level = 10, .flags = kGroupDecimal};
constexpr BitGroup kVersionGroup = {
    .label = "Version", .bitWidth = 3, .level = 10, .flags = kGroupDecimal};

constexpr BitGroup kVersion0Groups[] = {
    PresentGroup("Checksum"),     PresentGroup("Routing"), PresentGroup("Key"),
    PresentGroup("Seq Number"),   kStrictSourceRoute,      kRecursion,
    {.bitWidth = 5, .level = 10}, kVersionGroup,
};

constexpr BitGroup kVersion1Groups[] = {
    PresentGroup("Checksum"),       PresentGroup("Routing"),      PresentGroup("Key"),
    PresentGroup("Seq Number"),     kStrictSourceRoute,           kRecursion,
    PresentGroup("Ack Seq Number"), {.bitWidth = 4, .level = 10}, kVersionGroup,
};

// The optional fields the flags announce; false when they are not captured.
bool PrintOptionalFields(CPacket& packet, CDumpWriter& w, const GreHeader& header) {
    if (header.HasChecksum() && (!w.PrintField16(&packet, "Checksum", kDumpLevelAll) ||
                                 !w.PrintField16(&packet, "Offset/Reserved", kDumpLevelAll))) {
        return false;
    }
    if (header.HasKey()) {
        if (header.protocolType == kPppType) {
            if (!w.PrintField16(&packet, "PPTP Payload Length", kDumpLevelCommon) ||
                !w.PrintField16(&packet, "PPTP Call ID", kDumpLevelCommon)) {
                return false;
            }
        } else if (!w.PrintField32(&packet, "Key", kDumpLevelAll)) {
            return false;
        }
    }
    if (header.HasSequence() && !w.PrintField32(&packet, "Sequence Number", kDumpLevelAll)) {
        return false;
    }
    return !header.HasAck() || w.PrintField32(&packet, "Ack Sequence Number", kDumpLevelAll);
}

// The routing information of an entry: IPv4 addresses for family 0x0800
// when they fill it, otherwise its bytes.
bool PrintRoutingInformation(CPacket& packet, CDumpWriter& w, const SourceRouteEntry& entry) {
    if (entry.length == 0) return true;
    if (entry.family != kIp4Family || entry.length % kIp4AddressBytes != 0) {
        return packet.Reader().Has(entry.length) &&
               w.DumpBytesAtLevel(kDumpLevelCommon, &packet, entry.length) != 0;
    }
    w.PrintText(kDumpLevelCommon, "Route Addresses");
    w.RaiseIndent();
    for (size_t i = 0; i < entry.length / kIp4AddressBytes; ++i) {
        if (!w.PrintIp4Address(&packet, nullptr, kDumpLevelCommon)) return false;
    }
    w.LowerIndent();
    return true;
}

// The source route entries up to and including the null entry; false when
// one does not fit.
bool PrintSourceRoute(CPacket& packet, CDumpWriter& w) {
    for (;;) {
        BoundedReader in = packet.Reader();
        SourceRouteEntry entry;
        if (!entry.Read(in)) return false;
        w.PrintText(kDumpLevelCommon, entry.IsNull() ? "Source Route End" : "Source Route Entry");
        w.RaiseIndent();
        const omDecodeDataElem* family = DecodeLan::FindEtherType(entry.family);
        const uint32_t familyFormat = kDumpHex | kDumpLevelCommon;
        if (!w.PrintField16(&packet, "Address Family",
                            family ? familyFormat | kDumpNoLineEnd : familyFormat)) {
            return false;
        }
        if (family) {
            w.AppendNoteAt(kDumpLevelCommon,
                           family->description ? family->description : family->name);
            w.EndLineAt(kDumpLevelCommon);
        }
        if (!w.PrintField8(&packet, "SRE Offset", kDumpLevelAll) ||
            !w.PrintField8(&packet, "SRE Length", kDumpLevelAll) ||
            !PrintRoutingInformation(packet, w, entry)) {
            return false;
        }
        w.LowerIndent();
        if (entry.IsNull()) return true;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_GRE(CPacket* packet) {
    CPacket& p = *packet;
    BoundedReader in = p.Reader();
    GreHeader header;
    if (!header.Read(in)) return 1;
    const omDecodeDataElem* next = DecodeLan::FindEtherType(header.protocolType);
    if (!next) return 1;
    // A header cut short or a damaged source route keeps the carrier: the
    // carried protocol is only reached past a whole header.
    in = p.Reader();
    if (!in.Skip(header.Length())) return 1;
    if (header.HasRouting() && !SkipSourceRoute(in)) return 1;
    p.filterMask &= next->FilterMask();
    if ((p.filterMask & p.wantedBits) == 0 || !next->info) return 1;
    // The carried protocol takes the place of the carrier's.
    p.decodeInfo->ClearLayersFrom(kLayerTransport);
    p.decodeInfo->Layer(kLayerNetwork) = next;
    p.Commit(in);
    if (p.LogicalBytesLeft() == 0) return 1;
    return next->info(&p);
}

// ---------------------------------------------------------------------------
// Dump function

int dump_GRE(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    GreHeader header;
    if (!header.Read(in)) return w.PrintError(kErrUnexpectedEnd);
    if (header.Version() > 1) {
        return w.PrintError(kErrUnknownVersion, "GRE V" + std::to_string(header.Version()));
    }

    w.PrintTitle("GRE - Generic Routing Encapsulation", RtfColorBlack);
    w.RaiseIndent();
    const std::span<const BitGroup> groups =
        header.Version() == 1 ? std::span<const BitGroup>(kVersion1Groups) : kVersion0Groups;
    if (!w.PrintBitFields(&p, 2, "Flags/Version", kDumpHex | kDumpLevelAll, groups) ||
        !w.PrintField16(&p, "Protocol Type", kDumpHex | kDumpLevelCommon | kDumpNoLineEnd)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    const omDecodeDataElem* next = DecodeLan::FindEtherType(header.protocolType);
    w.AppendNoteAt(kDumpLevelCommon, next && next->description ? std::string_view(next->description)
                                                               : std::string_view("Unknown Type"));
    w.EndLineAt(kDumpLevelCommon);
    if (!PrintOptionalFields(p, w, header) || (header.HasRouting() && !PrintSourceRoute(p, w))) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.LowerIndent();
    // Nothing carried: a keep-alive, complete as it is.
    if (p.LogicalBytesLeft() == 0) return kDumpResultComplete;
    w.EndLine();
    return w.HandOver(&p, next);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kGreLibInfo; }

// GRE only reads the LAN library's EtherType table.
int init_lib(IF_DecodeModuleManager* /*manager*/) { return 1; }

namespace {

constexpr omDecodeProtocolEntry kGreProtocols[] = {
    {"GRE", info_GRE, dump_GRE},
};

}  // namespace
}  // namespace DecodeGRE

const omDecodeLibInfo kGreLibInfo{"#DecodeGRE", "GRE", "2008-04-01"};
const omDecodeLibFuncs kGreLibFuncs{DecodeGRE::init_lib, DecodeGRE::get_lib_info, nullptr,
                                    static_cast<uint32_t>(std::size(DecodeGRE::kGreProtocols)),
                                    DecodeGRE::kGreProtocols};
