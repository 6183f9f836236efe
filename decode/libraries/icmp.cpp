/*
 * Classifies ICMP messages by their type byte and prints them: type, code and checksum first, then
 * the fields that depend on the type, and for error messages the IP datagram they carry. The
 * header, classification and embedded-datagram helpers at the end of the file take an
 * IcmpHeaderLayout (a title plus two lookup functions), so the same steps work for any table of
 * types and codes; kIcmpHeader binds them to this library's tables. init_lib registers g_types and
 * g_ipv4 with the manager and keeps it in g_manager. event_call needs that pointer, so it only
 * succeeds after init_lib.
 */
#include "decode/libraries/icmp.h"

#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/ip.h"
#include "decode/packet.h"
#include "decode/value_name_table.h"

namespace DecodeICMP {
namespace {

// After type, code and checksum: the rest of the header depends on the type.
constexpr size_t kRestOfHeader = 4;

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "ICMP";
// Sizes g_types, bounds TypeDescriptor and is the count passed when the array is registered, so
// all three stay in step.
constexpr uint32_t kTypeCount = 41;  // types 0 to 40

// Indexed by type number. Types 1, 2, 7 and 19 to 29 are left empty, so they have no name and
// count as unknown.
omDecodeDataElem g_types[kTypeCount] = {
    {"ICMP - Echo Reply", "ICMP - Echo Reply"},
    {},
    {},
    {"ICMP - Dest Unreachable", "ICMP - Dest Unreachable"},
    {"ICMP - Source Quench", "ICMP - Source Quench"},
    {"ICMP - Redirect", "ICMP - Redirect"},
    {"ICMP - Alt Host Address", "ICMP - Alt Host Address"},
    {},
    {"ICMP - Echo", "ICMP - Echo"},
    {"ICMP - Router Advert", "ICMP - Router Advert"},
    {"ICMP - Router Solicitation", "ICMP - Router Solicitation"},
    {"ICMP - Time Exceeded", "ICMP - Time Exceeded"},
    {"ICMP - Parameter Problem", "ICMP - Parameter Problem"},
    {"ICMP - Timestamp", "ICMP - Timestamp"},
    {"ICMP - Timestamp Reply", "ICMP - Timestamp Reply"},
    {"ICMP - Info Request", "ICMP - Info Request"},
    {"ICMP - Info Reply", "ICMP - Info Reply"},
    {"ICMP - Address Mask Request", "ICMP - Address Mask Request"},
    {"ICMP - Address Mask Reply", "ICMP - Address Mask Reply"},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},  // 19 to 29
    {"ICMP - Traceroute", "ICMP - Traceroute"},
    {"ICMP - Datagram Conv Error", "ICMP - Datagram Conv Error"},
    {"ICMP - Mobile Host Redirect", "ICMP - Mobile Host Redirect"},
    {"ICMP - IPv6 Where-Are-You", "ICMP - IPv6 Where-Are-You"},
    {"ICMP - IPv6 I-Am-Here", "ICMP - IPv6 I-Am-Here"},
    {"ICMP - Mobile Regist Request", "ICMP - Mobile Regist Request"},
    {"ICMP - Mobile Regist Reply", "ICMP - Mobile Regist Reply"},
    {"ICMP - Domain Name Request", "ICMP - Domain Name Request"},
    {"ICMP - Domain Name Reply", "ICMP - Domain Name Reply"},
    {"ICMP - SKIP", "ICMP - SKIP"},
    {"ICMP - Security Failures", "ICMP - Security Failures"},
};

// Bound by name to the IP library's IPv4 functions: prints carried datagrams.
omDecodeDataElem g_ipv4{"IPv4", "IPv4"};

// The bound check comes first so a large type never indexes past the array. For example, type 8
// gives the Echo entry, type 7 gives null (empty entry) and type 200 gives null (out of range).
const omDecodeDataElem* TypeDescriptor(uint32_t type) {
    return type < kTypeCount && g_types[type].name ? &g_types[type] : nullptr;
}

// ---------------------------------------------------------------------------
// Code names

enum : uint8_t {
    // These type numbers equal the g_types indices; DumpMessageBody switches on them and
    // kCodeTables refers to them.
    kEchoReply = 0,
    kDestUnreachable = 3,
    kSourceQuench = 4,
    kRedirect = 5,
    kAltHostAddress = 6,
    kEcho = 8,
    kRouterAdvert = 9,
    kRouterSolicitation = 10,
    kTimeExceeded = 11,
    kParameterProblem = 12,
    kTimestamp = 13,
    kTimestampReply = 14,
    kInfoRequest = 15,
    kInfoReply = 16,
    kMaskRequest = 17,
    kMaskReply = 18,
    kTraceroute = 30,
    kConversionError = 31,
    kSecurityFailures = 40,
};

// Every code table has the same shape: the known codes, then kDefaultNameFollows with an "Unknown
// Code" row, then an empty row.
constexpr ValueNameRow kUnreachableCodes[] = {
    {0, "Net Unreachable"},
    {1, "Host Unreachable"},
    {2, "Protocol Unreachable"},
    {3, "Port Unreachable"},
    {4, "Fragmentation Needed and Don't Fragment was Set"},
    {5, "Source Route Failed"},
    {6, "Destination Network Unknown"},
    {7, "Destination Host Unknown"},
    {8, "Source Host Isolated"},
    {9, "Communication with Destination Network is Administratively Prohibited"},
    {10, "Communication with Destination Host is Administratively Prohibited"},
    {11, "Destination Network Unreachable for Type of Service"},
    {12, "Destination Host Unreachable for Type of Service"},
    {13, "Communication Administratively Prohibited"},
    {14, "Host Precedence Violation"},
    {15, "Precedence cutoff in effect"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kRedirectCodes[] = {
    {0, "Redirect Datagram for the Network (or subnet)"},
    {1, "Redirect Datagram for the Host"},
    {2, "Redirect Datagram for the Type of Service and Network"},
    {3, "Redirect Datagram for the Type of Service and Host"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kAltHostCodes[] = {
    {0, "Alternate Address for Host"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
// Only codes 0 and 16 are listed, so the tables are searched by value rather than indexed by code.
constexpr ValueNameRow kRouterAdvertCodes[] = {
    {0, "Normal router advertisement"},
    {16, "Does not route common traffic"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kTimeExceededCodes[] = {
    {0, "Time to Live exceeded in Transit"},
    {1, "Fragment Reassembly Time Exceeded"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kParameterProblemCodes[] = {
    {0, "Pointer indicates the error"},
    {1, "Missing a Required Option"},
    {2, "Bad Length"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kConversionErrorCodes[] = {
    {0, "Unknown/unspecified error"},
    {1, "Don't Convert option present"},
    {2, "Unknown mandatory option present"},
    {3, "Known unsupported option present"},
    {4, "Unsupported transport protocol"},
    {5, "Overall length exceeded"},
    {6, "IP header length exceeded"},
    {7, "Transport protocol > 255"},
    {8, "Port conversion out of range"},
    {9, "Transport header length exceeded"},
    {10, "32 Bit Rollover missing and ACK set"},
    {11, "Unknown mandatory transport option present"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};
constexpr ValueNameRow kSecurityFailureCodes[] = {
    {0, "Bad SPI"},           {1, "Authentication Failed"}, {2, "Decompression Failed"},
    {3, "Decryption Failed"}, {4, "Need Authentication"},   {5, " Need Authorization"},
    kDefaultNameFollows,      {0, "Unknown Code"},          {},
};

// The types whose code matters at the lowest level, with their code names.
struct CodeTable {
    // Compared with the type byte as read, widened to uint32_t.
    uint8_t type;
    std::span<const ValueNameRow> names;
};
// Only these eight types get code names. Every other type gets an empty IcmpCodes, so its code
// prints only at the highest level and gets no note.
constexpr CodeTable kCodeTables[] = {
    {kDestUnreachable, kUnreachableCodes},     {kRedirect, kRedirectCodes},
    {kAltHostAddress, kAltHostCodes},          {kRouterAdvert, kRouterAdvertCodes},
    {kTimeExceeded, kTimeExceededCodes},       {kParameterProblem, kParameterProblemCodes},
    {kConversionError, kConversionErrorCodes}, {kSecurityFailures, kSecurityFailureCodes},
};

// Linear search over eight rows. Type 11 yields {true, kTimeExceededCodes}; type 8 yields the
// default {false, empty}.
IcmpCodes CodesOf(uint32_t type) {
    for (const CodeTable& table : kCodeTables) {
        if (table.type == type) return {true, table.names};
    }
    return {};
}

// Shared by info_ICMP and dump_ICMP through ClassifyIcmpMessage and PrintIcmpHeader.
constexpr IcmpHeaderLayout kIcmpHeader{"ICMP - Internet Control Message Protocol", TypeDescriptor,
                                       CodesOf};

// ---------------------------------------------------------------------------
// Dump helpers

int EndMessage(CDumpWriter& w) {
    // Undoes the RaiseIndent done in PrintIcmpHeader. Every message that carries no datagram ends
    // here with kDumpResultNoDecoder.
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

// Two 16-bit fields used by echo, timestamp, information and address mask messages.
bool PrintIdentifierAndSequence(CPacket& packet, CDumpWriter& w) {
    return w.PrintField16(&packet, "Identifier", kDumpLevelMinimum) &&
           w.PrintField16(&packet, "Sequence Number", kDumpLevelMinimum);
}

int DumpEcho(CPacket& packet, CDumpWriter& w) {
    // After identifier and sequence, any bytes left are printed as a data block; nothing is
    // printed when none remain.
    if (!PrintIdentifierAndSequence(packet, w)) return w.PrintBlockError(kErrUnexpectedEnd);
    if (packet.LogicalBytesLeft() > 0) {
        w.PrintText(kDumpLevelCommon, "Data:");
        w.DumpBytes(kDumpIndentBlock | kDumpLevelCommon, &packet, 0, 16, 2);
    }
    return EndMessage(w);
}

// Router advertisement: the addresses are listed only when they are whole
// and of the one entry size defined (two 32-bit words).
int DumpRouterAdvert(CPacket& packet, CDumpWriter& w) {
    // Both values are filled by PrintField8 through its output argument.
    uint32_t count = 0;
    uint32_t entrySize = 0;
    // The lifetime is a 2-byte duration in seconds, shown with its raw value.
    if (!w.PrintField8(&packet, "No. of Addresses", kDumpLevelCommon, &count) ||
        !w.PrintField8(&packet, "Address entry size", kDumpLevelAll, &entrySize) ||
        !w.PrintDurationField(&packet, "Lifetime", kDumpLevelAll,
                              DurationWord(2, kUnitSeconds, kDurationWords, kDurationShowRaw))) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    constexpr uint32_t kEntryWords = 2;
    // Needs count × 8 bytes; for example, 3 addresses need 24. size_t{count} widens before the
    // multiplication. If the entry size is not 2 words or the bytes are short, the list is skipped
    // and the message still ends normally.
    if (entrySize == kEntryWords && packet.Reader().Has(size_t{count} * 4 * kEntryWords)) {
        w.PrintTitle("Router Addresses:");
        w.RaiseIndent();
        for (uint32_t i = 0; i < count; ++i) {
            if (!w.PrintIp4Address(&packet, nullptr, kDumpLevelMinimum) ||
                !w.PrintField32(&packet, "Preference Level", kDumpLevelCommon)) {
                return w.PrintBlockError(kErrUnexpectedEnd);
            }
        }
        // Matches the RaiseIndent above, so EndMessage then closes the message's own block.
        w.LowerIndent();
    }
    return EndMessage(w);
}

int DumpCarried(CPacket& packet, CDumpWriter& w) {
    // Prints the carried datagram through g_ipv4, or directly with DecodeIP::dump_IPv4 when no
    // dump is bound to g_ipv4.
    return PrintEmbeddedDatagram(packet, w, "Original datagram", g_ipv4, DecodeIP::dump_IPv4);
}

// The fields after type, code and checksum.
int DumpMessageBody(CPacket& packet, CDumpWriter& w, uint32_t type) {
    // Each case checks the size of its fixed fields first. A short body then prints none of them
    // and breaks to the single block error at the end.
    const auto need = [&](size_t n) { return packet.Reader().Has(n); };
    switch (type) {
        case kEchoReply:
        case kEcho:
            if (!need(kRestOfHeader)) break;
            return DumpEcho(packet, w);
        case kDestUnreachable:
        case kSourceQuench:
        case kTimeExceeded:
            if (!need(kRestOfHeader) || !w.PrintField32(&packet, "Unused", kDumpLevelAll)) break;
            return DumpCarried(packet, w);
        case kRedirect:
            if (!need(kRestOfHeader) ||
                !w.PrintIp4Address(&packet, "Gateway Address", kDumpLevelMinimum)) {
                break;
            }
            return DumpCarried(packet, w);
        case kRouterAdvert:
            if (!need(kRestOfHeader)) break;
            return DumpRouterAdvert(packet, w);
        case kRouterSolicitation:
            if (!need(kRestOfHeader) || !w.PrintField32(&packet, "Reserved", kDumpLevelAll)) break;
            return EndMessage(w);
        case kParameterProblem:
            if (!need(kRestOfHeader) || !w.PrintField8(&packet, "Pointer", kDumpLevelMinimum) ||
                !w.PrintField24(&packet, "Unused", kDumpLevelAll)) {
                break;
            }
            return DumpCarried(packet, w);
        case kTimestamp:
        case kTimestampReply:
            // 16 bytes: identifier 2, sequence 2 and three 4-byte timestamps.
            if (!need(16) || !PrintIdentifierAndSequence(packet, w) ||
                !w.PrintField32(&packet, "Originate Timestamp [ms]", kDumpLevelMinimum) ||
                !w.PrintField32(&packet, "Receive Timestamp [ms]", kDumpLevelMinimum) ||
                !w.PrintField32(&packet, "Transmit Timestamp [ms]", kDumpLevelMinimum)) {
                break;
            }
            return EndMessage(w);
        case kInfoRequest:
        case kInfoReply:
            if (!need(kRestOfHeader) || !PrintIdentifierAndSequence(packet, w)) break;
            return EndMessage(w);
        case kMaskRequest:
        case kMaskReply:
            // 8 bytes: identifier 2, sequence 2 and the 4-byte mask, printed without an address
            // name.
            if (!need(8) || !PrintIdentifierAndSequence(packet, w) ||
                !w.PrintIp4Address(&packet, "Address Mask", kDumpLevelMinimum | kDumpNoAddrName)) {
                break;
            }
            return EndMessage(w);
        case kTraceroute:
            // 16 bytes: four 16-bit fields and two 32-bit fields.
            if (!need(16) || !w.PrintField16(&packet, "ID Number", kDumpLevelMinimum) ||
                !w.PrintField16(&packet, "Unused", kDumpLevelAll) ||
                !w.PrintField16(&packet, "Outbound Hop Count", kDumpLevelMinimum) ||
                !w.PrintField16(&packet, "Return Hop Count", kDumpLevelMinimum) ||
                !w.PrintField32(&packet, "Output Link Speed [octets/s]", kDumpLevelMinimum) ||
                !w.PrintField32(&packet, "Output Link MTU", kDumpLevelMinimum)) {
                break;
            }
            return EndMessage(w);
        case kConversionError:
            if (!need(kRestOfHeader) || !w.PrintField32(&packet, "Pointer", kDumpLevelMinimum)) {
                break;
            }
            return DumpCarried(packet, w);
        case kSecurityFailures:
            if (!need(kRestOfHeader) || !w.PrintField16(&packet, "Reserved", kDumpLevelAll) ||
                !w.PrintField16(&packet, "Pointer", kDumpLevelMinimum)) {
                break;
            }
            return DumpCarried(packet, w);
        // Covers unknown types and known types with no body handling here, such as 6 or 32 to 39;
        // they end without printing a body.
        default:
            return EndMessage(w);
    }
    // Reached by every break above, that is, whenever a body's fields are cut short.
    return w.PrintBlockError(kErrUnexpectedEnd);
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_ICMP(CPacket* packet) { return ClassifyIcmpMessage(*packet, kIcmpHeader); }

// ---------------------------------------------------------------------------
// Dump function

int dump_ICMP(CPacket* packet, CDumpWriter* writer) {
    uint32_t type = 0;
    // PrintIcmpHeader has already printed its error line, so only the result code is returned
    // here.
    if (!PrintIcmpHeader(*packet, *writer, kIcmpHeader, type)) return kDumpResultError;
    return DumpMessageBody(*packet, *writer, type);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kIcmpLibInfo; }

namespace {
// Set by init_lib and read by event_call; null until init_lib succeeds.
IF_DecodeModuleManager* g_manager = nullptr;
}  // namespace

int init_lib(IF_DecodeModuleManager* manager) {
    // A null manager fails with 0, leaving g_manager null so event_call refuses later too.
    if (!manager) return 0;
    g_manager = manager;
    // Both arrays are registered under the same library name: all 41 type slots, then the single
    // IPv4 descriptor.
    manager->RegisterProtocolArray({kLibraryName, kTypeCount, sizeof(omDecodeDataElem), g_types});
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), &g_ipv4});
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    // Any other event, or a call before init_lib, returns 0 and changes nothing.
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray({kLibraryName, kTypeCount, sizeof(omDecodeDataElem), g_types});
    return 1;
}

namespace {

// The one entry whose count kIcmpLibFuncs takes from std::size.
constexpr omDecodeProtocolEntry kIcmpProtocols[] = {
    {"ICMP", info_ICMP, dump_ICMP},
};

}  // namespace
}  // namespace DecodeICMP

int PrintEmbeddedDatagram(CPacket& packet, CDumpWriter& w, std::string_view title,
                          const omDecodeDataElem& carried, omDumpFunc fallback) {
    // Closes the message's block first, so the datagram's title and fields print at the outer
    // level.
    w.LowerIndent();
    w.EndLine();
    w.PrintTitle(title, RtfColorRed);
    w.ApplyToPanes(RtfColorBlack);
    // Error lines are turned off before printing the datagram, whichever path prints it.
    w.SetErrorsShown(false);
    // A dump on `carried` means the descriptor was bound to another library, so the packet is
    // handed over; otherwise `fallback` is called with the same packet and writer.
    if (carried.dump) return w.HandOver(&packet, &carried);
    return fallback(&packet, &w);
}

int ClassifyIcmpMessage(CPacket& packet, const IcmpHeaderLayout& layout) {
    uint8_t type = 0;
    // Peeks at offset 0 without moving the cursor. An empty message is stored as a damaged
    // transport layer.
    if (!packet.Reader().PeekU8(0, type)) {
        return StoreDamagedLayer(packet, kLayerTransport, UnrecognisedDescriptor());
    }
    if (const omDecodeDataElem* descriptor = layout.typeDescriptor(type)) {
        // A type with a descriptor is handed on to that descriptor's info.
        return HandOverInfo(packet, kLayerTransport, descriptor);
    }
    // An unknown type, such as 7, is stored as unknown at the transport layer; the result is 1
    // only if it was stored.
    return StoreLayer(packet, kLayerTransport, UnknownAtLayerDescriptor(kLayerTransport)) ? 1 : 0;
}

bool PrintIcmpHeader(CPacket& packet, CDumpWriter& w, const IcmpHeaderLayout& layout,
                     uint32_t& type) {
    constexpr size_t kTypeCodeChecksum = 4;
    // The whole 4-byte header is checked before the title, so a short header prints just the error
    // line, with no title and no raised indent.
    if (!packet.Reader().Has(kTypeCodeChecksum)) {
        w.PrintError(kErrUnexpectedEnd);
        return false;
    }
    w.PrintTitle(layout.title, RtfColorBlack);
    w.RaiseIndent();
    if (!w.PrintField8(&packet, "Type", kDumpLevelMinimum | kDumpNoLineEnd, &type)) {
        w.PrintBlockError(kErrUnexpectedEnd);
        return false;
    }
    const omDecodeDataElem* descriptor = layout.typeDescriptor(type);
    // The note goes on the Type line, which kDumpNoLineEnd left open.
    w.AppendNote(descriptor ? std::string_view(descriptor->description) : "Unknown Type");
    w.EndLine();
    const IcmpCodes codes = layout.codesOf(type);
    // A type listed in kCodeTables shows its code at the lowest level; other types show it only at
    // the highest.
    const uint32_t codeLevel = codes.matter ? kDumpLevelMinimum : kDumpLevelAll;
    uint32_t code = 0;
    if (!w.PrintField8(&packet, "Code", codeLevel | kDumpNoLineEnd, &code)) {
        w.PrintBlockError(kErrUnexpectedEnd);
        return false;
    }
    // The note is added only when the lookup finds a name. The note and the line end use the Code
    // line's own level.
    if (const std::optional<std::string_view> name = LookupValueName(codes.names, code)) {
        w.AppendNoteAt(codeLevel, *name);
    }
    w.EndLineAt(codeLevel);
    // The checksum is printed as read, at the highest level only; it is not checked.
    if (!w.PrintField16(&packet, "Checksum", kDumpLevelAll)) {
        w.PrintBlockError(kErrUnexpectedEnd);
        return false;
    }
    return true;
}

const omDecodeLibInfo kIcmpLibInfo{"#DecodeICMP", "ICMP", "2004-09-01"};
// Wires in init_lib, get_lib_info and event_call, followed by the single protocol entry and its
// count.
const omDecodeLibFuncs kIcmpLibFuncs{
    DecodeICMP::init_lib, DecodeICMP::get_lib_info, DecodeICMP::event_call,
    static_cast<uint32_t>(std::size(DecodeICMP::kIcmpProtocols)), DecodeICMP::kIcmpProtocols};
