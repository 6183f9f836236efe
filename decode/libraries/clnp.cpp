#include "decode/libraries/clnp.h"

#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/osi_network.h"
#include "decode/packet.h"

namespace DecodeX233 {
namespace {

// ---------------------------------------------------------------------------
// Header layout

// From the NLPID: NLPID, length indicator (the header's length from the
// NLPID), version, lifetime, flags and type, segment length (2), checksum
// (2); the destination and source NSAPs, each behind its length byte; with
// segmentation permitted the data unit id, segment offset and total length
// (2 each); options up to the header's end.
constexpr size_t kFixedPart = 9;
constexpr size_t kInfoMinimum = 9;  // more than 8 bytes behind the NLPID
constexpr uint8_t kSegmentationPermitted = 0x80;
constexpr uint8_t kTypeMask = 0x1F;
constexpr size_t kSegmentationPart = 6;

enum PduType : uint8_t {
    kErrorReport = 1,
    kData = 28,
    kMulticastData = 29,
    kEchoRequest = 30,
    kEchoResponse = 31
};

struct ClnpFixedPart {
    uint8_t lengthIndicator = 0;
    uint8_t version = 0;
    uint8_t lifetime = 0;
    uint8_t flags = 0;
    uint16_t segmentLength = 0;
    uint16_t checksum = 0;

    bool Read(BoundedReader& in) {
        return in.ReadU8(lengthIndicator) && in.ReadU8(version) && in.ReadU8(lifetime) &&
               in.ReadU8(flags) && in.ReadU16(segmentLength) && in.ReadU16(checksum);
    }
    uint8_t Type() const { return flags & kTypeMask; }
};

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "X.233";
constexpr const char kClnpName[] = "CLNP";

enum PduKind : uint32_t {
    kKindData,
    kKindMulticastData,
    kKindError,
    kKindEchoRequest,
    kKindEchoResponse,
    kKindEncapsulated,
    kKindCount,
    kKindNone = kKindCount,
};

omDecodeDataElem g_kinds[kKindCount] = {
    {"CLNP - Data", "CLNP - Data"},
    {"CLNP - Multicast Data", "CLNP - Multicast Data"},
    {"CLNP - Error", "CLNP - Error"},
    {"CLNP - Echo Request", "CLNP - Echo Request"},
    {"CLNP - Echo Response", "CLNP - Echo Response"},
    {"CLNP - Encapsulated PDU", "CLNP - Encapsulated PDU"},
};
// Bound by name to the ISO network layer library.
omDecodeDataElem g_subsequent[1] = {
    {"ISO Network Subsequent Protocol", "ISO Network Subsequent Protocol"}};

// A data PDU between two zero selectors carries a whole network PDU.
PduKind KindOf(uint8_t type, bool zeroSelectors) {
    switch (type) {
        case kData:
            return zeroSelectors ? kKindEncapsulated : kKindData;
        case kMulticastData:
            return kKindMulticastData;
        case kErrorReport:
            return kKindError;
        case kEchoRequest:
            return kKindEchoRequest;
        case kEchoResponse:
            return kKindEchoResponse;
        default:
            return kKindNone;
    }
}

bool ZeroSelectors(std::span<const uint8_t> destination, std::span<const uint8_t> source) {
    return !destination.empty() && !source.empty() && destination.back() == 0 && source.back() == 0;
}

// The fixed part and both addresses at `in` (behind the NLPID); false when
// they are not captured or the length indicator ends the header before them.
struct ClnpAddresses {
    ClnpFixedPart fixed;
    CAddrInfo* destination = nullptr;
    CAddrInfo* source = nullptr;
    std::span<const uint8_t> destinationNsap;
    std::span<const uint8_t> sourceNsap;
    size_t afterAddresses = 0;  // bytes from the NLPID to the end of the source NSAP
};

IF_DecodeModuleManager* g_manager = nullptr;
CAddrFilterMask* g_sysIdFilter = nullptr;

bool ReadAddresses(BoundedReader in, IF_DecodeModuleManager* manager, ClnpAddresses& out) {
    const size_t start = in.Left();
    if (!out.fixed.Read(in) ||
        !OsiFields::ReadNsap(in, manager, out.destination, &out.destinationNsap) ||
        !OsiFields::ReadNsap(in, manager, out.source, &out.sourceNsap)) {
        return false;
    }
    out.afterAddresses = 1 + start - in.Left();
    // A length indicator that ends the header inside what was read (0, say)
    // would leave the cursor behind the header's own start.
    return out.fixed.lengthIndicator >= out.afterAddresses;
}

// ---------------------------------------------------------------------------
// Dump tables

constexpr ValueNameRow kTypeNames[] = {
    {kData, "CLNP - Data"},
    {kMulticastData, "CLNP - Multicast Data"},
    {kErrorReport, "CLNP - Error"},
    {kEchoRequest, "CLNP - Echo Request"},
    {kEchoResponse, "CLNP - Echo Response"},
    kDefaultNameFollows,
    {0, "CLNP - Unknown PDU"},
    {},
};

constexpr BitGroup kFlagGroups[] = {
    {.bitWidth = 1,
     .level = 5,
     .prefix = "Segmentation",
     .names = PackedNames("not\0 "),
     .suffix = "permitted"},
    {.bitWidth = 1, .level = 5, .names = PackedNames("Last segment\0More segments")},
    {.bitWidth = 1, .level = 10, .prefix = "Error report", .names = PackedNames("off\0on")},
    {.label = "Type code",
     .bitWidth = 5,
     .level = 10,
     .flags = kGroupHex,
     .names = TableNames(kTypeNames)},
};

enum OptionCode : uint32_t {
    kReasonForDiscard = 1,
    kQosMaintenance = 3,
    kRadiusScope = 6,
    kPriority = 13,
};

constexpr ValueNameRow kOptionCodes[] = {
    {13, "Priority"},
    {12, "Padding"},
    {3, "QoS Maintenance"},
    {1, "Reason for discard"},
    {5, "Security"},
    {8, "Source routeing"},
    {11, "Recording of route"},
    {4, "Prefix based scope control"},
    {6, "Radius scope control"},
    kDefaultNameFollows,
    {0, "Unknown Option"},
    {},
};

constexpr BitGroup kOptionGroups[] = {
    {.bitWidth = 2,
     .level = 10,
     .names = PackedNames("May be ignored by ESs and ISs\0May be ignored by ESs\0"
                          "May be ignored by ISs\0Shall be processed by ESs and ISs")},
    {.label = "Code",
     .bitWidth = 6,
     .level = 10,
     .flags = kGroupDecimal,
     .names = TableNames(kOptionCodes)},
};

struct ErrorClass {
    uint8_t number;
    const char* text;
    std::initializer_list<const char*> reasons;
};

const ErrorClass kErrorClasses[] = {
    {0,
     "General Error: ",
     {"Reason not specified", "Protocol procedure error", "Incorrect checksum",
      "PDU discarded due to congestion", "Header syntax error (cannot be parsed)",
      "Segmentation needed but not permitted", "Incomplete PDU received", "Duplicate Option",
      "Unknown PDU type"}},
    {8, "Address Error: ", {"Destination address unreachable", "Destination address unknown"}},
    {9,
     "Source routeing Error: ",
     {"Unspecified source routeing error", "Syntax error in source routeing field",
      "Unknown address in source routeing field", "Path not acceptable"}},
    {10,
     "Lifetime Error: ",
     {"Lifetime expired while data unit in transit", "Lifetime expired during reassembly"}},
    {11,
     "PDU discarded Error: ",
     {"Unsupported option not specified", "Unsupported protocol version",
      "Unsupported security option", "Unsupported source routeing option",
      "Unsupported recording of route option", "Unsupported or unavailable QoS"}},
    {12, "Reassembly Error: ", {"Reassembly interference"}},
};

// "Favor X over Y", by one bit of the QoS maintenance byte.
struct Preference {
    uint8_t bit;
    const char* whenSet[2];
};

constexpr Preference kPreferences[] = {
    {0x10, {"sequence preservation", "low transit delay"}},
    {0x04, {"low transit delay", "low cost"}},
    {0x02, {"low residual error probability", "low transit delay"}},
    {0x01, {"low residual error probability", "low cost"}},
};

// ---------------------------------------------------------------------------
// Dump helpers

int PrintBlockError(CDumpWriter& w, int code, std::string_view detail = {}) {
    return w.PrintError(code, detail, true);
}

bool PrintReasonForDiscard(CPacket& packet, CDumpWriter& w) {
    uint32_t error = 0;
    if (!w.PrintField8(&packet, "Error", kDumpLevelMinimum | kDumpNoLineEnd, &error)) return false;
    std::string text = "  -  ";
    const ErrorClass* found = nullptr;
    for (const ErrorClass& c : kErrorClasses) {
        if (c.number == (error >> 4)) found = &c;
    }
    if (!found) {
        text += "Unknown error class";
    } else {
        text += found->text;
        const size_t reason = error & 0x0F;
        text +=
            reason < found->reasons.size() ? found->reasons.begin()[reason] : "unknown error code";
    }
    w.PrintText(kDumpLevelMinimum | kDumpNoIndent, text);
    return w.PrintField8(&packet, "Error Location", kDumpLevelAll) != 0;
}

// One option at the cursor, `left` header bytes remaining; false when it
// does not fit or breaks its rules. Each option moves on by at least its two
// header bytes.
bool PrintOption(CPacket& packet, CDumpWriter& w, size_t& left) {
    uint8_t type = 0;
    uint8_t length = 0;
    const BoundedReader at = packet.Reader();
    if (left < 2 || !at.PeekU8(0, type) || !at.PeekU8(1, length)) return false;
    if (length > left - 2 || !at.Has(2u + length)) return false;
    const uint32_t code = type & 0x3F;
    if ((code == kReasonForDiscard && length != 2) || (code == kQosMaintenance && length < 1) ||
        (code == kRadiusScope && length != 2) || (code == kPriority && length != 1)) {
        return false;
    }
    if (!w.PrintBitFields(&packet, 1, "Option", kDumpLevelAll, kOptionGroups)) return false;
    const bool deeper = w.Shows(kDumpLevelAll);
    if (deeper) w.RaiseIndent();
    bool printed = w.PrintField8(&packet, "Length", kDumpLevelAll) != 0;
    if (printed) {
        switch (code) {
            case kReasonForDiscard:
                printed = PrintReasonForDiscard(packet, w);
                break;
            case kQosMaintenance:
                printed = PrintQosField(packet, w, length);
                break;
            case kRadiusScope:
                printed = w.PrintField16(&packet, "Radius scope control", kDumpLevelCommon) != 0;
                break;
            case kPriority:
                printed =
                    w.PrintField8(&packet, "Priority", kDumpLevelCommon | kDumpNoLineEnd) != 0;
                if (printed) {
                    w.AppendNoteAt(kDumpLevelCommon, "0=Normal / 14=Highest");
                    w.EndLineAt(kDumpLevelCommon);
                }
                break;
            default:
                printed = length == 0 || w.DumpBytesAtLevel(kDumpLevelAll, &packet, length) != 0;
                break;
        }
    }
    if (deeper) w.LowerIndent();
    left -= 2u + length;
    return printed;
}

}  // namespace

bool PrintQosField(CPacket& packet, CDumpWriter& w, size_t length) {
    uint32_t qos = 0;
    if (length < 1 || !packet.Reader().Has(length) ||
        !w.PrintField8(&packet, "QoS Maintenance", kDumpHex | kDumpLevelCommon, &qos)) {
        return false;
    }
    if (w.Shows(kDumpLevelAll)) {
        w.RaiseIndent();
        switch (qos >> 6) {
            case 1:
                w.PrintText(kDumpLevelAll, "Source address specific");
                break;
            case 2:
                w.PrintText(kDumpLevelAll, "Destination address specific");
                break;
            default:
                w.PrintText(kDumpLevelAll, std::string("Globally unique with ") +
                                               ((qos >> 6) == 0 ? "strong" : "weak") +
                                               " forwarding");
                break;
        }
        if (qos & 0x20) w.PrintText(kDumpLevelAll, "QOS unavailable");
        if (qos & 0x08) w.PrintText(kDumpLevelAll, "Congestion experienced");
        for (const Preference& p : kPreferences) {
            const bool set = qos & p.bit;
            w.PrintText(kDumpLevelAll, std::string("Favor ") + p.whenSet[set ? 0 : 1] + " over " +
                                           p.whenSet[set ? 1 : 0]);
        }
        w.LowerIndent();
    }
    return length == 1 || w.DumpBytesAtLevel(kDumpLevelAll, &packet, length - 1) != 0;
}

// ---------------------------------------------------------------------------
// Info functions

int info_CLNP(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    ClnpAddresses header;
    if (!p.Reader().Has(kInfoMinimum) || !ReadAddresses(p.Reader(), g_manager, header) ||
        !p.Reader().Has(header.fixed.lengthIndicator - 1u)) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerNetwork);
        return 0;
    }
    if (header.destination && header.source) {
        if (g_sysIdFilter) {
            p.filterMask &= g_sysIdFilter->Match(*header.destination, *header.source);
            if ((p.filterMask & p.wantedBits) == 0) return 0;
        }
        CPacketDecodeInfo& record = *p.decodeInfo;
        if (!record.l3Destination && !record.l3Source) {
            record.l3Destination = header.destination;
            record.l3Source = header.source;
        }
    }
    p.Advance(header.fixed.lengthIndicator - 1u);
    const PduKind kind =
        KindOf(header.fixed.Type(), ZeroSelectors(header.destinationNsap, header.sourceNsap));
    if (kind == kKindNone) return 1;
    return HandOverInfo(p, kLayerNetwork, &g_kinds[kind]);
}

int info_CLNP___Data(CPacket* packet) {
    const omDecodeDataElem& next = g_subsequent[0];
    return next.info ? next.info(packet)
                     : DecodeIsoNetwork::info_ISO_Network_Subsequent_Protocol(packet);
}

// ---------------------------------------------------------------------------
// Dump function

int dump_CLNP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    ClnpFixedPart fixed;
    if (!p.Reader().Has(kInfoMinimum) || !fixed.Read(in)) return w.PrintError(kErrUnexpectedEnd);

    // The header starts at the NLPID, the byte before the cursor (none when
    // the dump is called on a header of its own).
    BoundedReader nlpid(p.FrameBegin(), p.FrameEnd());
    const size_t before = p.CursorOffset() > 0 ? 1 : 0;
    if (!nlpid.Skip(p.CursorOffset() - before)) return w.PrintError(kErrUnexpectedEnd);
    ClnpAddresses addresses;
    const bool addressesRead = ReadAddresses(p.Reader(), nullptr, addresses);
    const PduKind kind =
        addressesRead
            ? KindOf(fixed.Type(), ZeroSelectors(addresses.destinationNsap, addresses.sourceNsap))
            : KindOf(fixed.Type(), false);

    if (kind == kKindNone) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", fixed.Type());
        w.PrintTitle(std::string("OSI CLNP (X.233) - Unknown PDU type code: ") + hex,
                     RtfColorBlack);
    } else {
        w.PrintTitle(std::string(g_kinds[kind].name) + "  (X.233)", RtfColorBlack);
    }
    w.RaiseIndent();
    if (!w.PrintField8(&p, "Length", kDumpLevelAll)) return PrintBlockError(w, kErrUnexpectedEnd);
    const size_t headerLength = fixed.lengthIndicator;
    if (headerLength < kFixedPart || !nlpid.Has(headerLength) ||
        (addressesRead && headerLength < addresses.afterAddresses)) {
        return PrintBlockError(w, kErrLengthMismatch);
    }
    const BoundedReader header = nlpid.Sub(headerLength);
    if (!w.PrintField8(&p, "Version", kDumpLevelAll) ||
        !w.PrintField8(&p, "Lifetime [0.5s]", kDumpLevelCommon) ||
        !w.PrintBitFields(&p, 1, "Flags", kDumpLevelAll, kFlagGroups) ||
        !w.PrintField16(&p, "Segment Length", kDumpLevelAll)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    const BoundedReader afterSegmentLength = p.Reader();
    p.Commit(nlpid);
    p.SetLogicalLength(fixed.segmentLength);
    p.Commit(afterSegmentLength);
    // Checksum failures are notes of their own; the dump goes on.
    static_cast<void>(OsiFields::PrintChecksumField(
        p, w, kDumpLevelAll, false, before ? header.Rest() : std::span<const uint8_t>()));
    if (!OsiFields::PrintNsapField(p, w, OsiFields::kNsapRecordDest, kDumpLevelMinimum) ||
        !OsiFields::PrintNsapField(p, w, OsiFields::kNsapRecordSrc, kDumpLevelMinimum)) {
        return kDumpResultError;
    }
    if ((fixed.flags & kSegmentationPermitted) && fixed.Type() != kErrorReport) {
        if (!p.Reader().Has(kSegmentationPart) ||
            !w.PrintField16(&p, "Data Unit ID", kDumpLevelCommon) ||
            !w.PrintField16(&p, "Segment Offset", kDumpLevelCommon) ||
            !w.PrintField16(&p, "Total Length", kDumpLevelAll)) {
            return PrintBlockError(w, kErrUnexpectedEnd);
        }
    }
    const uint8_t* headerEnd = header.End();
    if (p.Cursor() > headerEnd) return PrintBlockError(w, kErrLengthMismatch);
    size_t left =
        static_cast<size_t>(p.Reader().Left() - BoundedReader(headerEnd, p.FrameEnd()).Left());
    while (left > 0) {
        if (!PrintOption(p, w, left)) return PrintBlockError(w, kErrDecodeError);
    }
    w.LowerIndent();
    w.EndLine();
    if (kind == kKindError || kind == kKindEncapsulated) {
        w.PrintText(kDumpLevelMinimum,
                    "====================================================", SelectMarkColor);
        w.PrintText(kDumpLevelMinimum, kind == kKindError ? "Discarded PDU:" : "Encapsulated PDU:");
        w.ApplyToPanes(RtfColorBlack);
    }
    if (p.LogicalBytesLeft() == 0) return kDumpResultComplete;
    const omDecodeDataElem& next = g_subsequent[0];
    return next.dump ? w.HandOver(&p, &next)
                     : DecodeIsoNetwork::dump_ISO_Network_Subsequent_Protocol(&p, &w);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kClnpLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray({kLibraryName, kKindCount, sizeof(omDecodeDataElem), g_kinds});
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), g_subsequent});
    g_sysIdFilter = manager->GetOsiSysIdFilter();
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray({kClnpName, kKindCount, sizeof(omDecodeDataElem), g_kinds});
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kClnpProtocols[] = {
    {kClnpName, info_CLNP, dump_CLNP},
    {"CLNP - Data", info_CLNP___Data, nullptr},
    {"CLNP - Multicast Data", info_CLNP___Data, nullptr},
};

}  // namespace
}  // namespace DecodeX233

const omDecodeLibInfo kClnpLibInfo{"#DecodeX233", "X.233", "2003-08-01"};
const omDecodeLibFuncs kClnpLibFuncs{
    DecodeX233::init_lib, DecodeX233::get_lib_info, DecodeX233::event_call,
    static_cast<uint32_t>(std::size(DecodeX233::kClnpProtocols)), DecodeX233::kClnpProtocols};
