/*
 * Classifies and prints ICMPv6 messages. info_ICMPv6 and dump_ICMPv6 both work from kIcmpv6Header,
 * whose TypeDescriptor and CodesOf map a type to its descriptor and code names. After the shared
 * header, DumpMessageBody prints the fixed part for the type and passes on to one of several
 * routes: the carried IPv6 packet for error messages, the echo data, the listener fields, the
 * neighbor-discovery options, or the MLDv2 group records. init_lib registers the type arrays and
 * keeps the manager, which event_call needs later to parent those arrays.
 */
#include "decode/libraries/icmpv6.h"

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/icmp.h"
#include "decode/libraries/icmp_group_record.h"
#include "decode/libraries/ip.h"
#include "decode/packet.h"
#include "decode/value_name_table.h"

namespace DecodeICMPv6 {
namespace {

// Type, code, checksum; the rest depends on the type.
constexpr size_t kHeader = 4;
constexpr size_t kIpv6Address = 16;

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "ICMPv6";

// The two descriptor arrays cover error types 0 to 4 and informational types 128 to 153. init_lib
// and event_call register them with these counts.
constexpr uint32_t kErrorTypeCount = 5;  // types 0 to 4
constexpr uint32_t kFirstInfoType = 128;
constexpr uint32_t kInfoTypeCount = 26;  // types 128 to 153

// Entry 0 is left empty, so type 0 gets no descriptor from TypeDescriptor.
omDecodeDataElem g_errorTypes[kErrorTypeCount] = {
    {},
    {"ICMPv6 - Dest Unreachable", "ICMPv6 - Dest Unreachable"},
    {"ICMPv6 - Packet Too Big", "ICMPv6 - Packet Too Big"},
    {"ICMPv6 - Time Exceeded", "ICMPv6 - Time Exceeded"},
    {"ICMPv6 - Parameter Problem", "ICMPv6 - Parameter Problem"},
};

// Each informational type uses its text for both descriptor strings. The rows must stay in type
// order from 128, because TypeDescriptor indexes by type minus 128.
#define ICMPV6_TYPE(text) \
    { text, text }
omDecodeDataElem g_infoTypes[kInfoTypeCount] = {
    ICMPV6_TYPE("ICMPv6 - Echo Request"),
    ICMPV6_TYPE("ICMPv6 - Echo Reply"),
    ICMPV6_TYPE("ICMPv6 - Multicast Listener Query"),
    ICMPV6_TYPE("ICMPv6 - Multicast Listener Report"),
    ICMPV6_TYPE("ICMPv6 - Multicast Listener Done"),
    ICMPV6_TYPE("ICMPv6 - Router Solicitation"),
    ICMPV6_TYPE("ICMPv6 - Router Advertisement"),
    ICMPV6_TYPE("ICMPv6 - Neighbor Solicitation"),
    ICMPV6_TYPE("ICMPv6 - Neighbor Advertisement"),
    ICMPV6_TYPE("ICMPv6 - Redirect Message"),
    ICMPV6_TYPE("ICMPv6 - Router Renumbering"),
    ICMPV6_TYPE("ICMPv6 - ICMP Node Info Query"),
    ICMPV6_TYPE("ICMPv6 - ICMP Node Info Response"),
    ICMPV6_TYPE("ICMPv6 - Inv Neighbor Discovery Solicitation"),
    ICMPV6_TYPE("ICMPv6 - Inv Neighbor Discovery Advertisement"),
    ICMPV6_TYPE("ICMPv6 - Multicast Listener Report V2"),
    ICMPV6_TYPE("ICMPv6 - Home Agent Addr Discovery Request Msg"),
    ICMPV6_TYPE("ICMPv6 - Home Agent Addr Discovery Reply Msg"),
    ICMPV6_TYPE("ICMPv6 - Mobile Prefix Solicitation"),
    ICMPV6_TYPE("ICMPv6 - Mobile Prefix Advertisement"),
    ICMPV6_TYPE("ICMPv6 - Certification Path Solicitation"),
    ICMPV6_TYPE("ICMPv6 - Certification Path Advertisement"),
    ICMPV6_TYPE("ICMPv6 - Experimental mobility protocols"),
    ICMPV6_TYPE("ICMPv6 - Multicast Router Advertisement"),
    ICMPV6_TYPE("ICMPv6 - Multicast Router Solicitation"),
    ICMPV6_TYPE("ICMPv6 - Multicast Router Termination"),
};
#undef ICMPV6_TYPE

// Bound by name to the IP library's IPv6 functions: prints carried packets.
omDecodeDataElem g_ipv6{"IPv6", "IPv6"};

// Type 3 maps to g_errorTypes[3], and type 135 maps to g_infoTypes[7], Neighbor Solicitation.
const omDecodeDataElem* TypeDescriptor(uint32_t type) {
    const omDecodeDataElem* d = nullptr;
    if (type < kErrorTypeCount) {
        d = &g_errorTypes[type];
    } else if (type >= kFirstInfoType && type < kFirstInfoType + kInfoTypeCount) {
        d = &g_infoTypes[type - kFirstInfoType];
    }
    // Gives null for types outside both ranges and for entries with no name, such as type 0.
    return d && d->name ? d : nullptr;
}

// ---------------------------------------------------------------------------
// Message types and names

enum : uint8_t {
    kDestUnreachable = 1,
    kPacketTooBig = 2,
    kTimeExceeded = 3,
    kParameterProblem = 4,
    kEchoRequest = 128,
    kEchoReply = 129,
    kListenerQuery = 130,
    kListenerReport = 131,
    kListenerDone = 132,
    kRouterSolicitation = 133,
    kRouterAdvertisement = 134,
    kNeighborSolicitation = 135,
    kNeighborAdvertisement = 136,
    kRedirect = 137,
    kRouterRenumbering = 138,
    kListenerReportV2 = 143,
    kInvSolicitation = 141,
    kInvAdvertisement = 142,
};

constexpr ValueNameRow kUnreachableCodes[] = {
    {0, "no route to destination"},
    {1, "communication with destination administratively prohibited"},
    {3, "address unreachable"},
    {4, "port unreachable"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kTimeExceededCodes[] = {
    {0, "hop limit exceeded in transit"},
    {1, "fragment reassembly time exceeded"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kParameterProblemCodes[] = {
    {0, "erroneous header field encountered"},
    {1, "unrecognized Next Header type encountered"},
    {2, "unrecognized IPv6 option encountered"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kRenumberingCodes[] = {
    {0, "Router Renumbering Command"},
    {1, "Router Renumbering Result"},
    {255, "Sequence Number Reset"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

// Types without a code table get an empty span.
std::span<const ValueNameRow> CodeNamesOf(uint32_t type) {
    switch (type) {
        case kDestUnreachable:
            return kUnreachableCodes;
        case kTimeExceeded:
            return kTimeExceededCodes;
        case kParameterProblem:
            return kParameterProblemCodes;
        case kRouterRenumbering:
            return kRenumberingCodes;
        default:
            return {};
    }
}

// Only the error messages and router renumbering show their code at the
// lowest level.
IcmpCodes CodesOf(uint32_t type) {
    const bool matter = type == kDestUnreachable || type == kTimeExceeded ||
                        type == kParameterProblem || type == kRouterRenumbering;
    return {matter, CodeNamesOf(type)};
}

// Passes the title and the two lookups above to the shared ICMP header code.
constexpr IcmpHeaderLayout kIcmpv6Header{"ICMPv6 - Internet Control Message Protocol for IPv6",
                                         TypeDescriptor, CodesOf};

constexpr ValueNameRow kOptionNames[] = {
    {1, "Source Link-Layer Address"},
    {2, "Target Link-layer Address"},
    {3, "Prefix Information"},
    {4, "Redirected Header"},
    {5, "MTU"},
    {6, "NBMA Shortcut Limit Option"},
    {7, "Advertisement Interval"},
    {8, "Home Agent Information"},
    {9, "Source Address List"},
    {10, "Target Address List"},
    {11, "CGA Option"},
    {12, "RSA Signature"},
    {13, "Timestamp"},
    {14, "Nonce Option"},
    {15, "Trust Anchor"},
    {16, "Certificate"},
    {17, "IP Address"},
    {18, "New Router Prefix Info"},
    {19, "Link-layer Address"},
    {20, "Neighbor Advertisement Ack"},
    {21, "CARD Request"},
    {22, "CARD Reply"},
    {23, "MAP Option"},
    {24, "Route Information"},
    kDefaultNameFollows,
    {0, "Unknown Option"},
    {},
};

constexpr NameList kOffOn = PackedNames("off\0on");

// Widths 4 + 1 + 3 fill the single byte that DumpListener reads as "S and QRV", with the unlabeled
// 4 bits first.
constexpr BitGroup kQueryFlagGroups[] = {
    {.bitWidth = 4, .level = 10},
    {.bitWidth = 1, .level = 5, .prefix = "Suppress Router-Side Processing", .names = kOffOn},
    {.label = "Querier's Robustness Variable", .bitWidth = 3, .level = 5, .flags = kGroupDecimal},
};

// Widths 8 + 1 + 1 + 6 make the 16 bits of the 2-byte "Hop Limit and Flags" field.
constexpr BitGroup kRouterAdvertGroups[] = {
    {.label = "Cur Hop Limit", .bitWidth = 8, .level = 5, .flags = kGroupDecimal},
    {.bitWidth = 1, .level = 5, .prefix = "Managed address configuration", .names = kOffOn},
    {.bitWidth = 1,
     .level = 5,
     .flags = kGroupNewLine,
     .prefix = "Other stateful configuration",
     .names = kOffOn},
    {.bitWidth = 6, .level = 10},
};

// Three one-bit flags plus 29 bits fill the 4 bytes read as the advertisement's Flags.
constexpr BitGroup kNeighborAdvertGroups[] = {
    {.bitWidth = 1, .level = 5, .prefix = "Router", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .prefix = "Solicited", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .prefix = "Override", .names = kOffOn},
    {.bitWidth = 29, .level = 10},
};

// Five flags plus 3 bits fill the one Flags byte of a renumbering message; the line breaks after
// Site-specific.
constexpr BitGroup kRenumberingFlagGroups[] = {
    {.bitWidth = 1, .level = 5, .prefix = "Test command", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .prefix = "Result requested", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .prefix = "All interfaces", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .flags = kGroupNewLine, .prefix = "Site-specific", .names = kOffOn},
    {.bitWidth = 1, .level = 5, .prefix = "Processed previously", .names = kOffOn},
    {.bitWidth = 3, .level = 10},
};

// The L and A flags say that the prefix can be used (bit set) or not.
constexpr NameList kCanNames = PackedNames("Can not\0Can");
// The 8-bit prefix length, the two flags and 6 more bits make the first 2 bytes of a Prefix
// Information option.
constexpr BitGroup kPrefixFlagGroups[] = {
    {.label = "Prefix Length", .bitWidth = 8, .level = 5, .flags = kGroupDecimal},
    {.bitWidth = 1, .level = 5, .names = kCanNames, .suffix = "be used for on-link determination"},
    {.bitWidth = 1,
     .level = 5,
     .flags = kGroupNewLine,
     .names = kCanNames,
     .suffix = "be used for autonomous address configuration"},
    {.bitWidth = 6, .level = 10},
};

// A queried interval code of 128 or more is a floating-point value.
uint32_t DecodeIntervalCode(uint32_t code) {
    // Below 128 the code is the interval itself. Otherwise the low 4 bits plus an implied fifth
    // bit are shifted by bits 4 to 6 plus 3: 0x8A gives 26 << 3 = 208, and 0xFF gives 31 << 10 =
    // 31744.
    if (code < 128) return code;
    return ((code & 0x0F) | 0x10) << (((code >> 4) & 0x07) + 3);
}

// ---------------------------------------------------------------------------
// Dump helpers

int EndMessage(CDumpWriter& w) {
    // Closes the message body's indent level and returns the result that messages without a
    // carried packet end with.
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

int DumpCarried(CPacket& packet, CDumpWriter& w) {
    // Everything left is printed as the carried IPv6 packet through the IP library's dump, and
    // that dump's result becomes the message's result.
    return PrintEmbeddedDatagram(packet, w, "IP6 packet", g_ipv6, DecodeIP::dump_IPv6);
}

int DumpEcho(CPacket& packet, CDumpWriter& w) {
    if (!w.PrintField16(&packet, "Identifier", kDumpLevelMinimum) ||
        !w.PrintField16(&packet, "Sequence Number", kDumpLevelMinimum)) {
        // Either short field ends the message with an unexpected-end error.
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // Bytes after the identifier and sequence number are shown as data.
    if (packet.LogicalBytesLeft() > 0) {
        w.PrintText(kDumpLevelCommon, "Data:");
        w.DumpBytes(kDumpIndentBlock | kDumpLevelCommon, &packet, 0, 16, 2);
    }
    return EndMessage(w);
}

// Stops at the first address that cannot be read; callers turn false into an unexpected-end error.
bool PrintAddressList(CPacket& packet, CDumpWriter& w, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!w.PrintIp6Address(&packet, nullptr, kDumpLevelMinimum)) return false;
    }
    return true;
}

// Multicast listener query, report and done (20 bytes with the header).
int DumpListener(CPacket& packet, CDumpWriter& w, uint32_t type) {
    if (!w.PrintField16(&packet, "Maximum Response Delay", kDumpLevelCommon) ||
        !w.PrintField16(&packet, "Reserved", kDumpLevelAll) ||
        !w.PrintIp6Address(&packet, "Multicast Address", kDumpLevelMinimum)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // A version 2 query goes on after the address.
    if (type != kListenerQuery || packet.LogicalBytesLeft() < 4) return EndMessage(w);
    uint32_t code = 0;
    uint32_t sources = 0;
    // QQIC is printed without a line end so the decoded interval can follow on the same line.
    if (!w.PrintBitFields(&packet, 1, "S and QRV", kDumpLevelCommon, kQueryFlagGroups) ||
        !w.PrintField8(&packet, "QQIC", kDumpLevelCommon | kDumpNoLineEnd, &code)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    if (w.Shows(kDumpLevelCommon)) {
        // A QQIC of 138 shows "(QQI = 208 sec)", and a code below 128 shows as itself.
        w.TextPane() << "  (QQI = " << DecodeIntervalCode(code) << " sec)";
    }
    w.EndLineAt(kDumpLevelCommon);
    if (!w.PrintField16(&packet, "No. of Sources", kDumpLevelAll, &sources)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    if (sources > 0) {
        // The whole list is checked before its title, so 2 sources need 32 bytes.
        if (!packet.Reader().Has(size_t{sources} * kIpv6Address)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        w.PrintTitle("Source Addresses:");
        w.RaiseIndent();
        if (!PrintAddressList(packet, w, sources)) return w.PrintBlockError(kErrUnexpectedEnd);
        w.LowerIndent();
    }
    return EndMessage(w);
}

// The body of one neighbor-discovery option, `dataLength` bytes after its
// type and length; the option's result when it ends the dump, else none.
std::optional<int> DumpOptionBody(CPacket& packet, CDumpWriter& w, uint32_t type,
                                  size_t dataLength) {
    // The option's end is taken before any field is read, so whatever a case leaves unread can be
    // dumped after the switch.
    const uint8_t* end = packet.Reader().Sub(dataLength).End();
    switch (type) {
        // Link-layer address options print their whole body as the address: 6 bytes when the
        // length is 1.
        case 1:
        case 2:
            if (!w.PrintBytes(&packet, "Address", dataLength,
                              kDumpLevelMinimum | kDumpLabelInline)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
            break;
        case 3:
            // A prefix option needs 30 bytes: 2 of length and flags, three 4-byte fields and the
            // 16-byte prefix.
            if (dataLength < 30) return w.PrintBlockError(kErrUnexpectedEnd);
            if (!w.PrintBitFields(&packet, 2, "PrefixLen and Flags", kDumpLevelCommon,
                                  kPrefixFlagGroups) ||
                !w.PrintField32(&packet, "Valid Lifetime", kDumpLevelCommon) ||
                !w.PrintField32(&packet, "Preferred Lifetime", kDumpLevelCommon) ||
                !w.PrintField32(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintIp6Address(&packet, "Prefix", kDumpLevelMinimum)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
            break;
        case 4:
            if (dataLength < 6 || !w.PrintField16(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintField32(&packet, "Reserved", kDumpLevelAll)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
            // The redirected header's carried packet runs to the message end and its result is
            // returned at once. DumpOptions never reaches its LowerIndent for this option, so the
            // option's level is closed here.
            w.LowerIndent();
            return DumpCarried(packet, w);
        case 5:
            if (dataLength < 6 || !w.PrintField16(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintField32(&packet, "MTU", kDumpLevelMinimum)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
            break;
        case 9:
        case 10: {
            if (dataLength < 6 || !w.PrintField16(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintField32(&packet, "Reserved", kDumpLevelAll)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
            // After 6 reserved bytes the rest must be whole addresses: length 5 gives 38 data
            // bytes, 32 of them, which is 2 addresses.
            const size_t listBytes = dataLength - 6;
            if (listBytes % kIpv6Address != 0) {
                return w.PrintBlockError(kErrLengthMismatch, "Address List");
            }
            if (!PrintAddressList(packet, w, listBytes / kIpv6Address)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
            break;
        }
        default: {
            w.PrintText(kDumpLevelCommon, "Data:");
            // Unknown options dump up to 6 bytes and then the rest as a second block: 14 data
            // bytes split as 6 and 8.
            const size_t first = dataLength < 6 ? dataLength : 6;
            w.DumpBytes(kDumpIndentBlock | kDumpLevelCommon, &packet, first, 16, 2);
            if (dataLength > first) {
                w.DumpBytes(kDumpIndentBlock | kDumpLevelCommon, &packet, dataLength - first, 16,
                            2);
            }
            break;
        }
    }
    // Whatever the option holds beyond its known fields.
    if (packet.Cursor() < end) {
        w.DumpBytes(kDumpIndentBlock | kDumpLevelCommon, &packet,
                    static_cast<size_t>(end - packet.Cursor()), 16, 2);
    }
    // No result tells DumpOptions to go on to the next option.
    return std::nullopt;
}

// The options after the fixed part of a neighbor-discovery message, up to
// the message's end.
int DumpOptions(CPacket& packet, CDumpWriter& w) {
    while (packet.LogicalBytesLeft() > 0) {
        uint32_t type = 0;
        uint32_t units = 0;
        if (!w.PrintMaskedField(&packet,
                                {.width = 1,
                                 .format = kDumpLevelMinimum,
                                 .mask = 0xFF,
                                 .label = "Option",
                                 .names = kOptionNames},
                                &type)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        w.RaiseIndent();
        // The length counts 8-byte units, including the type and length bytes.
        if (!w.PrintField8(&packet, "Length", kDumpLevelAll | kDumpNoLineEnd, &units)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        if (w.Shows(kDumpLevelAll)) {
            w.AppendNote("=> " + std::to_string(8 * units) + " bytes");
            w.EndLine();
        }
        // A zero length would make 8 * units - 2 wrap around in size_t, and it would never move
        // the cursor.
        if (units == 0) return w.PrintBlockError(kErrLengthMismatch, "Length must not be zero");
        // Length 3 means 24 bytes in all, 22 after the type and length.
        const size_t dataLength = 8 * size_t{units} - 2;
        // Checking against the message's remaining bytes keeps each option body inside the
        // message.
        if (dataLength > packet.LogicalBytesLeft()) return w.PrintBlockError(kErrUnexpectedEnd);
        // A body that returns a result, either an error or the redirected header's carried packet,
        // ends the whole dump.
        if (const std::optional<int> result = DumpOptionBody(packet, w, type, dataLength)) {
            return *result;
        }
        w.LowerIndent();
    }
    return EndMessage(w);
}

// The fields after type, code and checksum.
int DumpMessageBody(CPacket& packet, CDumpWriter& w, uint32_t type) {
    // Each case checks its whole fixed part up front, and any failure breaks to the shared error
    // at the end.
    const auto need = [&](size_t n) { return packet.Reader().Has(n); };
    switch (type) {
        case kDestUnreachable:
        case kTimeExceeded:
            // Error messages have one 4-byte field, then the packet that caused them.
            if (!need(4) || !w.PrintField32(&packet, "Unused", kDumpLevelAll)) break;
            return DumpCarried(packet, w);
        case kPacketTooBig:
            if (!need(4) || !w.PrintField32(&packet, "MTU", kDumpLevelMinimum)) break;
            return DumpCarried(packet, w);
        case kParameterProblem:
            if (!need(4) || !w.PrintField32(&packet, "Pointer", kDumpLevelMinimum)) break;
            return DumpCarried(packet, w);
        case kEchoRequest:
        case kEchoReply:
            if (!need(4)) break;
            return DumpEcho(packet, w);
        case kListenerQuery:
        case kListenerReport:
        case kListenerDone:
            if (!need(20 - kHeader)) break;
            return DumpListener(packet, w, type);
        case kRouterSolicitation:
        case kInvSolicitation:
        case kInvAdvertisement:
            if (!need(4) || !w.PrintField32(&packet, "Reserved", kDumpLevelAll)) break;
            return DumpOptions(packet, w);
        case kRouterAdvertisement:
            // 12 bytes: 2 of hop limit and flags, a 2-byte lifetime and two 4-byte timers.
            if (!need(12) ||
                !w.PrintBitFields(&packet, 2, "Hop Limit and Flags", kDumpLevelCommon,
                                  kRouterAdvertGroups) ||
                !w.PrintField16(&packet, "Router Lifetime [s]", kDumpLevelMinimum) ||
                !w.PrintField32(&packet, "Reachable Time [ms]", kDumpLevelMinimum) ||
                !w.PrintField32(&packet, "Retrans Timer [ms]", kDumpLevelMinimum)) {
                break;
            }
            return DumpOptions(packet, w);
        case kNeighborSolicitation:
            // 20 bytes: 4 reserved and the 16-byte target.
            if (!need(20) || !w.PrintField32(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintIp6Address(&packet, "Target Address", kDumpLevelMinimum)) {
                break;
            }
            return DumpOptions(packet, w);
        case kNeighborAdvertisement:
            if (!need(20) ||
                !w.PrintBitFields(&packet, 4, "Flags", kDumpLevelCommon, kNeighborAdvertGroups) ||
                !w.PrintIp6Address(&packet, "Target Address", kDumpLevelMinimum)) {
                break;
            }
            return DumpOptions(packet, w);
        case kRedirect:
            // 36 bytes: 4 reserved and two 16-byte addresses.
            if (!need(36) || !w.PrintField32(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintIp6Address(&packet, "Target Address (better next hop)",
                                   kDumpLevelMinimum) ||
                !w.PrintIp6Address(&packet, "Destination Address", kDumpLevelMinimum)) {
                break;
            }
            return DumpOptions(packet, w);
        case kRouterRenumbering:
            // 12 bytes: sequence 4, segment 1, flags 1, delay 2, reserved 4.
            if (!need(12) || !w.PrintField32(&packet, "Sequence Number", kDumpLevelMinimum) ||
                !w.PrintField8(&packet, "Segment Number", kDumpLevelCommon) ||
                !w.PrintBitFields(&packet, 1, "Flags", kDumpLevelCommon, kRenumberingFlagGroups) ||
                !w.PrintField16(&packet, "Max Delay", kDumpLevelCommon) ||
                !w.PrintField32(&packet, "Reserved", kDumpLevelAll)) {
                break;
            }
            return EndMessage(w);
        case kListenerReportV2: {
            uint32_t records = 0;
            // 4 bytes: 2 reserved and the 2-byte record count. Each record checks its own length
            // inside PrintGroupRecord.
            if (!need(4) || !w.PrintField16(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintField16(&packet, "No. of Mcast Addr Records", kDumpLevelMinimum,
                                &records)) {
                break;
            }
            w.PrintTitle("Multicast Address Records:");
            w.RaiseIndent();
            for (uint32_t i = 0; i < records; ++i) {
                if (!PrintGroupRecord(packet, w, kMldGroupRecord)) {
                    return w.PrintBlockError(kErrUnexpectedEnd);
                }
            }
            w.LowerIndent();
            return EndMessage(w);
        }
        default:
            // Types not handled here print nothing past the header.
            return EndMessage(w);
    }
    // Every case that breaks, because its fixed part is short or a field fails, ends here.
    return w.PrintBlockError(kErrUnexpectedEnd);
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_ICMPv6(CPacket* packet) { return ClassifyIcmpMessage(*packet, kIcmpv6Header); }

// ---------------------------------------------------------------------------
// Dump function

int dump_ICMPv6(CPacket* packet, CDumpWriter* writer) {
    uint32_t type = 0;
    // The header supplies the type that picks the body; if it cannot be printed, the dump reports
    // an error with nothing more.
    if (!PrintIcmpHeader(*packet, *writer, kIcmpv6Header, type)) return kDumpResultError;
    return DumpMessageBody(*packet, *writer, type);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kIcmpv6LibInfo; }

namespace {
// Set by init_lib and read by event_call; it stays null until init_lib gets a manager.
IF_DecodeModuleManager* g_manager = nullptr;
}  // namespace

int init_lib(IF_DecodeModuleManager* manager) {
    // Without a manager nothing is registered and 0 reports failure.
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray(
        {kLibraryName, kErrorTypeCount, sizeof(omDecodeDataElem), g_errorTypes});
    manager->RegisterProtocolArray(
        {kLibraryName, kInfoTypeCount, sizeof(omDecodeDataElem), g_infoTypes});
    // The "IPv6" descriptor is registered so the carried-packet dump can use it.
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), &g_ipv6});
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    // Only the libraries-ready event acts, and only after init_lib stored a manager; anything else
    // returns 0.
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray(
        {kLibraryName, kErrorTypeCount, sizeof(omDecodeDataElem), g_errorTypes});
    g_manager->SetParentOfArray(
        {kLibraryName, kInfoTypeCount, sizeof(omDecodeDataElem), g_infoTypes});
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kIcmpv6Protocols[] = {
    {"ICMPv6", info_ICMPv6, dump_ICMPv6},
};

}  // namespace
}  // namespace DecodeICMPv6

const omDecodeLibInfo kIcmpv6LibInfo{"#DecodeICMPv6", "ICMPv6", "2007-02-01"};
// The protocol count comes from std::size, so adding an entry to kIcmpv6Protocols keeps it right.
const omDecodeLibFuncs kIcmpv6LibFuncs{
    DecodeICMPv6::init_lib, DecodeICMPv6::get_lib_info, DecodeICMPv6::event_call,
    static_cast<uint32_t>(std::size(DecodeICMPv6::kIcmpv6Protocols)),
    DecodeICMPv6::kIcmpv6Protocols};
