/*
 * Decodes and dumps four name-service protocols that share the DNS message layout: DNS, LLMNR, the
 * NetBIOS name service and multicast DNS. A NameMode, fixed by each info_/dump_ pair listed in
 * kDnsProtocols, selects the flag tables and the type and class rules. The info path
 * (NameServiceInfo) checks the header and walks the questions and answers with DecodeName. When
 * the manager allows automatic address updates, it also gives each answered address its owner name
 * as a system name. The dump path (NameServiceDump) prints the header and then each section's
 * records through PrintRecord, PrintEncodedName and PrintRecordData, each advancing the packet
 * cursor field by field. Compression pointers are resolved against a reader that begins at the
 * message's first byte, after the TCP length prefix when there is one.
 */
#include "decode/libraries/dns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>

#include "addressdb/address_info.h"
#include "addressdb/address_text.h"
#include "decode/bit_group.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/tcp_udp.h"
#include "decode/packet.h"
#include "decode/punycode.h"
#include "foundation/values/windows1252.h"

namespace DecodeDNS {
namespace {

// ---------------------------------------------------------------------------
// Message layout

// ID, codes and flags, then the counts of the four sections.
struct DnsHeader {
    uint16_t id = 0;
    uint16_t flags = 0;
    // The four counts say how many entries each section holds, in the order question, answer,
    // authority, additional; each is 16 bits, so at most 65535.
    uint16_t questions = 0;
    uint16_t answers = 0;
    uint16_t authorities = 0;
    uint16_t additionals = 0;

    // Reads the six fields in wire order and stops at the first one the reader cannot supply, so a
    // false result leaves the later fields at zero.
    bool Read(BoundedReader& in) {
        return in.ReadU16(id) && in.ReadU16(flags) && in.ReadU16(questions) &&
               in.ReadU16(answers) && in.ReadU16(authorities) && in.ReadU16(additionals);
    }
    // RCODE is the low four bits of the flags word; for example, flags 0x8183 give response code
    // 3.
    unsigned ResponseCode() const { return flags & 0x0F; }
};

// After a resource record's owner name: type, class, TTL, data length.
struct RecordFixedPart {
    uint16_t type = 0;
    uint16_t recordClass = 0;
    uint32_t ttl = 0;
    uint16_t dataLength = 0;

    // Wire order after the owner name; dataLength then tells how many data bytes follow the ten
    // fixed bytes.
    bool Read(BoundedReader& in) {
        return in.ReadU16(type) && in.ReadU16(recordClass) && in.ReadU32(ttl) &&
               in.ReadU16(dataLength);
    }
};

// Six 16-bit fields; equals kDumpIdAndFlags plus kDumpCounts (4 + 8).
constexpr size_t kHeaderLength = 12;
constexpr size_t kDumpIdAndFlags = 4;  // what the dump needs to start
// The four 16-bit section counts; the dump requires all eight bytes before it prints any count.
constexpr size_t kDumpCounts = 8;
constexpr size_t kQuestionFixedPart = 4;  // type, class
constexpr size_t kTcpLengthPrefix = 2;    // RFC 1035 4.2.2

// A length byte whose top two bits are both set starts a two-byte pointer. Its low 14 bits are an
// offset from the message's first byte: 0xC00C points to offset 12, the first byte after the
// header.
constexpr uint8_t kPointerBits = 0xC0;
constexpr uint8_t kLabelTypeBits = 0xC0;
constexpr uint16_t kPointerOffsetMask = 0x3FFF;
// Each pointer points before the sequence that holds it, so a name ends
// anyway; these bound the work spent on a hostile one.
constexpr int kMaxPointerHops = 64;
// Counted across all pointer hops of one name, not per sequence.
constexpr int kMaxLabels = 256;

constexpr std::string_view kPunycodePrefix = "xn--";
// A label's length byte leaves six bits for the length; this also sizes the UTF-16 buffer that
// AppendLabel decodes Punycode into.
constexpr size_t kMaxLabelLength = 63;
// Text given to a name with no labels at all, when text is wanted.
constexpr std::string_view kRootName = "<Root>";

// Only class IN lets A, AAAA and NB data be read as addresses, both when learning and when
// dumping.
constexpr uint16_t kClassIn = 1;
// Multicast DNS (RFC 6762 10.2, 5.4) uses the top bit of the class: "cache
// flush" in records, "unicast response wanted" in questions.
constexpr uint16_t kMdnsClassBits = 0x7FFF;
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeNs = 2;
constexpr uint16_t kTypeMd = 3;
constexpr uint16_t kTypeMf = 4;
constexpr uint16_t kTypeCname = 5;
constexpr uint16_t kTypeSoa = 6;
constexpr uint16_t kTypeMb = 7;
constexpr uint16_t kTypeMg = 8;
constexpr uint16_t kTypeMr = 9;
constexpr uint16_t kTypePtr = 12;
constexpr uint16_t kTypeAaaa = 28;
constexpr uint16_t kTypeOpt = 41;     // EDNS pseudo-record (RFC 6891)
constexpr uint16_t kTypeNb = 32;      // NetBIOS name service
constexpr uint16_t kTypeNbstat = 33;  // NetBIOS name service
constexpr size_t kIp4Length = 4;
constexpr size_t kIp6Length = 16;
constexpr size_t kNbDataLength = 6;  // flags, IPv4 address
constexpr size_t kNbFlagsLength = 2;
// 1 count byte, the 6-byte Unit ID and the field widths of kNbstatStatistics, which add up to 40:
// 1 + 6 + 40 = 47.
constexpr size_t kNbstatFixed = 47;  // name count and statistics
// A record holding n names has data length exactly 47 + 18n; PrintRecordData checks this before
// PrintNbstatData runs.
constexpr size_t kNbstatName = 18;   // 16-byte name and flags
constexpr size_t kNetbiosNameLength = 16;
constexpr size_t kOptionHeader = 4;  // option code, option length
constexpr size_t kOptionDataBytesPerLine = 16;

// ---------------------------------------------------------------------------
// Name tables of the dumps

constexpr ValueNameRow kDnsTypes[] = {
    {1, "A - IPv4 address"},
    {2, "NS - authoritative name server"},
    {3, "MD - mail destination"},
    {4, "MF - mail forwarder"},
    {5, "CNAME - canonical name for an alias"},
    {6, "SOA - start of a zone of authority"},
    {7, "MB - mailbox domain name"},
    {8, "MG - mail group member"},
    {9, "MR - mail rename domain name"},
    {10, "NULL - null RR"},
    {11, "WKS - well known service description"},
    {12, "PTR - domain name pointer"},
    {13, "HINFO - host information"},
    {14, "MINFO - mailbox or mail list information"},
    {15, "MX - mail exchange"},
    {16, "TXT - text strings"},
    {17, "RP - responsible person"},
    {18, "AFSDB - AFS DB location"},
    {19, "X25 - X.25 PSDN address"},
    {20, "ISDN - ISDN address"},
    {21, "RT - route through"},
    {22, "NSAP - NSAP address"},
    {23, "NSAP-PTR"},
    {24, "SIG - security signature"},
    {25, "KEY - security key"},
    {26, "PX - X.400 mail mapping information"},
    {27, "GPOS - geographical position"},
    {28, "AAAA - IPv6 address"},
    {29, "LOC - location information"},
    {30, "NXT - next domain"},
    {31, "EID - endpoint identifier"},
    {32, "NIMLOC - nimrod locator"},
    {33, "SRV - server selection"},
    {34, "ATMA - ATM address"},
    {35, "NAPTR - naming authority pointer"},
    {36, "KX - key exchanger"},
    {37, "CERT"},
    {38, "A6"},
    {39, "DNAME"},
    {40, "SINK"},
    {41, "OPT"},
    {42, "APL"},
    {43, "DS - delegation signer"},
    {44, "SSHFP - SSH key fingerprint"},
    {45, "IPSECKEY"},
    {46, "RRSIG"},
    {47, "NSEC"},
    {48, "DNSKEY"},
    {49, "DHCID - DHCP identifier"},
    {99, "SPF - sender policy framework"},
    {100, "UINFO"},
    {101, "UID"},
    {102, "GID"},
    {103, "UNSPEC"},
    {249, "TKEY"},
    {250, "TSIG - transaction signature"},
    {251, "IXFR - incremental transfer"},
    {252, "AFXR - request for a transfer of an entire zone"},
    {253, "MAILB - request for mailbox-related records"},
    {254, "MAILA - request for mail agent RRs"},
    {255, "* - request for all records"},
    kDefaultNameFollows,
    {0, "?"},
    {},
};

// The NetBIOS name service gives two of the types meanings of its own.
constexpr ValueNameRow kNetbiosTypes[] = {
    {kTypeNb, "NB - NetBIOS general Name Service"},
    {kTypeNbstat, "NBSTAT - NetBIOS Node Status"},
    {},
};

// Used for plain classes and for the 15-bit class that follows the multicast DNS flag bit.
constexpr ValueNameRow kClasses[] = {
    {1, "IN - Internet"},
    {2, "CS - CSNET"},
    {3, "CH - CHAOS"},
    {4, "HS - Hesiod"},
    {254, "* - any class"},
    {255, "* - any class"},
    kDefaultNameFollows,
    {0, "?"},
    {},
};

// The options of an OPT record (RFC 6891 6.1.2, IANA's registry).
constexpr ValueNameRow kEdnsOptions[] = {
    {1, "LLQ - long-lived queries"},
    {2, "UL - update lease"},
    {3, "NSID - name server identifier"},
    {4, "Owner"},
    {5, "DAU - DNSSEC algorithm understood"},
    {6, "DHU - DS hash understood"},
    {7, "N3U - NSEC3 hash understood"},
    {8, "Client Subnet"},
    {9, "EXPIRE"},
    {10, "COOKIE"},
    {11, "TCP Keepalive"},
    {12, "Padding"},
    {13, "CHAIN"},
    {14, "Key Tag"},
    {15, "Extended DNS Error"},
    kDefaultNameFollows,
    {0, "?"},
    {},
};

// The bit's value picks the name: 0 gives the first, 1 the second.
constexpr NameList kOffOn = PackedNames("off\0on");
constexpr NameList kQueryResponse = PackedNames("Query\0Response");
// A single blank names the set bit with nothing: "Recursion Desired".
constexpr NameList kNotOrNothing = PackedNames("not\0 ");

// The header flags that DNS, multicast DNS and the NetBIOS name service
// share: their names of the opcodes and response codes (none: the number
// alone) and, in the NetBIOS name service, the broadcast bit after two
// reserved ones (else three reserved bits).
constexpr std::array<BitGroup, 9> HeaderFlags(const char* protocol, NameList opcodes,
                                              bool broadcast, NameList responseCodes) {
    // Nine groups covering the 16-bit flags word: 1 + 4 + 1 + 1 + 1 + 1 + 2 + 1 + 4 = 16. The
    // order is QR, opcode, AA, TC, RD, RA, two reserved bits, then the broadcast bit or a third
    // reserved bit, then the response code.
    return {{
        {.bitWidth = 1, .level = 0, .prefix = protocol, .names = kQueryResponse},
        {.label = "Opcode", .bitWidth = 4, .level = 10, .flags = kGroupDecimal, .names = opcodes},
        {.bitWidth = 1, .level = 10, .prefix = "Authoritative Answer", .names = kOffOn},
        {.bitWidth = 1, .level = 10, .prefix = "Truncation", .names = kOffOn},
        {.bitWidth = 1,
         .level = 10,
         .flags = kGroupNewLine,
         .prefix = "Recursion",
         .names = kNotOrNothing,
         .suffix = "Desired"},
        {.bitWidth = 1,
         .level = 10,
         .prefix = "Recursion",
         .names = kNotOrNothing,
         .suffix = "Available"},
        {.bitWidth = 2, .level = 10},  // reserved
        broadcast ? BitGroup{.bitWidth = 1,
                             .level = 10,
                             .flags = kGroupNewLine,
                             .prefix = "Broadcast",
                             .names = kOffOn}
                  : BitGroup{.bitWidth = 1, .level = 10},  // reserved
        {.label = "Response Code",
         .bitWidth = 4,
         .level = 10,
         .flags = kGroupDecimal,
         .names = responseCodes},
    }};
}

// Names for opcodes 0, 1 and 2.
constexpr NameList kDnsOpcodes = PackedNames("QUERY\0IQUERY\0STATUS");
// DNS and multicast DNS differ only in the word printed before the query/response name.
constexpr auto kDnsFlags = HeaderFlags("DNS", kDnsOpcodes, false, {});
constexpr auto kMdnsFlags = HeaderFlags("mDNS", kDnsOpcodes, false, {});

// In a multicast DNS question the class field's top bit asks for a unicast reply; the other 15
// bits are the class.
constexpr BitGroup kMdnsQuestionClass[] = {
    {.bitWidth = 1, .level = 10, .prefix = "Unicast response", .names = kOffOn},
    {.label = "Class", .bitWidth = 15, .level = 10, .names = TableNames(kClasses)},
};

// In a multicast DNS record the same top bit means cache flush.
constexpr BitGroup kMdnsRecordClass[] = {
    {.bitWidth = 1, .level = 10, .prefix = "Cache flush", .names = kOffOn},
    {.label = "Class", .bitWidth = 15, .level = 10, .names = TableNames(kClasses)},
};

// The TTL field of an OPT record: the upper bits of the response code,
// the EDNS version, the DNSSEC OK bit and reserved bits.
constexpr BitGroup kOptTtlGroups[] = {
    {.label = "Extended RCODE", .bitWidth = 8, .level = 10, .flags = kGroupDecimal},
    {.label = "EDNS version", .bitWidth = 8, .level = 10, .flags = kGroupDecimal},
    {.bitWidth = 1, .level = 10, .flags = kGroupNewLine, .prefix = "DNSSEC OK", .names = kOffOn},
    {.bitWidth = 15, .level = 10},  // reserved
};

// LLMNR reuses the header with its own bits: 1 + 4 + 1 + 1 + 1 + 4 + 4 = 16. The Conflict bit is
// highlighted when set, and the response code has no names.
constexpr BitGroup kLlmnrFlags[] = {
    {.bitWidth = 1, .level = 0, .prefix = "LLMNR", .names = kQueryResponse},
    {.label = "Opcode",
     .bitWidth = 4,
     .level = 10,
     .flags = kGroupDecimal,
     .names = PackedNames("Query")},
    {.bitWidth = 1,
     .level = 0,
     .flags = kGroupHighlightNonzero,
     .prefix = "Conflict",
     .names = kOffOn},
    {.bitWidth = 1, .level = 10, .prefix = "Truncation", .names = kOffOn},
    {.bitWidth = 1, .level = 10, .flags = kGroupNewLine, .prefix = "Tentative", .names = kOffOn},
    {.bitWidth = 4, .level = 10},  // reserved
    {.label = "Response Code", .bitWidth = 4, .level = 10, .flags = kGroupDecimal},
};

// Sparse opcode values; this table names only these five.
constexpr ValueNameRow kNetbiosOpcodes[] = {
    {0, "Query"}, {5, "Registration"}, {6, "Release"}, {7, "WACK"}, {8, "Refresh"}, {},
};

// Response codes 0 to 7 by position; code 3 is shown as "?".
constexpr auto kNetbiosFlags =
    HeaderFlags("NetBIOS-NS", TableNames(kNetbiosOpcodes), true,
                PackedNames("No error\0Format error\0Server failure\0?\0Unsupported Request\0"
                            "Refused\0Already Active\0Name in Conflict"));

// The two-bit owner node type: 0 B, 1 P, 2 M, 3 Reserved.
constexpr NameList kNodeTypes = PackedNames("B Node\0P Node\0M Node\0Reserved");

// The first bits of a name's flags, in registrations and in node status.
constexpr BitGroup kUniqueOrGroupName = {.bitWidth = 1,
                                         .level = 0,
                                         .prefix = "NetBIOS",
                                         .names = PackedNames("Unique\0Group"),
                                         .suffix = "Name"};
constexpr BitGroup kOwnerNodeType = {.label = "Owner Node Type",
                                     .bitWidth = 2,
                                     .level = 0,
                                     .flags = kGroupDecimal,
                                     .names = kNodeTypes};

// The flags of a name in the name records: those two, then 13 reserved bits.
constexpr BitGroup kNbFlags[] = {kUniqueOrGroupName, kOwnerNodeType, {.bitWidth = 13, .level = 10}};

// The 16-bit flags after each name in a node status answer: 1 + 2 + 1 + 1 + 1 + 1 + 9 = 16.
constexpr BitGroup kNbstatNameFlags[] = {
    kUniqueOrGroupName,
    kOwnerNodeType,
    {.bitWidth = 1, .level = 0, .prefix = "Deregister", .names = kOffOn},
    {.bitWidth = 1,
     .level = 0,
     .flags = kGroupHighlightNonzero,
     .prefix = "Conflict",
     .names = kOffOn},
    {.bitWidth = 1, .level = 0, .prefix = "Active", .names = kOffOn},
    {.bitWidth = 1, .level = 0, .prefix = "Permanent", .names = kOffOn},
    {.bitWidth = 9, .level = 10},  // reserved
};

// The node statistics of a NBSTAT answer after its names: label, width.
struct StatisticsField {
    // Printed as this field's label.
    const char* label;
    // In bytes; the widths add up to 40.
    unsigned width;
};
// Printed in this order after the 6-byte Unit ID; each uses AtLeast(kDumpLevelAll, level).
constexpr StatisticsField kNbstatStatistics[] = {
    {"Jumpers", 1},
    {"Test result", 1},
    {"Version number", 2},
    {"Period of stats", 2},
    {"Num CRCs", 2},
    {"Num alignment errors", 2},
    {"Num collisions", 2},
    {"Num send aborts", 2},
    {"Num good sends", 4},
    {"Num good receives", 4},
    {"Num retransmits", 2},
    {"Num no resource conditions", 2},
    {"Num free command blocks", 2},
    {"Num total command blocks", 2},
    {"Max total command blocks", 2},
    {"Num pending sessions", 2},
    {"Max pending sessions", 2},
    {"Max total sessions possible", 2},
    {"Session data packet size", 2},
};
// The first part of the statistics block, printed as raw bytes.
constexpr size_t kUnitIdLength = 6;

// What a mode shows: the dump title and the bit groups of its header flags word.
struct ModeTexts {
    const char* title;
    std::span<const BitGroup> flags;
};

// kDns breaks out to the shared return, so DNS texts also serve any other value of the enum.
ModeTexts TextsOf(NameMode mode) {
    switch (mode) {
        case NameMode::kLlmnr:
            return {"LLMNR - Link-Local Multicast Name Resolution", kLlmnrFlags};
        case NameMode::kNetbiosNs:
            return {"NetBIOS NS - NetBIOS TCP Name Service", kNetbiosFlags};
        case NameMode::kMdns:
            return {"mDNS - Multicast Domain Name System", kMdnsFlags};
        case NameMode::kDns:
            break;
    }
    return {"DNS - Domain Name System", kDnsFlags};
}

// The class of a record or question without the bit multicast DNS gives it.
uint16_t ClassOf(uint16_t field, NameMode mode) {
    return mode == NameMode::kMdns ? static_cast<uint16_t>(field & kMdnsClassBits) : field;
}

// The NetBIOS table is tried first, so in that mode 32 reads NB and 33 NBSTAT instead of NIMLOC
// and SRV; types found in neither table give "?".
std::string_view TypeName(uint16_t type, NameMode mode) {
    if (mode == NameMode::kNetbiosNs) {
        if (const auto name = LookupValueName(kNetbiosTypes, type)) return *name;
    }
    return LookupValueName(kDnsTypes, type).value_or("?");
}

// Set by init_lib; while it is null, NameServiceInfo learns no names and never calls into it.
IF_DecodeModuleManager* g_manager = nullptr;

// ---------------------------------------------------------------------------
// Names

void AppendLimited(std::string& text, std::string_view more) {
    if (text.size() < kMaxNameText) text.append(more.substr(0, kMaxNameText - text.size()));
}

void AppendLimited(std::u16string& text, std::u16string_view more) {
    if (text.size() < kMaxNameText) text.append(more.substr(0, kMaxNameText - text.size()));
}

// One label in its three forms.
void AppendLabel(DecodedName& name, std::span<const uint8_t> label) {
    const std::string_view bytes(reinterpret_cast<const char*>(label.data()), label.size());
    AppendLimited(name.raw, bytes);

    // A label has at most 63 bytes, and the decoded text is written here; decoded.length says how
    // much was used.
    std::array<char16_t, kMaxLabelLength> units;
    if (bytes.size() > kPunycodePrefix.size() && bytes.starts_with(kPunycodePrefix)) {
        const PunycodeResult decoded = PunycodeDecode(bytes.substr(kPunycodePrefix.size()), units);
        if (decoded.status == PunycodeStatus::Success) {
            name.punycode = true;
            const std::u16string_view text(units.data(), decoded.length);
            AppendLimited(name.wide, text);
            for (const char16_t unit : text) {
                const std::optional<uint8_t> ansi = CodePointToWindows1252(unit);
                const char c = ansi ? static_cast<char>(*ansi) : '?';
                AppendLimited(name.ansi, std::string_view(&c, 1));
            }
            // Returns so the fallback below does not append the label a second time.
            return;
        }
    }
    // Shown as received.
    AppendLimited(name.ansi, bytes);
    for (const uint8_t b : label) {
        const auto unit = static_cast<char16_t>(Windows1252ToCodePoint(b));
        AppendLimited(name.wide, std::u16string_view(&unit, 1));
    }
}

// Keeps the three forms in step, so each gets one dot between labels.
void AppendDot(DecodedName& name) {
    AppendLimited(name.raw, ".");
    AppendLimited(name.ansi, ".");
    AppendLimited(name.wide, u".");
}

// Everything a name-service routine needs of a packet: the message, and
// where it started over TCP.
struct Message {
    // Over TCP, this begins after the two-byte length and is cut to it.
    BoundedReader reader;  // from the message's first byte to the end of the capture
    // False only when the TCP length prefix cannot be read.
    bool ok = false;
};

// The message at the cursor. Over TCP a two-byte length comes first
// (RFC 1035 4.2.2); the message is cut to that length.
Message MessageAt(CPacket& packet, bool overTcp) {
    BoundedReader in = packet.Reader();
    // Over UDP the message runs from the cursor to the end of the capture.
    if (!overTcp) return {in, true};
    uint16_t length = 0;
    if (!in.ReadU16(length)) return {};
    return {in.Sub(length), true};
}

bool CarriedByTcp(const CPacket& packet) {
    // Without decode info the packet counts as not carried by TCP, so no length prefix is
    // expected.
    return packet.decodeInfo && DecodeTCP_UDP::IsTcpSegment(packet.decodeInfo->transport);
}

// ---------------------------------------------------------------------------
// Classification and learning

// The name of an answer as the address database gets it: UTF-8 of the
// Windows-1252 text, NetBIOS names first-level decoded.
std::string LearnedName(const DecodedName& name, NameMode mode) {
    // NetBIOS owner names are first-level encoded; they are decoded before conversion, so "EBEC"
    // is learned as "AB".
    if (mode == NameMode::kNetbiosNs) return Windows1252ToUtf8(NetBIOSNameFromEncoded(name.ansi));
    return Windows1252ToUtf8(name.ansi);
}

// The address an answer carries, when the record is one that names one:
// class IN and A, AAAA or (NetBIOS-NS) NB.
CAddrInfo* AnsweredAddress(const RecordFixedPart& rr, std::span<const uint8_t> data,
                           NameMode mode) {
    // The class is compared after ClassOf, so a multicast DNS answer with cache flush set still
    // counts as IN.
    if (ClassOf(rr.recordClass, mode) != kClassIn) return nullptr;
    if (rr.type == kTypeA && data.size() == kIp4Length) {
        uint32_t address = 0;
        // The four address bytes are copied unchanged into the integer, in the order they arrive.
        std::memcpy(&address, data.data(), kIp4Length);
        return g_manager->FindIp4AddrInfo(address);
    }
    if (rr.type == kTypeAaaa && data.size() == kIp6Length) {
        return g_manager->FindIp6AddrInfo(data.first<kIp6Length>());
    }
    // NB data is 2 flag bytes followed by the IPv4 address, hence the subspan.
    if (mode == NameMode::kNetbiosNs && rr.type == kTypeNb && data.size() == kNbDataLength) {
        uint32_t address = 0;
        std::memcpy(&address, data.subspan(kNbFlagsLength).data(), kIp4Length);
        return g_manager->FindIp4AddrInfo(address);
    }
    return nullptr;
}

// Returns 0 when there is no decode info or no readable header (the latter also marking the higher
// layers unknown), and 1 otherwise, including for malformed questions or answers after those
// layers are marked unknown.
int NameServiceInfo(CPacket& p, NameMode mode) {
    if (!p.decodeInfo) return 0;
    const bool overTcp = CarriedByTcp(p);
    // Segments without bytes (connection set-up, acknowledgements) belong to
    // the conversation but carry no message.
    if (overTcp && p.LogicalBytesLeft() == 0) return 1;
    const Message message = MessageAt(p, overTcp);
    BoundedReader in = message.reader;
    DnsHeader header;
    if (!message.ok || !header.Read(in)) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerHigher);
        return 0;
    }
    // Only responses with answers and response code 0 are walked; queries and errors stop here.
    if (header.answers == 0 || header.ResponseCode() != 0) return 1;

    // `in` was a copy, so message.reader still starts at the message's first byte; pos starts
    // after the 12-byte header.
    const std::span<const uint8_t> bytes = message.reader.Rest();
    size_t pos = kHeaderLength;
    DecodedName name;
    for (unsigned i = 0; i < header.questions; ++i) {
        // A successful DecodeName means the encoded name lies inside bytes, so the subtraction
        // does not wrap; it then checks that the question's 4 type and class bytes follow.
        if (DecodeName(bytes, pos, name, false) != NameStatus::kOk ||
            bytes.size() - pos - name.encodedLength < kQuestionFixedPart) {
            p.decodeInfo->MarkLayersUnknownFrom(kLayerHigher);
            return 1;
        }
        pos += name.encodedLength + kQuestionFixedPart;
    }

    // Answers are still walked and checked when learning is off; only the address lookup is
    // skipped.
    const bool learn = g_manager && g_manager->AutoAddrUpdate();
    // Empty until the first name is learned, which forces the first decode with text.
    std::span<const uint8_t> learnedOwner;  // the encoded owner of `learned`
    std::string learned;
    // Each answer is read a second way with its own reader: it skips the owner's encoded bytes,
    // reads the fixed part and takes dataLength data bytes, all bounded by the message.
    for (unsigned i = 0; i < header.answers; ++i) {
        BoundedReader record(bytes.subspan(pos));
        const size_t ownerAt = pos;
        if (DecodeName(bytes, pos, name, false) != NameStatus::kOk) {
            p.decodeInfo->MarkLayersUnknownFrom(kLayerHigher);
            return 1;
        }
        std::span<const uint8_t> owner;
        RecordFixedPart rr;
        std::span<const uint8_t> data;
        if (!record.ReadBytes(name.encodedLength, owner) || !rr.Read(record) ||
            !record.ReadBytes(rr.dataLength, data)) {
            p.decodeInfo->MarkLayersUnknownFrom(kLayerHigher);
            return 1;
        }
        // The next record starts where this one's reader stopped: with bytes 100 long and 60 left,
        // pos becomes 40.
        pos = bytes.size() - record.Left();
        if (!learn) continue;
        CAddrInfo* info = AnsweredAddress(rr, data, mode);
        // An address that already has a system name keeps it; placeholders are skipped.
        if (!info || info->IsPlaceholder() || (info->Flags() & kAddrSystemNameSet)) continue;
        // Records of one owner name usually follow each other. The name's
        // text is made only here, for an address that learns it.
        if (learnedOwner.empty() || !std::ranges::equal(owner, learnedOwner)) {
            // Decodes again with the default last argument, so that the text fields LearnedName
            // reads are filled in; a failure skips only this answer and keeps the previous owner
            // cached.
            if (DecodeName(bytes, ownerAt, name) != NameStatus::kOk) continue;
            learned = LearnedName(name, mode);
            learnedOwner = owner;
        }
        info->SetSystemName(learned);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Dumps

// The indented line after a name: its Punycode labels decoded, or the
// NetBIOS name it encodes.
void PrintNameNote(CDumpWriter& w, const DecodedName& name, NameMode mode) {
    const bool netbios = mode == NameMode::kNetbiosNs;
    if (!netbios && !name.punycode) return;
    w.RaiseIndent();
    w.Indent();
    rtfstream& text = w.TextPane();
    text << '(';
    if (netbios) {
        CDumpWriter::WriteText(text, Windows1252ToUtf8(NetBIOSNameFromEncoded(name.ansi)));
    } else {
        std::u16string shown = name.wide;
        for (char16_t& unit : shown) {
            // Control units (below 0x20, and 0x7F to 0x9F) are shown as dots so that they cannot
            // disturb the text pane.
            if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) unit = u'.';
        }
        text.WriteWide(shown);
    }
    text << ')';
    w.EndLine();
    w.LowerIndent();
}

// The name is shown from its raw bytes, escaped, not from the decoded forms.
void WriteNameText(CDumpWriter& w, const DecodedName& name, std::string_view prefix) {
    CDumpWriter::WriteText(w.TextPane(), prefix);
    CDumpWriter::EscapeText(
        w.TextPane(),
        std::span(reinterpret_cast<const uint8_t*>(name.raw.data()), name.raw.size()));
}

// The level part of a format word, without its other flag bits.
uint32_t LevelOf(uint32_t format) { return format & kDumpLevelMask; }

// A field's format word within a section shown from `sectionLevel` on.
uint32_t AtLeast(uint32_t fieldLevel, uint32_t sectionLevel) {
    return std::max(fieldLevel, sectionLevel);
}

// The data layout is 1 count byte, then count entries of 16 name bytes and 2 flag bytes, then the
// statistics. Each entry reads from a fresh reader at the current cursor; hidden names are skipped
// so the cursor stays in step.
bool PrintNbstatData(CPacket& p, CDumpWriter& w, uint32_t level) {
    uint32_t names = 0;
    if (!w.PrintField8(&p, "Number of names", AtLeast(kDumpLevelAll, level), &names)) return false;
    for (uint32_t i = 0; i < names; ++i) {
        std::span<const uint8_t> bytes;
        BoundedReader in = p.Reader();
        if (!in.ReadBytes(kNetbiosNameLength, bytes)) return false;
        if (w.Shows(level)) {
            w.PrintOffset(kNetbiosNameLength, true);
            CDumpWriter::WriteText(w.TextPane(),
                                   FormatNetBIOSName(bytes.first<kNetbiosNameLength>()));
            w.PrintHexBytes(&p, kNetbiosNameLength, true);
            w.EndLine();
        } else if (!w.Skip(&p, kNetbiosNameLength)) {
            return false;
        }
        if (!w.PrintBitFields(&p, 2, "Flags", level, kNbstatNameFlags)) return false;
    }
    // The statistics are chained: after the first field that fails, no further field is printed
    // and false is returned.
    w.PrintText(AtLeast(kDumpLevelCommon, level), "Statistics");
    w.RaiseIndent();
    bool printed = w.PrintBytes(&p, "Unit ID", kUnitIdLength, AtLeast(kDumpLevelAll, level)) != 0;
    for (const StatisticsField& field : kNbstatStatistics) {
        printed = printed &&
                  w.PrintField(&p, field.width, field.label, AtLeast(kDumpLevelAll, level)) != 0;
    }
    w.LowerIndent();
    return printed;
}

// The numbers of a SOA record after its two names.
bool PrintSoaNumbers(CPacket& p, CDumpWriter& w, uint32_t level) {
    constexpr uint32_t kSeconds = DurationWord(4, kUnitSeconds);
    return w.PrintField32(&p, "Serial number", AtLeast(kDumpLevelAll, level)) &&
           w.PrintDurationField(&p, "Refresh interval", AtLeast(kDumpLevelCommon, level),
                                kSeconds) &&
           w.PrintDurationField(&p, "Retry interval", AtLeast(kDumpLevelAll, level), kSeconds) &&
           w.PrintDurationField(&p, "Expiration limit", AtLeast(kDumpLevelAll, level), kSeconds) &&
           w.PrintDurationField(&p, "Minimum TTL", AtLeast(kDumpLevelAll, level), kSeconds);
}

// Types whose whole data is one, possibly compressed, domain name.
bool IsNameType(uint16_t type) {
    switch (type) {
        case kTypeNs:
        case kTypeMd:
        case kTypeMf:
        case kTypeCname:
        case kTypeMb:
        case kTypeMg:
        case kTypeMr:
        case kTypePtr:
            return true;
        default:
            return false;
    }
}

// The data of a record, `length` bytes at the cursor (all captured).
// False after an error line was printed.
bool PrintRecordData(CPacket& p, CDumpWriter& w, const BoundedReader& message, NameMode mode,
                     uint16_t type, uint16_t recordClass, size_t length, uint32_t level) {
    const uint32_t dataStart = p.CursorOffset();
    const bool in = recordClass == kClassIn;
    const bool netbios = mode == NameMode::kNetbiosNs;
    bool printed = true;
    if (in && type == kTypeA && length == kIp4Length) {
        printed = w.PrintIp4Address(&p, nullptr, level);
    } else if (in && type == kTypeAaaa && length == kIp6Length) {
        printed = w.PrintIp6Address(&p, nullptr, level);
    } else if (IsNameType(type)) {
        // PrintEncodedName prints its own error line, so none is printed here.
        if (!PrintEncodedName(p, w, message, mode, level)) return false;
    } else if (type == kTypeSoa) {
        if (!PrintEncodedName(p, w, message, mode, level, "Primary name server:  ") ||
            !PrintEncodedName(p, w, message, mode, level, "Authority's mailbox:  ")) {
            return false;
        }
        printed = PrintSoaNumbers(p, w, level);
    } else if (netbios && type == kTypeNb && length == kNbDataLength) {
        printed = w.PrintBitFields(&p, kNbFlagsLength, "Flags", level, kNbFlags) &&
                  w.PrintIp4Address(&p, nullptr, level);
    } else if (netbios && type == kTypeNbstat && length >= kNbstatFixed) {
        uint8_t names = 0;
        // Peeks the name count without moving the cursor; with 2 names the length must be 47 + 36
        // = 83, or the data is hex-dumped.
        if (p.Reader().PeekU8(0, names) && length == kNbstatFixed + kNbstatName * names) {
            printed = PrintNbstatData(p, w, level);
        }
    }
    if (!printed) {
        w.PrintError(kErrUnexpectedEnd, {}, true);
        return false;
    }
    // Bytes no form took (or the whole data of other records).
    const size_t consumed = p.CursorOffset() - dataStart;
    if (consumed >= length) return true;
    return w.DumpBytes(level, &p, length - consumed, kDumpBytesPerLine, kDumpGroupsPerLine) != 0;
}

// Bytes as hex text, kOptionDataBytesPerLine a line, the first line
// labelled.
bool PrintHexLines(CPacket& p, CDumpWriter& w, const char* label, size_t length, uint32_t format) {
    for (size_t done = 0; done < length; done += kOptionDataBytesPerLine) {
        const size_t n = std::min(kOptionDataBytesPerLine, length - done);
        if (done == kOptionDataBytesPerLine) w.RaiseIndent();
        const bool printed = w.PrintBytes(&p, done == 0 ? label : nullptr, n,
                                          format | kDumpLabelInline | kDumpNoAddrName) != 0;
        if (!printed) {
            if (done >= kOptionDataBytesPerLine) w.LowerIndent();
            return false;
        }
    }
    if (length > kOptionDataBytesPerLine) w.LowerIndent();
    return true;
}

// The options of an OPT record, `length` bytes at the cursor (all captured).
// An option whose length reaches past the record is reported and the rest of
// the record shown as it is.
bool PrintEdnsOptions(CPacket& p, CDumpWriter& w, size_t length, uint32_t level) {
    const uint32_t detail = AtLeast(kDumpLevelAll, level);
    size_t left = length;
    while (left > 0) {
        uint16_t optionLength = 0;
        // The option length is peeked at offset 2 before the code is printed, so it can be checked
        // against what remains.
        if (left < kOptionHeader || !p.Reader().PeekU16(2, optionLength)) {
            w.PrintError(kErrLengthMismatch, "option header cut by the record's end");
            return PrintHexLines(p, w, "Rest", left, level);
        }
        const MaskedField codeField{
            .width = 2, .format = level, .mask = 0xFFFF, .label = "Option", .names = kEdnsOptions};
        if (!w.PrintMaskedField(&p, codeField)) return false;
        w.RaiseIndent();
        bool printed = w.PrintField16(&p, "Length", detail) != 0;
        left -= kOptionHeader;
        // An option that overruns the record gets the remaining bytes shown as "Rest", and the
        // loop ends.
        if (printed && optionLength > left) {
            w.PrintError(kErrLengthMismatch, "option reaches past the record");
            printed = PrintHexLines(p, w, "Rest", left, level);
            left = 0;
        } else if (printed) {
            printed = PrintHexLines(p, w, "Data", optionLength, level);
            left -= optionLength;
        }
        w.LowerIndent();
        if (!printed) return false;
    }
    return true;
}

// The fields of an OPT record after its type (RFC 6891 6.1.2): the class
// field holds the sender's UDP payload size, the TTL the extended response
// code and flags, the data a list of options. False after an error line was
// printed.
bool PrintOptRecord(CPacket& p, CDumpWriter& w, uint32_t level) {
    const uint32_t detail = AtLeast(kDumpLevelAll, level);
    uint32_t length = 0;
    const bool fixed =
        w.PrintField16(&p, "UDP payload size", detail) &&
        w.PrintBitFields(&p, 4, "Extended RCODE and Flags", detail | kDumpHex, kOptTtlGroups) &&
        w.PrintField16(&p, "RD length", detail, &length);
    if (!fixed || !p.Reader().Has(length)) {
        w.PrintError(kErrUnexpectedEnd, {}, true);
        return false;
    }
    if (!PrintEdnsOptions(p, w, length, level)) {
        w.PrintError(kErrUnexpectedEnd, {}, true);
        return false;
    }
    return true;
}

// One record of a section; false after an error line was printed.
bool PrintRecord(CPacket& p, CDumpWriter& w, const BoundedReader& message, NameMode mode,
                 uint32_t level, bool question) {
    if (!PrintEncodedName(p, w, message, mode, level)) return false;
    uint32_t type = 0;
    uint32_t recordClass = 0;
    const MaskedField classField{.width = 2,
                                 .format = AtLeast(kDumpLevelAll, level),
                                 .mask = 0xFFFF,
                                 .label = "Class",
                                 .names = kClasses};
    if (!w.PrintField16(&p, "Type", level | kDumpNoLineEnd, &type)) {
        w.PrintError(kErrUnexpectedEnd, {}, true);
        return false;
    }
    // The type was printed without a line end so that its name can share the line.
    w.AppendNoteAt(level, TypeName(static_cast<uint16_t>(type), mode));
    w.EndLineAt(level);
    // An OPT record reuses the class and TTL fields for other meanings, so it has its own printer;
    // NetBIOS mode is excluded.
    if (!question && type == kTypeOpt && mode != NameMode::kNetbiosNs) {
        return PrintOptRecord(p, w, level);
    }
    // In multicast DNS, only the second group (the 15-bit class) is stored, so PrintRecordData's
    // IN test sees 1 whatever the flag bit is.
    const bool classPrinted =
        mode == NameMode::kMdns
            ? w.PrintBitFields(&p, 2, "Class and Flag", classField.format | kDumpHex,
                               question ? kMdnsQuestionClass : kMdnsRecordClass,
                               {nullptr, &recordClass})
            : w.PrintMaskedField(&p, classField, &recordClass);
    if (!classPrinted) {
        w.PrintError(kErrUnexpectedEnd, {}, true);
        return false;
    }
    if (question) return true;

    const uint32_t detail = AtLeast(kDumpLevelAll, level);
    // In NetBIOS node status answers the TTL field is printed as a plain 32-bit "Zero" field
    // instead of a duration.
    const bool zeroField = mode == NameMode::kNetbiosNs && type == kTypeNbstat;
    uint32_t length = 0;
    const bool fixed =
        (zeroField ? w.PrintField32(&p, "Zero", detail)
                   : w.PrintDurationField(&p, "TTL", detail, DurationWord(4, kUnitSeconds))) &&
        w.PrintField16(&p, "RD length", detail, &length);
    if (!fixed || !p.Reader().Has(length)) {
        w.PrintError(kErrUnexpectedEnd, {}, true);
        return false;
    }
    return PrintRecordData(p, w, message, mode, static_cast<uint16_t>(type),
                           static_cast<uint16_t>(recordClass), length, level);
}

// One section of the message, with the level its title and records are shown at, and whether its
// entries are questions.
struct Section {
    const char* title;
    uint32_t level;
    bool question;
};

// In the order of the four header counts; counts[s] belongs to kSections[s].
constexpr Section kSections[] = {
    {"Question Section", kDumpLevelMinimum, true},
    {"Answer Section", kDumpLevelMinimum, false},
    {"Authority Section", kDumpLevelCommon, false},
    {"Additional Section", kDumpLevelCommon, false},
};

// Empty TCP segments print nothing. Otherwise at least the ID and flags (plus the length over TCP)
// must be captured before the title is printed, and numbers are shown in hex only while the header
// is printed.
int NameServiceDump(CPacket& p, CDumpWriter& w, NameMode mode) {
    const bool overTcp = CarriedByTcp(p);
    if (overTcp && p.LogicalBytesLeft() == 0) return kDumpResultNoDecoder;
    if (!p.Reader().Has((overTcp ? kTcpLengthPrefix : 0) + kDumpIdAndFlags)) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    const ModeTexts texts = TextsOf(mode);
    w.PrintTitle(texts.title, RtfColorBlack);
    w.RaiseIndent();
    w.TextPane().SetHexNumbers(true);
    uint32_t tcpLength = 0;
    if (overTcp && !w.PrintField16(&p, "Length", kDumpLevelAll, &tcpLength)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    // Compression pointers count from here.
    const BoundedReader message = overTcp ? p.Reader().Sub(tcpLength) : p.Reader();

    // Filled by the four count fields; a header cut short leaves later counts at zero, but the
    // function then returns before using them.
    uint32_t counts[std::size(kSections)] = {};
    bool header = w.PrintField16(&p, "ID", kDumpLevelAll) &&
                  w.PrintBitFields(&p, 2, "Codes and Flags", kDumpLevelAll, texts.flags);
    // All eight count bytes must be present before any count is printed, so a cut header shows no
    // partial counts.
    if (header && !p.Reader().Has(kDumpCounts)) header = false;
    header = header && w.PrintField16(&p, "QD count", kDumpLevelAll, &counts[0]) &&
             w.PrintField16(&p, "AN count", kDumpLevelAll, &counts[1]) &&
             w.PrintField16(&p, "NS count", kDumpLevelAll, &counts[2]) &&
             w.PrintField16(&p, "AR count", kDumpLevelAll, &counts[3]);
    w.TextPane().SetHexNumbers(false);
    if (!header) return w.PrintError(kErrUnexpectedEnd, {}, true);

    for (size_t s = 0; s < std::size(kSections); ++s) {
        const Section& section = kSections[s];
        // A section with no entries gets no title.
        if (counts[s] == 0) continue;
        w.PrintText(section.level, section.title);
        w.RaiseIndent();
        for (uint32_t i = 0; i < counts[s]; ++i) {
            if (!PrintRecord(p, w, message, mode, section.level, section.question)) {
                return kDumpResultError;
            }
        }
        w.LowerIndent();
    }
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

NameStatus DecodeName(std::span<const uint8_t> message, size_t offset, DecodedName& name,
                      bool withText) {
    // Resets every field first, so a failed decode never leaves text from an earlier name.
    name = DecodedName{};
    const BoundedReader whole(message);
    size_t pos = offset;
    // Every jump must land before this point; because it strictly decreases, pointers cannot loop.
    size_t sequenceStart = offset;  // where the label sequence being read began
    bool jumped = false;
    int hops = 0;
    int labels = 0;
    for (;;) {
        uint8_t length = 0;
        if (!whole.PeekU8(pos, length)) return NameStatus::kMalformed;
        if ((length & kLabelTypeBits) == kPointerBits) {
            uint16_t pointer = 0;
            if (!whole.PeekU16(pos, pointer)) return NameStatus::kMalformed;
            const size_t target = pointer & kPointerOffsetMask;
            // encodedLength counts only the bytes at the original offset, up to and including the
            // first pointer. For "03 www C0 0C" at offset 40, it is 44 + 2 - 40 = 6, and the
            // labels at offset 12 add nothing.
            if (!jumped) {
                name.encodedLength = pos + 2 - offset;
                if (pos == offset) {
                    name.startsWithPointer = true;
                    name.firstPointer = static_cast<uint16_t>(target);
                }
            }
            // Only backwards, out of the sequence that holds the pointer.
            if (target >= sequenceStart) {
                return pos == offset ? NameStatus::kWrongOffset : NameStatus::kMalformed;
            }
            if (++hops > kMaxPointerHops) return NameStatus::kMalformed;
            jumped = true;
            pos = sequenceStart = target;
            continue;
        }
        // Label types 01 and 10 in the top two bits are not handled.
        if ((length & kLabelTypeBits) != 0) return NameStatus::kMalformed;  // reserved types
        if (length == 0) {
            if (!jumped) name.encodedLength = pos + 1 - offset;
            break;
        }
        BoundedReader label = whole;
        std::span<const uint8_t> bytes;
        // The label must lie wholly inside the message; the label count also stops names spread
        // over many short labels.
        if (!label.Skip(pos + 1) || !label.ReadBytes(length, bytes) || ++labels > kMaxLabels) {
            return NameStatus::kMalformed;
        }
        if (withText) {
            if (labels > 1) AppendDot(name);
            AppendLabel(name, bytes);
        }
        pos += 1 + length;
    }
    // A name that is just a zero byte, or pointers ending at one, reads as "<Root>"; without text
    // all three forms stay empty.
    if (labels == 0 && withText) {
        name.raw = kRootName;
        name.ansi = kRootName;
        name.wide = u"<Root>";
    }
    return NameStatus::kOk;
}

// Splits at the first dot; the part before it must have an even length of 2 to 32 letters, or the
// text is returned unchanged. Each letter pair gives one byte, (first - 'A') * 16 + (second -
// 'A'), so "EBEC" gives "AB". The 16th byte is written as ":XX" in hex, for example ":00", and the
// scope follows with its dot.
std::string NetBIOSNameFromEncoded(std::string_view text) {
    const size_t dot = text.find('.');
    const std::string_view label = text.substr(0, dot);
    const std::string_view scope =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot);
    constexpr size_t kMinEncoded = 2;
    constexpr size_t kMaxEncoded = 2 * kNetbiosNameLength;
    if (label.size() % 2 != 0 || label.size() < kMinEncoded || label.size() > kMaxEncoded) {
        return std::string(text);
    }
    std::string out;
    const size_t bytes = label.size() / 2;
    constexpr size_t kNameCharacters = kNetbiosNameLength - 1;
    for (size_t i = 0; i < bytes; ++i) {
        const auto high = static_cast<uint8_t>(label[2 * i] - 'A');
        const auto low = static_cast<uint8_t>(label[2 * i + 1] - 'A');
        const auto byte = static_cast<uint8_t>(high * 16 + low);
        if (i < kNameCharacters) {
            // Among the first 15 bytes only 0x21 to 0x7E are kept; spaces and other bytes are
            // dropped.
            if (byte > 0x20 && byte < 0x7F) out.push_back(static_cast<char>(byte));
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            out.push_back(':');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out.append(scope);
    return out;
}

// Prints the name at the cursor and moves past its encoded bytes. A cursor outside the message, a
// pointer at the name's start that points forward, or a malformed name each print an error line; a
// name hidden at this format is only skipped.
int PrintEncodedName(CPacket& packet, CDumpWriter& w, const BoundedReader& message, NameMode mode,
                     uint32_t format, std::string_view prefix) {
    CPacket& p = packet;
    const std::span<const uint8_t> bytes = message.Rest();
    // The cursor's offset in the message; a cursor outside it has no name.
    const BoundedReader here = p.Reader();
    if (here.Position() < message.Position() || here.Position() > message.End()) {
        return w.PrintError(kErrDecodeError, {}, true);
    }
    // The cursor's offset within the message, the frame DecodeName and its pointers use.
    const auto pos = static_cast<size_t>(here.Position() - message.Position());
    DecodedName name;
    const NameStatus status = DecodeName(bytes, pos, name);
    if (status == NameStatus::kWrongOffset) return w.PrintError(kErrWrongOffset, {}, true);
    if (status != NameStatus::kOk) return w.PrintError(kErrDecodeError, {}, true);
    if (!w.Shows(format)) return w.Skip(&p, name.encodedLength) ? 1 : 0;

    // Where the message starts in the writer's numbering: at writer offset 84 with pos 30 it is
    // 54, so pointer 12 is shown as "Position: 66".
    const int messageOffset = w.Offset() - static_cast<int>(pos);
    if (name.startsWithPointer) {
        // Here encodedLength is 2, just this field; its value is left out so the line can go on
        // with the pointer and position text at the full level.
        if (!w.PrintField16(
                &p, "Name offset",
                kDumpNoValue | kDumpNoLineEnd | AtLeast(kDumpLevelAll, LevelOf(format)))) {
            return w.PrintError(kErrUnexpectedEnd, {}, true);
        }
        if (w.Shows(kDumpLevelAll)) {
            w.TextPane() << static_cast<unsigned>(name.firstPointer) << " Bytes  (Position: "
                         << messageOffset + static_cast<int>(name.firstPointer) << ')';
            w.EndLine();
        }
        w.Indent();
        WriteNameText(w, name, prefix);
        w.EndLine();
    } else {
        // A name written out in full is shown on one line: its offset, its text, then its encoded
        // bytes in hex.
        w.PrintOffset(name.encodedLength, true);
        WriteNameText(w, name, prefix);
        w.PrintHexBytes(&p, name.encodedLength, true);
        w.EndLine();
    }
    PrintNameNote(w, name, mode);
    return 1;
}

// ---------------------------------------------------------------------------
// Info and dump functions

int info_DNS(CPacket* packet) { return NameServiceInfo(*packet, NameMode::kDns); }
// The four info functions share one routine and differ only in the mode; each dereferences the
// packet at once, so it must not be null.
int info_LLMNR(CPacket* packet) { return NameServiceInfo(*packet, NameMode::kLlmnr); }
int info_NetBIOS_NS(CPacket* packet) { return NameServiceInfo(*packet, NameMode::kNetbiosNs); }
int info_mDNS(CPacket* packet) { return NameServiceInfo(*packet, NameMode::kMdns); }

// Packet and writer are dereferenced at once, so callers pass non-null ones.
int dump_DNS(CPacket* packet, CDumpWriter* writer) {
    return NameServiceDump(*packet, *writer, NameMode::kDns);
}
int dump_LLMNR(CPacket* packet, CDumpWriter* writer) {
    return NameServiceDump(*packet, *writer, NameMode::kLlmnr);
}
int dump_NetBIOS_NS(CPacket* packet, CDumpWriter* writer) {
    return NameServiceDump(*packet, *writer, NameMode::kNetbiosNs);
}
int dump_mDNS(CPacket* packet, CDumpWriter* writer) {
    return NameServiceDump(*packet, *writer, NameMode::kMdns);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kDnsLibInfo; }

// Any manager is accepted, including null, which only turns learning off; the result is always 1.
int init_lib(IF_DecodeModuleManager* manager) {
    g_manager = manager;
    return 1;
}

namespace {

// Each entry ties a protocol name to its info and dump functions.
constexpr omDecodeProtocolEntry kDnsProtocols[] = {
    {"DNS", info_DNS, dump_DNS},
    {"LLMNR", info_LLMNR, dump_LLMNR},
    {"NetBIOS-NS", info_NetBIOS_NS, dump_NetBIOS_NS},
    {"mDNS", info_mDNS, dump_mDNS},
};

}  // namespace
}  // namespace DecodeDNS

const omDecodeLibInfo kDnsLibInfo{"#DecodeDNS", "DNS", "2007-02-01"};
// The entry count comes from the array's size, so adding a row to kDnsProtocols also updates it.
const omDecodeLibFuncs kDnsLibFuncs{DecodeDNS::init_lib, DecodeDNS::get_lib_info, nullptr,
                                    static_cast<uint32_t>(std::size(DecodeDNS::kDnsProtocols)),
                                    DecodeDNS::kDnsProtocols};
