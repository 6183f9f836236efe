/*
 * Decodes the IP family: IPv4, IPv6 with its hop-by-hop, destination options, routing and fragment
 * headers, and Teredo indications in front of IPv6. Each protocol has an info function and a dump
 * function. The info function classifies the packet by storing layer descriptors and address
 * records and handing over to the next protocol. The dump function prints the header through a
 * CDumpWriter and hands over in the same way. init_lib must run first: it keeps the manager and
 * address filters in shared state, fills the protocol table once and registers it with the Teredo
 * table, and event_call later names their parents. Both passes parse into a copy of the packet's
 * reader and commit it only once a header is known to be whole, and nested hand-overs during
 * classification are counted per thread.
 */
#include "decode/libraries/ip.h"

#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/ip_protocol_names.h"
#include "decode/packet.h"

namespace DecodeIP {
namespace {

// ---------------------------------------------------------------------------
// Header layouts

constexpr size_t kIpv4Header = 20;  // without options
// Teredo compares the bytes left with this: exactly 40 is a bubble (an IPv6 header with no
// payload), more is data.
constexpr size_t kIpv6Header = 40;
// ExtensionHeader::Bytes adds 8 bytes per length unit to this.
constexpr size_t kExtensionHeader = 8;   // the fixed part of an IPv6 extension header
// An origin indication is exactly 8 bytes (indicator 2, port 2, IPv4 address 4), and an
// authentication indication is at least 13. Both Teredo walkers keep looping while this many bytes
// remain.
constexpr size_t kTeredoIndication = 8;  // the least a Teredo indication or header takes
// info_HOPOPT ends classification with success when an extension header names this as its next
// header.
constexpr uint8_t kNoNextHeader = 59;
constexpr uint16_t kMoreFragments = 0x2000;
// Masks the low 13 bits of the flags and offset word; for example 0x2005 gives offset 5, with the
// bit above the mask set.
constexpr uint16_t kFragmentOffsetMask = 0x1FFF;

// Version (4 bits), IHL (4), type of service, total length, identification,
// flags and fragment offset, time to live, protocol, checksum, source,
// destination; options up to 4 x IHL bytes follow.
struct Ipv4Header {
    // The high nibble is the version and the low nibble is the header length in 32-bit words.
    uint8_t versionIhl = 0;
    uint8_t typeOfService = 0;
    uint16_t totalLength = 0;
    uint16_t identification = 0;
    uint16_t fragmentation = 0;
    uint8_t timeToLive = 0;
    uint8_t protocol = 0;
    uint16_t checksum = 0;
    // The spans view the four address bytes in the reader's data rather than holding them.
    std::span<const uint8_t> source;
    std::span<const uint8_t> destination;

    // Reads the fixed 20 bytes in wire order, and options are not read. Because of && it stops at
    // the first field that is not captured and returns false, leaving the reader partly advanced.
    bool Read(BoundedReader& in) {
        return in.ReadU8(versionIhl) && in.ReadU8(typeOfService) && in.ReadU16(totalLength) &&
               in.ReadU16(identification) && in.ReadU16(fragmentation) && in.ReadU8(timeToLive) &&
               in.ReadU8(protocol) && in.ReadU16(checksum) && in.ReadBytes(4, source) &&
               in.ReadBytes(4, destination);
    }
    // IHL times four; for example 0x45 gives 20 and 0x4F gives 60. An IHL below 5 gives less than
    // 20, which every caller treats as a corrupted header.
    size_t HeaderLength() const { return 4u * (versionIhl & 0x0F); }
    uint16_t FragmentOffset() const { return fragmentation & kFragmentOffsetMask; }
};

// Version (4 bits), traffic class (8), flow label (20), payload length, next
// header, hop limit, source, destination.
struct Ipv6Header {
    // The whole first 32-bit word; VersionOf is applied to its first byte separately, not to this
    // field.
    uint32_t versionClassFlow = 0;
    uint16_t payloadLength = 0;
    uint8_t nextHeader = 0;
    uint8_t hopLimit = 0;
    std::span<const uint8_t> source;
    std::span<const uint8_t> destination;

    // Reads the full 40-byte fixed header, or returns false at the first field that is not
    // captured.
    bool Read(BoundedReader& in) {
        return in.ReadU32(versionClassFlow) && in.ReadU16(payloadLength) && in.ReadU8(nextHeader) &&
               in.ReadU8(hopLimit) && in.ReadBytes(16, source) && in.ReadBytes(16, destination);
    }
};

// Next header and length (in 8-byte units, not counting the first 8) of the
// hop-by-hop, destination options and routing headers.
struct ExtensionHeader {
    uint8_t nextHeader = 0;
    uint8_t length = 0;

    // Reads only the first two bytes; callers skip or print the rest using Bytes().
    bool Read(BoundedReader& in) { return in.ReadU8(nextHeader) && in.ReadU8(length); }
    // For example, length 0 gives 8 bytes and length 2 gives 24.
    size_t Bytes() const { return kExtensionHeader + 8u * length; }
};

// Top nibble of the first byte; for example 0x45 gives 4 and 0x60 gives 6.
uint8_t VersionOf(uint8_t firstByte) { return firstByte >> 4; }

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "IP";
// The name under which event_call sets the parent of the Teredo table.
constexpr const char kTeredoName[] = "teredo";

// The protocol table: IPv4 and IPv6 first, then one slot per IP protocol
// number; numbers without a name keep an empty slot.
enum : uint32_t { kIPv4Slot, kIPv6Slot, kFirstNumberSlot, kProtocolSlots = 2 + kIpProtocolCount };
// Slot 0 is IPv4, slot 1 is IPv6, and protocol number n sits in slot 2 + n. Slots left without a
// name are reported as absent by FindIpProtocol.
omDecodeDataElem g_protocols[kProtocolSlots];

// Indexes g_teredo; kTeredoCount is the element count passed to the manager when the array is
// registered.
enum TeredoDescriptor : uint32_t {
    kTeredoData,
    kTeredoBubble,
    kTeredoAuth,
    kTeredoOrig,
    kTeredoCount
};
// Registered by init_lib; info_teredo stores one of these as the transport layer for each
// indication or IPv6 kind it recognises.
omDecodeDataElem g_teredo[kTeredoCount] = {
    {"teredo - data", "teredo - data"},
    {"teredo - bubble", "teredo - bubble"},
    {"teredo - auth", "teredo - auth"},
    {"teredo - orig", "teredo - orig"},
};

// Never registered: their colours are fixed.
const omDecodeDataElem g_ipCorrupted("IP (corrupted)", "IP (corrupted)", kRed);
// Stored by info_IP for any version nibble other than 4 or 6.
const omDecodeDataElem g_ipVersionUnknown("IP v?", "IP v?", kRed);
// Stored through TeredoFailed whenever an indication cannot be recognised or is not fully
// captured.
const omDecodeDataElem g_teredoCorrupted("teredo (corrupted)", "teredo (corrupted)", kRed);

// "IPv4" and "IPv6" are grouped under "IP" once loading ends.
constexpr char kParentPairs[] = "IPv4\0IP\0IPv6\0IP\0";

// Called by init_lib only while the IPv4 slot has no name, so repeated initialisation does not
// refill the table.
void FillProtocolTable() {
    g_protocols[kIPv4Slot].InitNameAndDescription("IPv4", "IPv4 - Internet Protocol v4");
    g_protocols[kIPv6Slot].InitNameAndDescription("IPv6", "IPv6 - Internet Protocol v6");
    for (const IpProtocolName& row : kIpProtocolNames) {
        // Each row's number must be below kIpProtocolCount to stay inside g_protocols.
        g_protocols[kFirstNumberSlot + row.number].InitNameAndDescription(row.name,
                                                                          row.description);
    }
}

// ---------------------------------------------------------------------------
// What the library keeps of the manager (set by init_lib before capture
// starts, read by the info functions on every capture thread).

struct IpLibraryState {
    // Null until init_lib succeeds; while it is null, the address store functions skip lookups and
    // report a match.
    IF_DecodeModuleManager* manager = nullptr;
    // Either filter may be null, in which case StoreNetworkAddresses stores without narrowing the
    // mask.
    CAddrFilterMask* ip4Filter = nullptr;
    CAddrFilterMask* ip6Filter = nullptr;
};
IpLibraryState g_ip;

// ---------------------------------------------------------------------------
// Classification

// Tunnels (IP in IP, GRE, Teredo) and extension headers hand over to IP again
// and again; a crafted frame could nest thousands of headers deep. Beyond this
// many nested hand-overs within one classification, classification ends with
// what is stored so far.
constexpr int kMaxNesting = 16;
// Per thread, so concurrent captures count their own depth.
thread_local int t_nesting = 0;

// At depth 16 it returns 1 without calling next, so the layers stored so far stand as a successful
// classification.
int InfoNested(CPacket& packet, const omDecodeDataElem* next) {
    if (t_nesting >= kMaxNesting) return 1;
    ++t_nesting;
    const int result = next->info(&packet);
    // Restored after the call, so a later hand-over at the same depth starts from the same count.
    --t_nesting;
    return result;
}

// ANDs a filter verdict into the packet's mask; false when no wanted bit is left.
bool Narrow(CPacket& packet, uint32_t verdict) {
    // Bits once cleared stay cleared for the rest of this packet; for example, mask 1011 AND
    // verdict 0110 gives 0010, and if the wanted bits are 0001 the result is false.
    packet.filterMask &= verdict;
    return (packet.filterMask & packet.wantedBits) != 0;
}

// The outermost network addresses stay in the record: a pair is stored only
// while both slots are empty.
bool StoreNetworkAddresses(CPacket& packet, CAddrInfo* destination, CAddrInfo* source,
                           const CAddrFilterMask* filter) {
    // The filter runs at every nested IP header, so inner addresses can still reject a packet even
    // when only the outer pair is stored.
    if (filter && !Narrow(packet, filter->Match(*destination, *source))) return false;
    CPacketDecodeInfo& record = *packet.decodeInfo;
    // In IPv6 inside IPv4, for example, the IPv4 pair is stored first and the inner IPv6 pair only
    // goes through the filter.
    if (!record.l3Destination && !record.l3Source) {
        record.l3Destination = destination;
        record.l3Source = source;
    }
    return true;
}

bool StoreIpv4Addresses(CPacket& packet, const Ipv4Header& header) {
    // Without a manager there are no address records, so the packet passes unfiltered.
    if (!g_ip.manager) return true;
    uint32_t destination = 0;
    uint32_t source = 0;
    // Copies the four address bytes as they stand in the packet, with no byte-order conversion
    // here.
    std::memcpy(&destination, header.destination.data(), sizeof destination);
    std::memcpy(&source, header.source.data(), sizeof source);
    return StoreNetworkAddresses(packet, g_ip.manager->FindIp4AddrInfo(destination),
                                 g_ip.manager->FindIp4AddrInfo(source), g_ip.ip4Filter);
}

bool StoreIpv6Addresses(CPacket& packet, const Ipv6Header& header) {
    if (!g_ip.manager) return true;
    // first<16>() gives the fixed-size span the lookup takes; Read has already made both spans 16
    // bytes long.
    return StoreNetworkAddresses(
        packet, g_ip.manager->FindIp6AddrInfo(header.destination.first<16>()),
        g_ip.manager->FindIp6AddrInfo(header.source.first<16>()), g_ip.ip6Filter);
}

// The transport protocol of a protocol number or next header, stored; false
// when the number has no entry ("?" stored) or no wanted bit is left.
const omDecodeDataElem* StoreTransport(CPacket& packet, uint8_t number) {
    // Null for numbers at or beyond the table size and for slots without a name.
    const omDecodeDataElem* next = FindIpProtocol(number);
    if (!next) {
        // The unrecognised descriptor is written straight into the transport slot, and the null
        // return makes callers report 0.
        packet.decodeInfo->Layer(kLayerTransport) = UnrecognisedDescriptor();
        return nullptr;
    }
    // Null also when StoreLayer refuses, so callers cannot tell the two failures apart and both
    // end classification with 0.
    return StoreLayer(packet, kLayerTransport, next) ? next : nullptr;
}

// Cursor at the payload; hands over to the protocol the header named.
int NextHeaderInfo(CPacket& packet, uint8_t number) {
    // Expects the cursor already committed past the header that carried this number.
    const omDecodeDataElem* next = StoreTransport(packet, number);
    if (!next) return 0;
    // A protocol with no info function counts as classified once its descriptor is stored.
    return next->info ? InfoNested(packet, next) : 1;
}

int TeredoFailed(CPacket& packet) {
    // Marks the transport layer damaged; its return becomes info_teredo's result.
    return StoreDamagedLayer(packet, kLayerTransport, &g_teredoCorrupted);
}

// ---------------------------------------------------------------------------
// Dump tables

constexpr BitGroup kVerIhlGroups[] = {
    {.label = "Ver", .bitWidth = 4, .level = 10, .flags = kGroupDecimal},
    {.label = "Header Length",
     .bitWidth = 4,
     .level = 10,
     .flags = kGroupDecimal | kGroupContinueLine | kGroupByteCount},
};

// Widths 3+1+1+1+2 fill one byte; a field's value picks its name, so precedence 5 prints
// "CRITIC/ECP".
constexpr BitGroup kTypeOfServiceGroups[] = {
    {.label = "Precedence",
     .bitWidth = 3,
     .level = 10,
     .flags = kGroupDecimal,
     .names = PackedNames("Routine\0Priority\0Immediate\0Flash\0Flash Override\0CRITIC/ECP\0"
                          "Internetwork Control\0Network Control")},
    {.bitWidth = 1, .level = 10, .names = PackedNames("normal\0low"), .suffix = "delay"},
    {.bitWidth = 1, .level = 10, .names = PackedNames("normal\0high"), .suffix = "throughput"},
    {.bitWidth = 1, .level = 10, .names = PackedNames("normal\0high"), .suffix = "reliability"},
    {.bitWidth = 2, .level = 10},
};

// Widths 1+1+1+13 cover the 16-bit word: a reserved bit, don't-fragment, more-fragments and the
// offset.
constexpr BitGroup kIpv4FragmentationGroups[] = {
    {.bitWidth = 1, .level = 10},
    {.bitWidth = 1, .level = 5, .names = PackedNames("may\0don't"), .suffix = "fragment"},
    {.bitWidth = 1, .level = 5, .names = PackedNames("last fragment\0more fragments")},
    {.label = "Fragment Offset", .bitWidth = 13, .level = 5, .flags = kGroupDecimal},
};

// Widths 4+8+20 split the first 32-bit word of an IPv6 header.
constexpr BitGroup kIpv6FirstWordGroups[] = {
    {.label = "Version", .bitWidth = 4, .level = 10, .flags = kGroupDecimal},
    {.label = "Traffic Class", .bitWidth = 8, .level = 10, .flags = kGroupDecimal},
    {.label = "Flow Label", .bitWidth = 20, .level = 10, .flags = kGroupDecimal},
};

// Widths 13+2+1: the offset comes first, then two reserved bits and the more-fragments flag.
constexpr BitGroup kIpv6FragmentationGroups[] = {
    {.label = "Fragment Offset", .bitWidth = 13, .level = 5, .flags = kGroupDecimal},
    {.bitWidth = 2, .level = 10},
    {.bitWidth = 1, .level = 5, .names = PackedNames("last fragment\0more fragments")},
};

// Gives PrintMaskedField the names for the routing type byte in dump_IPv6_Route.
constexpr ValueNameRow kRoutingTypes[] = {
    {0, "Source Route"}, {1, "Nimrod"}, kDefaultNameFollows, {0, "Unknown"}, {},
};

// IPv4 options by the low five bits of their type.
enum class OptionValue { None, Bytes, NumberOrBytes, RouterAlert, Ipv6Address };

// One row per option kind: how its data is printed and, optionally, the one data length it must
// have.
struct OptionRow {
    const char* label;
    OptionValue value;
    int dataLength = -1;  // the only data length allowed; -1 any
};

// Indexed by type & 0x1F; for example type 148 (0x94) gives kind 20, "Router Alert", and 0x44
// gives kind 4, "Time Stamp". Kinds 25 to 31 fall to kUnknownOption.
constexpr OptionRow kIpv4Options[] = {
    {"End of Options", OptionValue::None},
    {"No Operation", OptionValue::None},
    {"Security", OptionValue::Bytes},
    {"Loose Source Route", OptionValue::Bytes},
    {"Time Stamp", OptionValue::NumberOrBytes},
    {"Extended Security", OptionValue::Bytes},
    {"Commercial Security", OptionValue::Bytes},
    {"Record Route", OptionValue::Bytes},
    {"Stream ID", OptionValue::Bytes},
    {"Strict Source Route", OptionValue::Bytes},
    {"Experimental Measurement", OptionValue::Bytes},
    {"MTU Probe", OptionValue::Bytes},
    {"MTU Reply", OptionValue::Bytes},
    {"Experimental Flow Control", OptionValue::Bytes},
    {"Expermental Access Control", OptionValue::Bytes},
    {"ENCODE", OptionValue::Bytes},
    {"IMI Traffic Descriptor", OptionValue::Bytes},
    {"Extended Internet Protocol", OptionValue::Bytes},
    {"Traceroute", OptionValue::Bytes},
    {"Address Extension", OptionValue::Bytes},
    {"Router Alert", OptionValue::RouterAlert},
    {"Selective Directed Broadcast", OptionValue::Bytes},
    {"NSAP Addresses", OptionValue::Bytes},
    {"Dynamic Packet State", OptionValue::Bytes},
    {"Upstream Multicast Pkt.", OptionValue::Bytes},
};
// Used by both families for kinds past their table; its number-or-bytes value prints 1 to 4 data
// bytes as a number.
constexpr OptionRow kUnknownOption{"Unknown option", OptionValue::NumberOrBytes};

// The full type byte, compared after lookup, so the Router Alert note only appears for this exact
// type and not for other types sharing kind 20.
constexpr uint8_t kIpv4RouterAlertType = 148;
constexpr uint8_t kIpv6RouterAlertType = 5;
constexpr uint8_t kIpv6Pad1 = 0;
// A kind, compared against type & 0x1F; PadN is printed at the highest level only and never
// explained.
constexpr uint8_t kIpv6PadN = 1;

// The Home Address option carries one IPv6 address: its data length is 16
// (RFC 6275, 6.3).
constexpr OptionRow kIpv6Options[] = {
    {"Pad1", OptionValue::None},
    {"PadN", OptionValue::Bytes},
    {"Jumbo Payload Length", OptionValue::NumberOrBytes},
    {"NSAP Address", OptionValue::Bytes},
    {"Tunnel Encapsulation Limit", OptionValue::NumberOrBytes},
    {"Router Alert", OptionValue::RouterAlert, 2},
    {"Binding Update", OptionValue::NumberOrBytes},
    {"Binding Acknowledgment", OptionValue::Bytes, 9},
    {"Binding Request", OptionValue::None, 0},
    {"Home Address", OptionValue::Ipv6Address, 16},
    {"Endpoint Identification", OptionValue::Bytes},
};

// Indexed by (type >> 5) & 3, the IPv4 option class bits.
constexpr const char* kIpv4OptionClasses[] = {"Control", "Reserved", "Debugging and Measurement",
                                              "Reserved"};
// Indexed by type >> 6, which is always 0 to 3; for example 0xC2 picks the last entry.
constexpr const char* kIpv6UnknownOptionActions[] = {
    "skip over and continue processing",
    "discard the packet",
    "discard the packet and always send ICMP code 2",
    "discard the packet and send ICMP code 2 if not multicast dest",
};

// Values 3 to 35 share one name, and anything above 35 is unknown.
std::string_view Ipv6RouterAlertName(uint32_t value) {
    if (value == 0) return "Datagram contains a Multicast Listener Discovery message";
    if (value == 1) return "Datagram contains RSVP message";
    if (value == 2) return "Datagram contains an Active Networks message";
    if (value <= 35) return "Aggregated Reservation Nesting Level";
    return "Unknown router alert";
}

// ---------------------------------------------------------------------------
// Dump helpers

// Closes the block of the header being printed and hands over.
int CloseBlockAndHandOver(CPacket& packet, CDumpWriter& w, const omDecodeDataElem* next) {
    // Ends the header's indented block on its own line before the next protocol starts printing;
    // the hand-over's result becomes the dump's result.
    w.LowerIndent();
    w.EndLine();
    return w.HandOver(&packet, next);
}

// A protocol number with the description of its table entry.
bool PrintProtocolField(CPacket& packet, CDumpWriter& w, const char* label, uint32_t& number) {
    // Prints the byte on one line without ending it, so the protocol's description can follow on
    // the same line.
    if (!w.PrintField8(&packet, label, kDumpLevelCommon | kDumpNoLineEnd, &number)) return false;
    w.AppendNoteAt(kDumpLevelCommon, omDecodeDataElem::DescriptionOf(FindIpProtocol(number)));
    w.EndLineAt(kDumpLevelCommon);
    return true;
}

bool PrintAddressPair(CPacket& packet, CDumpWriter& w, bool ipv6) {
    // Both addresses are printed at the lowest detail level, with the label inline.
    constexpr uint32_t kFormat = kDumpLevelMinimum | kDumpLabelInline | kDumpLabelTab;
    // Because of &&, Dest is not printed when Src cannot be.
    const bool printed = ipv6 ? w.PrintIp6Address(&packet, "Src", kFormat, SelectSrcColor) &&
                                    w.PrintIp6Address(&packet, "Dest", kFormat, SelectDestColor)
                              : w.PrintIp4Address(&packet, "Src", kFormat, SelectSrcColor) &&
                                    w.PrintIp4Address(&packet, "Dest", kFormat, SelectDestColor);
    // Runs even after a failure, so text printed afterwards is in black rather than an address
    // colour.
    w.ApplyToPanes(RtfColorBlack);
    return printed;
}

// Bytes as an indented dump of 16 a line; nothing for none.
void PrintDataBytes(CPacket& packet, CDumpWriter& w, uint32_t level, size_t length) {
    // DumpBytes is never asked for zero bytes.
    if (length == 0) return;
    w.DumpBytes(kDumpIndentBlock | level, &packet, length, 16, 2);
}

// What the option walkers need to know of their family.
struct OptionFamily {
    // Indexed by the low five bits of an option's type.
    std::span<const OptionRow> rows;
    bool ipv6;
    // Passed with kErrDecodeError when an options area cannot be printed exactly.
    const char* errorDetail;
};
constexpr OptionFamily kIpv4OptionFamily{kIpv4Options, false, "IPv4 options"};
constexpr OptionFamily kIpv6OptionFamily{kIpv6Options, true, "IPv6 options"};

// For example, IPv6 type 0xC2 gives kind 2, "Jumbo Payload Length", and any kind past the table
// gives kUnknownOption.
const OptionRow& OptionRowOf(const OptionFamily& family, uint8_t type) {
    const size_t kind = type & 0x1F;
    return kind < family.rows.size() ? family.rows[kind] : kUnknownOption;
}

// Also masked, so an IPv4 type 0x81 counts as single-byte just as 0x01 does.
bool IsSingleByteOption(const OptionFamily& family, uint8_t type) {
    const uint8_t kind = type & 0x1F;
    return family.ipv6 ? kind == kIpv6Pad1 : kind <= 1;
}

// The lines that explain an option's type at the highest level.
void PrintOptionTypeLines(CDumpWriter& w, const OptionFamily& family, uint8_t type) {
    // The explanation lines sit one level deeper than the option's own line.
    w.RaiseIndent();
    if (family.ipv6) {
        w.PrintText(kDumpLevelAll | kDumpNoLineEnd, "If option not recognized, ");
        w.PrintText(kDumpLevelAll | kDumpNoIndent, kIpv6UnknownOptionActions[type >> 6]);
        // Bit 0x20 is the third-highest bit of the type.
        w.PrintText(kDumpLevelAll, (type & 0x20) ? "Option Data may change en-route"
                                                 : "Option Data does not change en-route");
    } else {
        // The top bit decides "Copied"; bits 5 and 6 choose the class printed after it.
        w.PrintText(kDumpLevelAll | kDumpNoLineEnd, (type & 0x80) ? "Copied" : "Not copied");
        w.PrintText(kDumpLevelAll | kDumpNoIndent | kDumpNoLineEnd, " / Class: ");
        w.PrintText(kDumpLevelAll | kDumpNoIndent, kIpv4OptionClasses[(type >> 5) & 0x03]);
    }
    w.LowerIndent();
}

// The data of an option; false when it cannot be printed.
bool PrintOptionValue(CPacket& packet, CDumpWriter& w, const OptionRow& row, uint8_t type,
                      bool ipv6, size_t dataLength, uint32_t level) {
    // Cases that break fall through to the raw byte dump below the switch.
    switch (row.value) {
        case OptionValue::None:
            return true;
        case OptionValue::Ipv6Address:
            return w.PrintIp6Address(&packet, "Value", level | kDumpLabelInline);
        case OptionValue::RouterAlert: {
            // Only 1 to 4 data bytes fit a number; other lengths are dumped as bytes.
            if (dataLength < 1 || dataLength > 4) break;
            uint32_t value = 0;
            if (!w.PrintField(&packet, static_cast<unsigned>(dataLength), "Value",
                              level | kDumpNoLineEnd, &value)) {
                return false;
            }
            // Notes only for the exact Router Alert type of the family; other types with the same
            // kind print the bare number.
            if (!ipv6 && type == kIpv4RouterAlertType) {
                w.AppendNoteAt(level,
                               value == 0 ? "Router shall examine packet" : "Unknown router alert");
            } else if (ipv6 && type == kIpv6RouterAlertType) {
                w.AppendNoteAt(level, Ipv6RouterAlertName(value));
            }
            w.EndLineAt(level);
            return true;
        }
        case OptionValue::NumberOrBytes:
            // For example, a 4-byte Jumbo Payload prints as one value, while 6 bytes of data are
            // dumped as bytes.
            if (dataLength >= 1 && dataLength <= 4) {
                return w.PrintField(&packet, static_cast<unsigned>(dataLength), "Value", level);
            }
            break;
        case OptionValue::Bytes:
            break;
    }
    // A zero-length value prints nothing, not even the "Value" label.
    if (dataLength == 0) return true;
    w.PrintText(level, "Value");
    PrintDataBytes(packet, w, level, dataLength);
    return true;
}

// One option at the cursor, `left` bytes of options remaining. False when it
// cannot be printed.
bool PrintOption(CPacket& packet, CDumpWriter& w, const OptionFamily& family, size_t& left) {
    uint8_t type = 0;
    // Peeks without moving the cursor; the PrintField8 calls below consume the type and length
    // bytes.
    if (!packet.Reader().PeekU8(0, type)) return false;
    const OptionRow& row = OptionRowOf(family, type);
    const bool padN = family.ipv6 && (type & 0x1F) == kIpv6PadN;
    // Pad1 and PadN appear only at the highest detail level.
    const uint32_t level =
        padN || (family.ipv6 && (type & 0x1F) == kIpv6Pad1) ? kDumpLevelAll : kDumpLevelCommon;
    // PadN is never explained, even at full detail.
    const bool explain = w.Shows(kDumpLevelAll) && !padN;

    if (IsSingleByteOption(family, type)) {
        if (!w.PrintField8(&packet, row.label, level | kDumpLabelAfter)) return false;
        if (explain) PrintOptionTypeLines(w, family, type);
        // Single-byte options carry no length byte, so exactly one byte is consumed.
        --left;
        return true;
    }
    // An IPv4 option's length counts its type and length bytes, an IPv6
    // option's only its data.
    uint8_t length = 0;
    // An IPv4 length below 2 would not cover its own type and length bytes, and this check also
    // keeps the subtraction below from wrapping.
    if (!packet.Reader().PeekU8(1, length) || (!family.ipv6 && length < 2)) return false;
    // For example, IPv4 Record Route with length 7 has 5 data bytes, and IPv6 PadN with length 3
    // takes 5 bytes with 3 data bytes.
    const size_t optionLength = family.ipv6 ? length + 2u : length;
    const size_t dataLength = optionLength - 2;
    // An option running past the header's declared options area is rejected before anything of it
    // is printed.
    if (optionLength > left) return false;
    // For example, an IPv6 Router Alert with 3 data bytes instead of 2 is rejected.
    if (row.dataLength >= 0 && dataLength != static_cast<size_t>(row.dataLength)) return false;

    if (!w.PrintField8(&packet, row.label, level | kDumpLabelAfter | kDumpNoLineEnd)) return false;
    if (explain) {
        w.EndLine();
        PrintOptionTypeLines(w, family, type);
        w.RaiseIndent();
        // At full detail the length stands on its own labelled line beneath the explanation.
        if (!w.PrintField8(&packet, "Length", kDumpLevelAll)) return false;
    } else {
        // The length byte stands on the type's line of the hex pane.
        if (!w.PrintField8(&packet, nullptr,
                           level | kDumpNoOffset | kDumpNoIndent | kDumpNoValue | kDumpNoLineEnd)) {
            return false;
        }
        w.EndLineAt(level);
        w.RaiseIndent();
    }
    // Prints at the option's level, so padding values stay hidden at lower levels.
    const bool printed = PrintOptionValue(packet, w, row, type, family.ipv6, dataLength, level);
    w.LowerIndent();
    // The whole declared length is subtracted whatever the value printer consumed; PrintOptions
    // compares the cursor afterwards.
    left -= optionLength;
    return printed;
}

// The options of a header, `length` bytes at the cursor.
bool PrintOptions(CPacket& packet, CDumpWriter& w, const OptionFamily& family, size_t length) {
    // Where the options area ends in the packet, recorded before any option is printed.
    const uint8_t* end = packet.Reader().Sub(length).End();
    size_t left = length;
    // Each successful option lowers left by at least one byte, so the loop ends.
    while (left > 0) {
        if (!PrintOption(packet, w, family, left)) return false;
    }
    // True only if the printers consumed exactly the declared bytes; a printer that reads fewer
    // leaves the cursor short, and the header is reported as a decode error.
    return packet.Cursor() == end;
}

// "Next Header" and "Header Length" of an extension header; false when they
// are not captured.
bool PrintExtensionHeaderStart(CPacket& packet, CDumpWriter& w, uint32_t& nextHeader,
                               uint32_t& length) {
    // Reports both byte values through the out parameters as well as printing them.
    if (!PrintProtocolField(packet, w, "Next Header", nextHeader) ||
        !w.PrintField8(&packet, "Header Length", kDumpLevelAll | kDumpNoLineEnd, &length)) {
        return false;
    }
    if (w.Shows(kDumpLevelAll)) {
        // For example, length 1 prints "=> 16 bytes".
        w.AppendNote("=> " + std::to_string(8 * length + 8) + " bytes");
        w.EndLine();
    }
    return true;
}

// Hop-by-hop and destination options headers.
int DumpOptionsHeader(CPacket& packet, CDumpWriter& w, std::string_view title) {
    // The header is parsed from a copy, so the printers below read the same bytes again from the
    // packet's own cursor.
    BoundedReader in = packet.Reader();
    ExtensionHeader header;
    // The fixed 8 bytes must be captured before the title is printed.
    if (!header.Read(in) || !packet.Reader().Has(kExtensionHeader)) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    w.PrintTitle(title, RtfColorBlack);
    w.RaiseIndent();
    uint32_t nextHeader = 0;
    uint32_t length = 0;
    if (!PrintExtensionHeaderStart(packet, w, nextHeader, length)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // Bytes left after the next header and length bytes; for example length 0 leaves 6.
    const size_t optionBytes = header.Bytes() - 2;
    // The whole options area must be captured before any option is printed.
    if (!packet.Reader().Has(optionBytes)) return w.PrintBlockError(kErrUnexpectedEnd);
    w.PrintTitle("Options:");
    w.RaiseIndent();
    const bool printed = PrintOptions(packet, w, kIpv6OptionFamily, optionBytes);
    w.LowerIndent();
    if (!printed) return w.PrintBlockError(kErrDecodeError, kIpv6OptionFamily.errorDetail);
    // Hands over to the protocol named by the next header byte.
    return CloseBlockAndHandOver(packet, w, FindIpProtocol(nextHeader));
}

// An IPv6 header at the cursor, as dump_IPv6 prints it; the next header.
int DumpIpv6Header(CPacket& packet, CDumpWriter& w) {
    // The whole fixed header must be captured before the title is printed; dump_IPv6 and
    // dump_teredo share this printer.
    if (!packet.Reader().Has(kIpv6Header)) return w.PrintError(kErrUnexpectedEnd);
    w.PrintTitle("IPv6 - Internet Protocol v6", RtfColorBlack);
    w.RaiseIndent();
    uint32_t nextHeader = 0;
    // The first four bytes are split by kIpv6FirstWordGroups.
    if (!w.PrintBitFields(&packet, 4, "Ver|DS|Flow", kDumpLevelAll, kIpv6FirstWordGroups) ||
        !w.PrintField16(&packet, "Payload Length", kDumpLevelCommon) ||
        !PrintProtocolField(packet, w, "Next Header", nextHeader) ||
        !w.PrintField8(&packet, "Hop Limit", kDumpLevelCommon) ||
        !PrintAddressPair(packet, w, true)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    return CloseBlockAndHandOver(packet, w, FindIpProtocol(nextHeader));
}

// Teredo indications before the IPv6 header.
int DumpTeredoAuthentication(CPacket& packet, CDumpWriter& w) {
    w.PrintTitle("Teredo - Authentication", RtfColorBlack);
    w.RaiseIndent();
    uint32_t idLength = 0;
    uint32_t authLength = 0;
    // Indicator, client id length and authentication length are the first 4 bytes; both lengths
    // are kept to size the two blocks below.
    if (!w.PrintField16(&packet, "Auth Indicator ID", kDumpLevelAll) ||
        !w.PrintField8(&packet, "Client ID Length", kDumpLevelAll, &idLength) ||
        !w.PrintField8(&packet, "Auth Data Length", kDumpLevelAll, &authLength)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // The client identification comes first on the wire, then the authentication value.
    const std::pair<const char*, uint32_t> blocks[] = {{"Client Identification:", idLength},
                                                       {"Authentication Value:", authLength}};
    for (const auto& [title, length] : blocks) {
        // An empty block prints neither a title nor bytes.
        if (length == 0) continue;
        // Checked before printing, so DumpBytes only sees bytes that were captured.
        if (!packet.Reader().Has(length)) return w.PrintBlockError(kErrUnexpectedEnd);
        w.PrintText(kDumpLevelMinimum, title);
        PrintDataBytes(packet, w, kDumpLevelMinimum, length);
    }
    // 9 bytes: an 8-byte nonce and a 1-byte confirmation.
    if (!packet.Reader().Has(9) || !w.PrintField64(&packet, "Nonce", kDumpLevelCommon) ||
        !w.PrintField8(&packet, "Confirmation", kDumpLevelCommon)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.LowerIndent();
    // The caller goes on to the next indication or to the IPv6 header.
    return kDumpResultComplete;
}

// 8 bytes: indicator, obscured port and obscured IPv4 address.
int DumpTeredoOrigin(CPacket& packet, CDumpWriter& w) {
    w.PrintTitle("Teredo - Origin", RtfColorBlack);
    w.RaiseIndent();
    if (!w.PrintField16(&packet, "Origin Indicator ID", kDumpLevelAll) ||
        !w.PrintField16(&packet, "Obscured Origin Port", kDumpLevelCommon) ||
        !w.PrintIp4Address(&packet, "Obscured Origin Addr", kDumpLevelCommon | kDumpLabelInline)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.LowerIndent();
    return kDumpResultComplete;
}

}  // namespace

// For example, number 6 looks at slot 8 and returns it only if FillProtocolTable gave it a name.
const omDecodeDataElem* FindIpProtocol(uint32_t number) {
    if (number >= kIpProtocolCount) return nullptr;
    const omDecodeDataElem* entry = &g_protocols[kFirstNumberSlot + number];
    return entry->name ? entry : nullptr;
}

// ---------------------------------------------------------------------------
// Info functions

int info_IP(CPacket* packet) {
    // Decides only the version; the header itself is parsed by info_IPv4 or info_IPv6 through the
    // descriptor's own info function.
    CPacket& p = *packet;
    uint8_t first = 0;
    // 20 bytes are required even for IPv6, since anything shorter cannot hold either header.
    if (!p.Reader().Has(kIpv4Header) || !p.Reader().PeekU8(0, first)) {
        return StoreDamagedLayer(p, kLayerNetwork, &g_ipCorrupted);
    }
    const omDecodeDataElem* version = nullptr;
    switch (VersionOf(first)) {
        case 4:
            version = &g_protocols[kIPv4Slot];
            break;
        case 6:
            version = &g_protocols[kIPv6Slot];
            break;
        default:
            // An unknown version is stored with its red descriptor and still reports 1, so
            // classification stops there without failing.
            p.decodeInfo->Layer(kLayerNetwork) = &g_ipVersionUnknown;
            return 1;
    }
    if (!StoreLayer(p, kLayerNetwork, version)) return 0;
    // The nested verdict is not passed back: once the version layer is stored, info_IP returns 1.
    if (version->info) InfoNested(p, version);
    return 1;
}

int info_IPv4(CPacket* packet) {
    CPacket& p = *packet;
    // The copy is advanced over the header and its options; the packet's cursor moves only after
    // both are known to be captured.
    BoundedReader in = p.Reader();
    Ipv4Header header;
    // Rejects an IHL below 5 and options that are not fully captured.
    if (!header.Read(in) || header.HeaderLength() < kIpv4Header ||
        !in.Skip(header.HeaderLength() - kIpv4Header)) {
        return StoreDamagedLayer(p, kLayerNetwork, &g_ipCorrupted);
    }
    p.Commit(in);
    // The address filter can reject the packet here, before any transport layer is stored.
    if (!StoreIpv4Addresses(p, header)) return 0;

    const omDecodeDataElem* next = StoreTransport(p, header.protocol);
    if (!next) return 0;
    if (!next->info) return 1;
    // A later fragment carries no header of the next protocol.
    if (header.FragmentOffset() != 0) return 1;
    // A total length below the header's own (as offloading adapters capture
    // it) says nothing about where the datagram ends.
    if (header.totalLength >= header.HeaderLength()) {
        // For example, total length 1500 with a 20-byte header sets a logical length of 1480,
        // counted from the payload where the cursor now stands.
        p.SetLogicalLength(header.totalLength - header.HeaderLength());
    }
    return InfoNested(p, next);
}

int info_IPv6(CPacket* packet) {
    CPacket& p = *packet;
    BoundedReader in = p.Reader();
    Ipv6Header header;
    // Only the 40-byte fixed header is parsed; extension headers are reached through the next
    // header's own info function.
    if (!header.Read(in)) return StoreDamagedLayer(p, kLayerNetwork, &g_ipCorrupted);
    p.Commit(in);
    if (!StoreIpv6Addresses(p, header)) return 0;
    return NextHeaderInfo(p, header.nextHeader);
}

// Serves both hop-by-hop and destination options headers, whose layouts are the same.
int info_HOPOPT(CPacket* packet) {
    CPacket& p = *packet;
    BoundedReader in = p.Reader();
    ExtensionHeader header;
    // Reads the first two bytes into a copy, and checks that the fixed 8 bytes are captured
    // without moving the cursor.
    if (!header.Read(in) || !p.Reader().Has(kExtensionHeader)) {
        return StoreDamagedLayer(p, kLayerNetwork, &g_ipCorrupted);
    }
    // "No next header" ends classification as success without storing a transport layer.
    if (header.nextHeader == kNoNextHeader) return 1;
    const omDecodeDataElem* next = FindIpProtocol(header.nextHeader);
    // The whole header only needs to be captured when a further info function would read past it.
    if (next && next->info && !p.Reader().Has(header.Bytes())) {
        // The header claims more bytes than were captured.
        return StoreDamagedLayer(p, kLayerNetwork, &g_ipCorrupted);
    }
    if (!StoreTransport(p, header.nextHeader)) return 0;
    // next is non-null here, because StoreTransport succeeded with the same number.
    if (!next->info) return 1;
    in = p.Reader();
    // The reader is taken afresh from the packet, since `in` has already moved two bytes; for
    // example length 1 skips 16 bytes.
    if (!in.Skip(header.Bytes())) return StoreDamagedLayer(p, kLayerNetwork, &g_ipCorrupted);
    p.Commit(in);
    return InfoNested(p, next);
}

int info_teredo(CPacket* packet) {
    CPacket& p = *packet;
    p.decodeInfo->ClearLayersFrom(kLayerHigher);
    // Each pass consumes one indication; an IPv6 version nibble or a failure leaves the loop by
    // return.
    while (p.Reader().Has(kTeredoIndication)) {
        BoundedReader in = p.Reader();
        uint8_t first = 0;
        uint16_t indicator = 0;
        // The indicator and the version nibble are read from the same first bytes; indicators
        // 0x0000 and 0x0001 have version nibble 0, so they never look like IPv6.
        if (!in.PeekU8(0, first) || !in.PeekU16(0, indicator)) return TeredoFailed(p);
        if (VersionOf(first) == 6) {
            // A version 6 nibble with fewer than 40 bytes cannot hold an IPv6 header.
            if (in.Left() < kIpv6Header) return TeredoFailed(p);
            const omDecodeDataElem* kind =
                &g_teredo[in.Left() == kIpv6Header ? kTeredoBubble : kTeredoData];
            if (!StoreLayer(p, kLayerTransport, kind)) return 0;
            // Goes straight into info_IPv6 rather than through InfoNested, so this step adds
            // nothing to the nesting count.
            return info_IPv6(&p);
        }
        const omDecodeDataElem* kind = nullptr;
        if (indicator == 0x0001) {
            // Indicator, client id length, authentication length, the two
            // values, nonce (8), confirmation (1).
            uint8_t idLength = 0;
            uint8_t authLength = 0;
            if (!in.PeekU8(2, idLength) || !in.PeekU8(3, authLength) ||
                !in.Skip(13u + idLength + authLength)) {
                return TeredoFailed(p);
            }
            kind = &g_teredo[kTeredoAuth];
        } else if (indicator == 0x0000) {
            // Indicator, obscured port, obscured address.
            if (!in.Skip(kTeredoIndication)) return TeredoFailed(p);
            kind = &g_teredo[kTeredoOrig];
        } else {
            return TeredoFailed(p);
        }
        // The indication is committed before its kind is stored, so the next pass reads from the
        // byte that follows it.
        p.Commit(in);
        if (!StoreLayer(p, kLayerTransport, kind)) return 0;
        // Fewer than 8 bytes after an indication ends classification with success, with no IPv6
        // layer.
        if (!p.Reader().Has(kTeredoIndication)) return 1;
    }
    // Reached only when the packet starts with fewer than 8 bytes, since later passes return from
    // inside the loop.
    return TeredoFailed(p);
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_IP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint8_t first = 0;
    // Only the first byte is needed here, unlike info_IP, which requires 20.
    if (!p.Reader().PeekU8(0, first)) return w.PrintError(kErrUnexpectedEnd);
    switch (VersionOf(first)) {
        case 4:
            return w.HandOver(&p, &g_protocols[kIPv4Slot]);
        case 6:
            return w.HandOver(&p, &g_protocols[kIPv6Slot]);
        default:
            // For example, a first byte of 0x55 reports "IPv5".
            return w.PrintError(kErrUnknownVersion, "IPv" + std::to_string(VersionOf(first)));
    }
}

int dump_IPv4(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Parsed ahead of printing, because the header length and fragment offset decide what is
    // printed and handed over.
    BoundedReader in = p.Reader();
    Ipv4Header header;
    // All 20 fixed bytes must be captured before the title is printed.
    if (!header.Read(in)) return w.PrintError(kErrUnexpectedEnd);

    // The position of the header's first byte, needed below to measure the total length from
    // there.
    const BoundedReader headerStart = p.Reader();
    w.PrintTitle("IPv4 - Internet Protocol v4", RtfColorBlack);
    w.RaiseIndent();
    // Consumes the version and IHL byte, so the header length can be checked after it is printed.
    if (!w.PrintBitFields(&p, 1, "Ver/IHL", kDumpLevelAll, kVerIhlGroups)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    const size_t headerLength = header.HeaderLength();
    // An IHL below 5 is reported as a corrupted header.
    if (headerLength < kIpv4Header) return w.PrintBlockError(kErrHeaderCorrupted);
    // The datagram ends total length bytes after the header's first byte; a
    // total length below the header's own (offloading adapters) leaves it open.
    if (header.totalLength >= headerLength) {
        // The cursor goes back to the first byte so the logical length counts from there, then
        // returns to just after the version byte, where printing continues; for example a total
        // length of 60 ends the datagram 60 bytes after the header's start.
        const BoundedReader afterVersion = p.Reader();
        p.Commit(headerStart);
        p.SetLogicalLength(header.totalLength);
        p.Commit(afterVersion);
    }

    uint32_t protocol = 0;
    if (!w.PrintBitFields(&p, 1, "Type of Service", kDumpHex | kDumpLevelAll,
                          kTypeOfServiceGroups) ||
        !w.PrintField16(&p, "Total Length", kDumpLevelCommon) ||
        !w.PrintField16(&p, "Identification", kDumpLevelCommon) ||
        !w.PrintBitFields(&p, 2, "Fragmentation", kDumpLevelAll, kIpv4FragmentationGroups) ||
        !w.PrintField8(&p, "Time to Live", kDumpLevelCommon) ||
        !PrintProtocolField(p, w, "Protocol", protocol) ||
        !w.PrintField16(&p, "Checksum", kDumpLevelAll) || !PrintAddressPair(p, w, false)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }

    // Options exist when IHL is above 5; for example IHL 6 gives 4 option bytes.
    if (headerLength > kIpv4Header) {
        const size_t optionBytes = headerLength - kIpv4Header;
        w.PrintTitle("Options:");
        // The title is printed before the check, so an uncaptured options area still shows its
        // heading.
        if (!p.Reader().Has(optionBytes)) return w.PrintBlockError(kErrUnexpectedEnd);
        w.RaiseIndent();
        const bool printed = PrintOptions(p, w, kIpv4OptionFamily, optionBytes);
        w.LowerIndent();
        if (!printed) return w.PrintBlockError(kErrDecodeError, kIpv4OptionFamily.errorDetail);
    }
    if (header.FragmentOffset() != 0) {
        // A later fragment: what follows is the middle of the next protocol.
        w.LowerIndent();
        w.EndLine();
        // A later fragment is reported as user data, and nothing after the header is handed over.
        return kDumpResultUserData;
    }
    // Hands over to the protocol named by the protocol byte.
    return CloseBlockAndHandOver(p, w, FindIpProtocol(protocol));
}

int dump_IPv6(CPacket* packet, CDumpWriter* writer) { return DumpIpv6Header(*packet, *writer); }

int dump_IPv6_Frag(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // 8 bytes: next header, reserved byte, offset and flags word, and 32-bit identification.
    if (!p.Reader().Has(kExtensionHeader)) return w.PrintError(kErrUnexpectedEnd);
    w.PrintTitle("IPv6 Fragment", RtfColorBlack);
    w.RaiseIndent();
    uint32_t nextHeader = 0;
    if (!PrintProtocolField(p, w, "Next Header", nextHeader) ||
        !w.PrintField8(&p, "Reserved", kDumpLevelAll) ||
        !w.PrintBitFields(&p, 2, "Fragmentation", kDumpLevelAll, kIpv6FragmentationGroups) ||
        !w.PrintField32(&p, "Identification", kDumpLevelMinimum)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.LowerIndent();
    w.EndLine();
    // The fragment's payload is reported as user data, never handed over to the next header's
    // protocol.
    return kDumpResultUserData;
}

// Prints nothing; there is no decoder for what follows.
int dump_IPv6_NoNxt(CPacket* /*packet*/, CDumpWriter* /*writer*/) { return kDumpResultNoDecoder; }

int dump_IPv6_Route(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    ExtensionHeader header;
    // The whole routing header, 8 + 8 × length bytes, must be captured before the title is
    // printed.
    if (!header.Read(in) || !p.Reader().Has(header.Bytes())) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    w.PrintTitle("IPv6 Routing", RtfColorBlack);
    w.RaiseIndent();
    uint32_t nextHeader = 0;
    uint32_t length = 0;
    uint32_t routingType = 0;
    if (!PrintExtensionHeaderStart(p, w, nextHeader, length) ||
        !w.PrintMaskedField(&p,
                            {.width = 1,
                             .format = kDumpLevelMinimum,
                             .mask = 0xFF,
                             .label = "Routing Type",
                             .names = kRoutingTypes},
                            &routingType) ||
        !w.PrintField8(&p, "Segments Left", kDumpLevelCommon)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // Bytes left after next header, length, routing type and segments left; for example length 4
    // gives 40 − 4 = 36.
    size_t rest = header.Bytes() - 4;
    if (routingType == 0) {
        if (!w.PrintField32(&p, "Reserved", kDumpLevelAll)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        rest -= 4;
        // Continuing the example, 36 − 4 = 32 holds two 16-byte addresses, while length 1 leaves 8
        // bytes and reports a length mismatch.
        if (rest % 16 != 0) {
            return w.PrintBlockError(kErrLengthMismatch, "IPv6 Routing Address List");
        }
        w.PrintTitle("Addresses:");
        w.RaiseIndent();
        for (; rest > 0; rest -= 16) {
            if (!w.PrintIp6Address(&p, nullptr, kDumpLevelMinimum)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
        }
        w.LowerIndent();
    } else if (rest > 0) {
        w.PrintTitle("Routing information:");
        w.DumpBytes(kDumpLevelMinimum, &p, rest, 16, 2);
    }
    return CloseBlockAndHandOver(p, w, FindIpProtocol(nextHeader));
}

// Same layout as destination options; only the title differs.
int dump_HOPOPT(CPacket* packet, CDumpWriter* writer) {
    return DumpOptionsHeader(*packet, *writer, "HOPOPT - Hop-by-Hop Options");
}

// Same layout as hop-by-hop options; only the title differs.
int dump_IPv6_Opts(CPacket* packet, CDumpWriter* writer) {
    return DumpOptionsHeader(*packet, *writer, "IPv6 Destination Options");
}

int dump_teredo(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // At least one 8-byte indication or header must be present before anything is printed.
    if (!p.Reader().Has(kTeredoIndication)) return w.PrintError(kErrUnexpectedEnd);
    // Prints indications until the first byte carries version 6, then prints the IPv6 header.
    for (;;) {
        uint8_t first = 0;
        uint16_t indicator = 0;
        if (!p.Reader().PeekU8(0, first) || !p.Reader().PeekU16(0, indicator)) {
            return w.PrintError(kErrUnexpectedEnd);
        }
        // The indicator and the version nibble come from the same bytes; indicators 0 and 1 have
        // nibble 0.
        if (VersionOf(first) == 6) break;
        int result = 0;
        if (indicator == 0x0001) {
            result = DumpTeredoAuthentication(p, w);
        } else if (indicator == 0x0000) {
            result = DumpTeredoOrigin(p, w);
        } else {
            w.PrintTitle("Teredo - Unknown Indicator", RtfColorBlack);
            return w.PrintError(kErrDecodeError);
        }
        // A header that failed to print ends the dump with its error result.
        if (result == kDumpResultError) return result;
        // Fewer than 8 bytes after an indication means there is no IPv6 header to hand over to.
        if (!p.Reader().Has(kTeredoIndication)) return kDumpResultNoDecoder;
        w.EndLine();
    }
    const size_t left = p.BytesLeft();
    if (left < kIpv6Header) {
        w.PrintTitle("Teredo - IPv6 header expected", RtfColorBlack);
        return w.PrintError(kErrUnexpectedEnd);
    }
    // As in info_teredo, exactly 40 bytes means a bubble.
    w.PrintTitle(left == kIpv6Header ? "Teredo - Bubble" : "Teredo - Data", RtfColorBlack);
    return DumpIpv6Header(p, w);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kIpLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    // A null manager returns 0 and leaves the shared state as it was.
    if (!manager) return 0;
    g_ip.manager = manager;
    // The table is filled once, however often init_lib runs.
    if (!g_protocols[kIPv4Slot].name) FillProtocolTable();
    // Both arrays are registered under the library name; the Teredo array is given its parent
    // later by event_call.
    manager->RegisterProtocolArray(
        {kLibraryName, kProtocolSlots, sizeof(omDecodeDataElem), g_protocols});
    manager->RegisterProtocolArray(
        {kLibraryName, kTeredoCount, sizeof(omDecodeDataElem), g_teredo});
    // Fetched once here; either filter may be null, in which case address storing does not narrow
    // the mask.
    g_ip.ip4Filter = manager->GetIp4AddrFilter();
    g_ip.ip6Filter = manager->GetIp6AddrFilter();
    return 1;
}

// Acts only on the libraries-ready event, and only after init_lib has kept a manager.
int event_call(int event, const char** parentPairs) {
    if (event != kDecodeEventLibrariesReady || !g_ip.manager) return 0;
    // The output is optional; the pairs list child then parent names, each ending in a null
    // character.
    if (parentPairs) *parentPairs = kParentPairs;
    g_ip.manager->SetParentOfArray({kTeredoName, kTeredoCount, sizeof(omDecodeDataElem), g_teredo});
    return 1;
}

namespace {

// Each row gives a protocol's name with its info and dump functions. Rows without an info function
// end classification once their descriptor is stored, since NextHeaderInfo returns 1 for them.
constexpr omDecodeProtocolEntry kIpProtocols[] = {
    {"IP", info_IP, dump_IP},
    {"IPv4", info_IPv4, dump_IPv4},
    {"IPv6", info_IPv6, dump_IPv6},
    {"IPv6-Frag", nullptr, dump_IPv6_Frag},
    {"IPv6-NoNxt", nullptr, dump_IPv6_NoNxt},
    {"IPv6-Route", nullptr, dump_IPv6_Route},
    {"HOPOPT", info_HOPOPT, dump_HOPOPT},
    {"IPv6-Opts", info_HOPOPT, dump_IPv6_Opts},
    {"teredo", info_teredo, dump_teredo},
};

}  // namespace
}  // namespace DecodeIP

// The library's identity record, returned by get_lib_info.
const omDecodeLibInfo kIpLibInfo{"#DecodeIP", "IP", "2007-02-01"};
// The count is taken from kIpProtocols with std::size, so adding a row updates it.
const omDecodeLibFuncs kIpLibFuncs{DecodeIP::init_lib, DecodeIP::get_lib_info, DecodeIP::event_call,
                                   static_cast<uint32_t>(std::size(DecodeIP::kIpProtocols)),
                                   DecodeIP::kIpProtocols};
