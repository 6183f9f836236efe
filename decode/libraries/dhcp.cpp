/*
 * Decodes DHCP/BOOTP messages for the "bootps" and "bootpc" entries of kDhcpProtocols. info_bootps
 * reads the fixed BOOTP header and, once init_lib has stored a manager in g_manager, feeds the
 * address database: a reply copies a user-edited MAC name onto the assigned IPv4 address, and a
 * request offers its Host Name option as the MAC's user name. dump_bootps prints the fixed fields
 * through CDumpWriter and, when the magic cookie matches, hands the rest to PrintDhcpOptions. That
 * walk looks each code up in kDhcpOptions, checks its length against the table row and the chosen
 * OptionForm, and prints it either as one line or as a header line with an indented body. The
 * packet cursor moves only through the writer calls, so every path has to consume exactly the
 * option's bytes.
 */
#include "decode/libraries/dhcp.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "addressdb/address_info.h"
#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/duration_text.h"
#include "decode/libraries/arp.h"
#include "decode/packet.h"
#include "foundation/values/windows1252.h"

namespace DecodeDHCP {
namespace {

// ---------------------------------------------------------------------------
// Message layout

constexpr size_t kClientHardwareLength = 16;
constexpr size_t kServerNameLength = 64;
constexpr size_t kBootFileLength = 128;
// info_bootps learns nothing unless hlen equals this. The learning functions take only the first 6
// bytes of the 16-byte chaddr.
constexpr size_t kMacLength = 6;

// op, htype, hlen, hops, xid, secs, flags, ciaddr, yiaddr, siaddr, giaddr,
// chaddr (16), sname (64), file (128): 236 bytes; then the magic cookie and
// the options.
struct BootpHeader {
    uint8_t op = 0;
    uint8_t htype = 0;
    uint8_t hlen = 0;
    uint8_t hops = 0;
    uint32_t xid = 0;
    uint16_t secs = 0;
    uint16_t flags = 0;
    uint32_t ciaddr = 0;
    // Kept as raw bytes, not a number, so PacketOrderWord can build the database key in packet
    // byte order.
    std::span<const uint8_t> yiaddr;
    uint32_t siaddr = 0;
    uint32_t giaddr = 0;
    std::span<const uint8_t> chaddr;
    std::span<const uint8_t> sname;
    std::span<const uint8_t> file;

    // Reads the fields in wire order. The first short read stops the chain and returns false, with
    // the members read so far already set. The spans refer to the reader's bytes, so the header is
    // only usable while the packet data lives.
    bool Read(BoundedReader& in) {
        return in.ReadU8(op) && in.ReadU8(htype) && in.ReadU8(hlen) && in.ReadU8(hops) &&
               in.ReadU32(xid) && in.ReadU16(secs) && in.ReadU16(flags) && in.ReadU32(ciaddr) &&
               in.ReadBytes(4, yiaddr) && in.ReadU32(siaddr) && in.ReadU32(giaddr) &&
               in.ReadBytes(kClientHardwareLength, chaddr) &&
               in.ReadBytes(kServerNameLength, sname) && in.ReadBytes(kBootFileLength, file);
    }
};

// Adds up to 236 bytes: 4 one-byte fields, xid 4, secs 2, flags 2, four addresses 16, then chaddr
// 16, sname 64 and file 128. The magic cookie starts right after.
constexpr size_t kFixedPart = 236;
constexpr size_t kDumpMinimum = 8;  // op to secs: what the dump needs to start
constexpr uint8_t kBootRequest = 1;
constexpr uint8_t kBootReply = 2;
constexpr uint32_t kMagicCookie = 0x63825363;
constexpr size_t kCookieLength = 4;

// Pad and End are single bytes with no length byte, so both the dump and HostNameOption test for
// them before reading a length.
constexpr uint8_t kOptionPad = 0;
constexpr uint8_t kOptionEnd = 255;
constexpr uint8_t kOptionHostName = 12;
constexpr size_t kOptionHeader = 2;  // code, length

// ---------------------------------------------------------------------------
// Options of the dump

enum class OptionForm {
    kNumber,       // 1 to 4 bytes: the number; longer: like text
    kSignedTime,   // signed seconds and their duration
    kSeconds,      // seconds and their duration
    kFlag,         // "True" or "False"
    kAddresses,    // IPv4 addresses, one indented line each
    kText,         // the bytes as characters on the option's line
    kRoutePairs,   // per 8 bytes an address and a second one
    kMtuTable,     // "MTU Size" per 2 bytes
    kVendorBytes,  // a byte dump of 32 bytes a line
    kFqdn,         // flags, two response codes and the domain name
    kMulticast,    // 5 bytes: an address and a TTL; otherwise like text
    kNodeType,     // the number and the node letters
    kOverload,     // the number and which fields hold options
    kMessageType,  // the number and the DHCP message type
    kBytes,        // unknown options: the data as bytes
};

struct DhcpOption {
    uint8_t code;
    const char* label;
    // Subnet Mask has 6 here: 2 header bytes plus 4 data bytes. A flag has 3, meaning 1 data byte.
    uint8_t length;  // total length with code and length bytes; 0: any
    // PrintDhcpOption skips the whole option, without printing it, when the writer does not show
    // this level.
    uint8_t level;
    OptionForm form;
    const char* secondLabel = nullptr;  // the second address of a route pair
};

using F = OptionForm;
// OptionOf searches these rows in order. Codes with no row, such as 99 or 102, fall back to
// kUnknownOption and are shown as bytes.
constexpr DhcpOption kDhcpOptions[] = {
    {1, "Subnet Mask", 6, 0, F::kAddresses},
    {2, "Time Offset [s]", 6, 5, F::kSignedTime},
    {3, "Router", 0, 0, F::kAddresses},
    {4, "Time Server", 0, 5, F::kAddresses},
    {5, "IEN-116 Name Server", 0, 5, F::kAddresses},
    {6, "Domain Name Server", 0, 0, F::kAddresses},
    {7, "Log Server", 0, 5, F::kAddresses},
    {8, "Cookie/Quote Server", 0, 5, F::kAddresses},
    {9, "LPR Server", 0, 5, F::kAddresses},
    {10, "Impress Server", 0, 5, F::kAddresses},
    {11, "Resource Location Server", 0, 5, F::kAddresses},
    {12, "Host Name", 0, 0, F::kText},
    {13, "Boot File Size [*512 octets]", 4, 10, F::kNumber},
    {14, "Merit Dump File", 0, 5, F::kText},
    {15, "Domain Name", 0, 0, F::kText},
    {16, "Swap Server", 6, 5, F::kAddresses},
    {17, "Root Path", 0, 5, F::kText},
    {18, "Extensions Path", 0, 0, F::kText},
    {19, "IP Forwarding Enable", 3, 5, F::kFlag},
    {20, "Non-Local Source Routing Enable", 3, 5, F::kFlag},
    {21, "Policy Filter", 0, 5, F::kRoutePairs, "\tMask"},
    {22, "Maximum Datagram Reassembly Size", 4, 5, F::kNumber},
    {23, "Default IP Time-to-live", 3, 5, F::kNumber},
    {24, "Path MTU Aging Timeout", 6, 5, F::kNumber},
    {25, "Path MTU Table", 0, 5, F::kMtuTable},
    {26, "Interface MTU", 4, 5, F::kNumber},
    {27, "All Subnets are Local", 3, 5, F::kFlag},
    {28, "Broadcast Address", 6, 5, F::kAddresses},
    {29, "Perform Mask Discovery", 3, 5, F::kFlag},
    {30, "Mask Supplier", 3, 5, F::kFlag},
    {31, "Perform Router Discovery", 3, 5, F::kFlag},
    {32, "Router Solicitation Address", 6, 5, F::kAddresses},
    {33, "Static Route", 0, 5, F::kRoutePairs, "\tRouter"},
    {34, "Trailer Encapsulation", 3, 5, F::kFlag},
    {35, "ARP Cache Timeout [s]", 6, 5, F::kSeconds},
    {36, "Ethernet Encapsulation", 3, 5, F::kFlag},
    {37, "TCP Default TTL", 3, 5, F::kNumber},
    {38, "TCP Keepalive Interval [s]", 6, 5, F::kSeconds},
    {39, "TCP Keepalive Garbage", 3, 5, F::kFlag},
    {40, "Network Information Service Domain", 0, 0, F::kText},
    {41, "Network Information Servers (NIS)", 0, 5, F::kAddresses},
    {42, "Network Time Protocol Servers (NTP)", 0, 5, F::kAddresses},
    {43, "Vendor Specific Information", 0, 5, F::kVendorBytes},
    {44, "NetBIOS over TCP/IP Name Server (NBNS)", 0, 5, F::kAddresses},
    {45, "NetBIOS over TCP/IP Datagram Distribution Server (NBDD)", 0, 5, F::kAddresses},
    {46, "NetBIOS over TCP/IP Node Type", 3, 5, F::kNodeType},
    {47, "NetBIOS over TCP/IP Scope", 0, 5, F::kText},
    {48, "X Window System Font Server", 0, 5, F::kAddresses},
    {49, "X Window System Display Manager", 0, 5, F::kAddresses},
    {50, "Requested IP Address", 0, 0, F::kAddresses},
    {51, "IP Address Lease Time [s]", 6, 5, F::kSeconds},
    {52, "Option Overload", 3, 0, F::kOverload},
    {53, "DHCP Message Type", 3, 0, F::kMessageType},
    {54, "Server Identifier", 0, 5, F::kAddresses},
    {55, "Parameter Request List", 0, 5, F::kNumber},
    {56, "Message", 0, 5, F::kText},
    {57, "Maximum DHCP Message Size", 4, 5, F::kNumber},
    {58, "Renewal (T1) Time [s]", 6, 5, F::kSeconds},
    {59, "Rebinding (T2) Time [s]", 6, 5, F::kSeconds},
    {60, "Vendor class identifier", 0, 5, F::kText},
    {61, "Client-identifier", 0, 5, F::kText},
    {62, "NetWare/IP Domain Name", 0, 5, F::kText},
    {63, "NetWare/IP Information", 0, 5, F::kText},
    {64, "Network Information Service+ Domain", 0, 0, F::kText},
    {65, "Network Information Service+ Servers (NIS+)", 0, 5, F::kAddresses},
    {66, "TFTP server name", 0, 5, F::kText},
    {67, "Bootfile name", 0, 5, F::kText},
    {68, "Mobile IP Home Agent", 0, 5, F::kAddresses},
    {69, "Simple Mail Transport Protocol (SMTP) Server", 0, 5, F::kAddresses},
    {70, "Post Office Protocol (POP3) Server", 0, 5, F::kAddresses},
    {71, "Network News Transport Protocol (NNTP) Server", 0, 5, F::kAddresses},
    {72, "Default World Wide Web (WWW) Server", 0, 5, F::kAddresses},
    {73, "Default Finger Server", 0, 5, F::kAddresses},
    {74, "Default Internet Relay Chat (IRC) Server", 0, 5, F::kAddresses},
    {75, "StreetTalk Server", 0, 5, F::kAddresses},
    {76, "StreetTalk Directory Assistance (STDA) Server", 0, 5, F::kAddresses},
    {77, "User Class", 0, 5, F::kText},
    {78, "Directory Agent", 0, 5, F::kText},
    {79, "Service Scope", 0, 5, F::kText},
    {80, "Naming Authority", 0, 5, F::kText},
    {81, "Client Fully Qualified Domain Name", 0, 0, F::kFqdn},
    {82, "Circuit ID", 0, 5, F::kText},
    {83, "Agent Remote ID", 0, 5, F::kText},
    {84, "Agent Subnet Mask", 0, 5, F::kAddresses},
    {85, "NDS Servers", 0, 5, F::kAddresses},
    {86, "NDS Tree Name", 0, 5, F::kText},
    {87, "NDS Context", 0, 5, F::kText},
    {88, "IEEE 1003.1 POSIX Timezone", 0, 5, F::kText},
    {89, "FQDNs in DHCP options", 0, 5, F::kVendorBytes},
    {90, "Authentication", 0, 5, F::kText},
    {91, "Vines TCP/IP Server", 0, 5, F::kAddresses},
    {92, "DHCP Server Selection (rank)", 4, 5, F::kNumber},
    {93, "Client System Architecture", 4, 5, F::kNumber},
    {94, "Client Network Device Interface", 0, 5, F::kText},
    {95, "LDAP URLs", 0, 5, F::kText},
    {96, "IPv6 Router 6over4 Address", 0, 5, F::kAddresses},
    {97, "UUID/GUID-based Client Identifiers", 0, 5, F::kText},
    {98, "User Authentication Protocol", 0, 5, F::kText},
    {100, "Printer Name", 0, 5, F::kText},
    {101, "MDHCP Server Multicast Address", 0, 5, F::kMulticast},
    {110, "IPX Compatibility", 0, 5, F::kVendorBytes},
    {112, "NetInfo Parent Server Address", 0, 5, F::kAddresses},
    {113, "NetInfo Parent Server Tag", 0, 5, F::kText},
    {114, "URL", 0, 5, F::kText},
    {115, "DHCP Failover", 0, 5, F::kText},
    {116, "Auto-Configure", 3, 5, F::kFlag},
    {117, "Name Service Search", 0, 5, F::kText},
    {118, "Subnet Selection", 6, 5, F::kAddresses},
    {126, "Extended Parameter Request List", 0, 5, F::kText},
    {127, "Extended Option", 0, 5, F::kText},
};
// Its code field is never printed, because OpenOptionLine writes the code read from the packet.
// Level 0 and length 0 let any unknown option of any size through.
constexpr DhcpOption kUnknownOption{0, "Unknown option", 0, 0, F::kBytes};

// Linear search that returns the first row with a matching code. The result is a reference into
// static tables, so callers may keep it.
const DhcpOption& OptionOf(uint8_t code) {
    for (const DhcpOption& option : kDhcpOptions) {
        if (option.code == code) return option;
    }
    return kUnknownOption;
}

constexpr size_t kIp4Length = 4;
constexpr size_t kRoutePair = 8;
constexpr size_t kMtuSize = 2;
constexpr size_t kMaxNumberBytes = 4;
constexpr size_t kFqdnFixed = 3;      // flags, RCODE1, RCODE2
constexpr size_t kMulticastData = 5;  // address, TTL
constexpr unsigned kVendorBytesPerLine = 32;
// All four node bits set (0b1111). Anything above it, or 0, gets "?".
constexpr uint32_t kMaxNodeTypeBits = 15;

constexpr ValueNameRow kOpcodes[] = {
    {kBootRequest, "BOOTREQUEST"},
    {kBootReply, "BOOTREPLY"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

constexpr ValueNameRow kMessageTypes[] = {
    {1, "DHCP Discover"},
    {2, "DHCP Offer"},
    {3, "DHCP Request"},
    {4, "DHCP Decline"},
    {5, "DHCP Ack"},
    {6, "DHCP Nak"},
    {7, "DHCP Release"},
    {8, "DHCP Inform"},
    kDefaultNameFollows,
    {0, "Unknown Type"},
    {},
};

constexpr ValueNameRow kOverloads[] = {
    {1, "'file' field is used to hold options"},
    {2, "'sname' field is used to hold options"},
    {3, "'file' and 'sname' field are used to hold options"},
    kDefaultNameFollows,
    {0, "?"},
    {},
};

// 1 + 15 bits fill the 2 bytes that dump_bootps passes to PrintBitFields. The reserved bits show
// only at level 10.
constexpr BitGroup kFlagsGroups[] = {
    {.bitWidth = 1, .level = 5, .prefix = "Broadcast flag", .names = PackedNames("off\0on")},
    {.bitWidth = 15, .level = 10},  // reserved
};

// "B", "P", "M", "H" for the set bits 0 to 3, then "-node".
std::string NodeTypeText(uint32_t value) {
    std::string text;
    // 0 and values above 15 give "?-node". For example, 5 (bits 0 and 2) gives "BM-node" and 8
    // gives "H-node".
    if (value == 0 || value > kMaxNodeTypeBits) {
        text = "?";
    } else {
        constexpr char kLetters[] = "BPMH";
        for (unsigned bit = 0; bit < 4; ++bit) {
            if (value & (1u << bit)) text.push_back(kLetters[bit]);
        }
    }
    return text + "-node";
}

// A false result makes PrintDhcpOption reject the option, which ends the options dump with an
// error. For example, a Router option with 6 data bytes fails the multiple-of-4 test. Forms not
// listed take any length, including kMulticast, since FormOf already turned wrong multicast
// lengths into text.
bool DataFits(OptionForm form, size_t dataLength) {
    switch (form) {
        case F::kAddresses:
            return dataLength % kIp4Length == 0;
        case F::kRoutePairs:
            return dataLength % kRoutePair == 0;
        case F::kMtuTable:
            return dataLength % kMtuSize == 0;
        case F::kFqdn:
            return dataLength >= kFqdnFixed;
        default:
            return true;
    }
}

// How an option of this data length is printed: numbers longer than a word
// and multicast data of another length read like text.
OptionForm FormOf(const DhcpOption& option, size_t dataLength) {
    // For example, a Parameter Request List with 7 requested codes prints as text. One with 1 to 4
    // bytes prints as a single number.
    if (option.form == F::kNumber && dataLength > kMaxNumberBytes) return F::kText;
    if (option.form == F::kMulticast && dataLength != kMulticastData) return F::kText;
    return option.form;
}

// The first line of an option: offset prefix over `lineBytes`, the code, the
// separator and the label.
void OpenOptionLine(CDumpWriter& w, uint8_t code, const char* label, size_t lineBytes) {
    w.PrintOffset(lineBytes, true);
    w.TextPane() << static_cast<unsigned>(code) << w.Separator();
    CDumpWriter::WriteText(w.TextPane(), label);
}

// Printing these bytes as hex is also what moves the packet cursor past them. Callers pass either
// the whole option or only its 2-byte header.
void CloseOptionLine(CPacket& packet, CDumpWriter& w, size_t lineBytes) {
    w.PrintHexBytes(&packet, lineBytes, true);
    w.EndLine();
}

// The value of a one-line option after its label.
void WriteOneLineValue(CDumpWriter& w, OptionForm form, std::span<const uint8_t> data) {
    rtfstream& text = w.TextPane();
    // Text is written even when empty, so a zero-length text option still shows its separator.
    if (form == F::kText) {
        text << w.Separator();
        CDumpWriter::EscapeText(text, data);
        return;
    }
    // An empty number, flag or time prints only the label.
    if (data.empty()) return;
    const BoundedReader in(data);
    uint64_t value = 0;
    // Reads all 1 to 4 data bytes as one unsigned value. FormOf and the table lengths keep
    // one-line numeric forms within 4 bytes.
    if (!in.PeekUnsigned(0, data.size(), true, value)) return;
    text << w.Separator();
    switch (form) {
        case F::kFlag:
            text << (value ? "True" : "False");
            return;
        case F::kSignedTime: {
            // Takes the low 32 bits as signed, so 0xFFFFF1F0 reads as -3600. That value is then
            // sign-extended and passed as uint64 together with kDurationSigned.
            const auto seconds = static_cast<int32_t>(static_cast<uint32_t>(value));
            text << seconds << "  (";
            text.WriteUtf8(FormatDuration(static_cast<uint64_t>(int64_t{seconds}), kUnitSeconds,
                                          kDurationWords, kDurationSigned)
                               .View());
            text << ')';
            return;
        }
        case F::kSeconds:
            text << static_cast<unsigned long long>(value) << "  (";
            text.WriteUtf8(FormatDuration(value, kUnitSeconds, kDurationWords).View());
            text << ')';
            return;
        default:
            break;
    }
    text << static_cast<unsigned long long>(value);
    // The notes below look up the value truncated to 32 bits, which covers every one-line form.
    const auto number = static_cast<uint32_t>(value);
    if (form == F::kNodeType) w.AppendNote(NodeTypeText(number));
    if (form == F::kOverload) w.AppendNote(LookupValueName(kOverloads, number).value_or("?"));
    if (form == F::kMessageType) {
        w.AppendNote(LookupValueName(kMessageTypes, number).value_or("Unknown Type"));
    }
}

// Any form not listed here gets a header line holding code, length and label, followed by an
// indented body from PrintOptionBody.
bool IsOneLine(OptionForm form) {
    switch (form) {
        case F::kNumber:
        case F::kSignedTime:
        case F::kSeconds:
        case F::kFlag:
        case F::kText:
        case F::kNodeType:
        case F::kOverload:
        case F::kMessageType:
            return true;
        default:
            return false;
    }
}

// The lines under an option's first line; false when a field is not captured.
bool PrintOptionBody(CPacket& packet, CDumpWriter& w, const DhcpOption& option, OptionForm form,
                     size_t dataLength, uint32_t level) {
    // Each loop step consumes one item from the packet. Because DataFits made dataLength a whole
    // multiple of the item size, the loops stop exactly at the option's end. Zero-length data
    // prints no lines and succeeds.
    switch (form) {
        case F::kAddresses:
            for (size_t done = 0; done < dataLength; done += kIp4Length) {
                if (!w.PrintIp4Address(&packet, nullptr, level)) return false;
            }
            return true;
        case F::kRoutePairs:
            for (size_t done = 0; done < dataLength; done += kRoutePair) {
                if (!w.PrintIp4Address(&packet, nullptr, level) ||
                    !w.PrintIp4Address(&packet, option.secondLabel, level | kDumpLabelInline)) {
                    return false;
                }
            }
            return true;
        case F::kMtuTable:
            for (size_t done = 0; done < dataLength; done += kMtuSize) {
                if (!w.PrintField16(&packet, "MTU Size", level)) return false;
            }
            return true;
        // DumpBytes returns 0 when the bytes cannot be dumped, which is treated as not captured.
        case F::kVendorBytes:
            return w.DumpBytes(level, &packet, dataLength, kVendorBytesPerLine,
                               kDumpGroupsPerLine) != 0;
        case F::kFqdn:
            // The first byte is shown as True/False. The two RCODE bytes appear only at
            // kDumpLevelAll, yet they still consume their bytes.
            if (!w.PrintField8(&packet,
                               "Server responsible for updating the FQDN to IP address mapping",
                               level | kDumpTrueFalse) ||
                !w.PrintField8(&packet, "RCODE1", kDumpLevelAll) ||
                !w.PrintField8(&packet, "RCODE2", kDumpLevelAll)) {
                return false;
            }
            w.PrintText(level, "Domain Name");
            // With exactly 3 data bytes there is no name, and DumpBytes is not called for zero
            // bytes.
            return dataLength == kFqdnFixed ||
                   w.DumpBytes(level, &packet, dataLength - kFqdnFixed, kDumpBytesPerLine,
                               kDumpGroupsPerLine) != 0;
        case F::kMulticast:
            return w.PrintIp4Address(&packet, nullptr, level) &&
                   w.PrintField8(&packet, "TTL", level);
        default:
            // Unknown options with no data are accepted without a dump call.
            return dataLength == 0 || w.DumpBytes(level, &packet, dataLength, kDumpBytesPerLine,
                                                  kDumpGroupsPerLine) != 0;
    }
}

// One option with the cursor at its code and `left` bytes of options to
// go; false when it cannot be printed.
bool PrintDhcpOption(CPacket& packet, CDumpWriter& w, size_t left) {
    // `in` is a copy used only to look ahead; the packet cursor moves only through the writer
    // calls below. For example, 03 04 c0 a8 00 01 is Router with 4 data bytes, total 6: a header
    // line and one address line. 01 05 followed by 5 bytes gives total 7, not 6, so it is
    // rejected.
    BoundedReader in = packet.Reader();
    uint8_t code = 0;
    if (!in.ReadU8(code)) return false;
    if (code == kOptionPad) return w.PrintField8(&packet, "Pad", kDumpLabelAfter | kDumpLevelAll);
    if (code == kOptionEnd)
        return w.PrintField8(&packet, "End", kDumpLabelAfter | kDumpLevelMinimum);

    uint8_t lengthByte = 0;
    std::span<const uint8_t> data;
    // Fails when the length byte points past the captured data.
    if (!in.ReadU8(lengthByte) || !in.ReadBytes(lengthByte, data)) return false;
    const size_t total = kOptionHeader + data.size();
    const DhcpOption& option = OptionOf(code);
    const OptionForm form = FormOf(option, data.size());
    // Also rejects an option that runs past the logical end (total > left). This way the caller's
    // loop can never step beyond it.
    if (total > left || (option.length != 0 && total != option.length) ||
        !DataFits(form, data.size())) {
        return false;
    }
    const uint32_t level = option.level;
    // Skipping the total keeps the cursor in step with the next option even though nothing is
    // printed.
    if (!w.Shows(level)) return w.Skip(&packet, total);

    if (IsOneLine(form)) {
        OpenOptionLine(w, code, option.label, total);
        WriteOneLineValue(w, form, data);
        CloseOptionLine(packet, w, total);
        return true;
    }
    // Only the code and length bytes go on the first line. The data bytes are left for
    // PrintOptionBody to consume.
    OpenOptionLine(w, code, option.label, kOptionHeader);
    CloseOptionLine(packet, w, kOptionHeader);
    w.RaiseIndent();
    const bool printed = PrintOptionBody(packet, w, option, form, data.size(), level);
    w.LowerIndent();
    return printed;
}

// The options up to the logical end; false after printing the error line.
bool PrintDhcpOptions(CPacket& packet, CDumpWriter& w) {
    // Runs to the logical end, not to the End option. Pad bytes after End are therefore printed
    // too, as "Pad" lines at kDumpLevelAll.
    w.PrintTitle("Options:");
    w.RaiseIndent();
    while (packet.LogicalBytesLeft() > 0) {
        // Each successful call advances the cursor by at least one byte, so the loop terminates.
        if (!PrintDhcpOption(packet, w, packet.LogicalBytesLeft())) {
            w.PrintError(kErrDecodeError, "DHCP options", true);
            return false;
        }
    }
    w.LowerIndent();
    return true;
}

// Set only by init_lib. info_bootps does no learning while it is null.
IF_DecodeModuleManager* g_manager = nullptr;

// ---------------------------------------------------------------------------
// Learning

uint32_t PacketOrderWord(std::span<const uint8_t> address) {
    uint32_t word = 0;
    std::memcpy(&word, address.data(), sizeof word);
    return word;
}

// The text of the first Host Name option of a request, or none.
std::optional<std::string> HostNameOption(BoundedReader options) {
    uint32_t cookie = 0;
    if (options.Left() <= kCookieLength || !options.ReadU32(cookie) || cookie != kMagicCookie) {
        return std::nullopt;
    }
    // Needs 2 bytes per option. A lone final byte, even End, is not read.
    while (options.Left() >= kOptionHeader) {
        uint8_t code = 0;
        uint8_t length = 0;
        std::span<const uint8_t> data;
        if (!options.ReadU8(code)) break;
        // Pad and End have no length byte.
        if (code == kOptionPad) continue;
        if (code == kOptionEnd) break;
        // A truncated option ends the search with no name.
        if (!options.ReadU8(length) || !options.ReadBytes(length, data)) break;
        // Options other than Host Name are skipped by their length, so only the first Host Name
        // counts.
        if (code != kOptionHostName) continue;
        // Some clients end the name with a zero byte; an empty name names nothing.
        std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        // For example, the data 'a' 'l' 'p' 'h' 'a' 00 gives "alpha". Bytes after the first zero
        // are dropped.
        text = text.substr(0, text.find('\0'));
        if (text.empty()) return std::nullopt;
        // The name bytes are taken as Windows-1252 and converted to UTF-8.
        return Windows1252ToUtf8(text);
    }
    return std::nullopt;
}

void LearnFromReply(const BootpHeader& bootp) {
    // An unassigned address (all zero) or automatic updates being off stops learning here.
    if (PacketOrderWord(bootp.yiaddr) == 0 || !g_manager->AutoAddrUpdate()) return;
    CAddrInfo* mac = g_manager->FindMacAddrInfo(bootp.chaddr.first<kMacLength>());
    // Only a MAC name that carries the user-edited flag is copied onto the IPv4 entry.
    if (!(mac->Flags() & kAddrUserNameEdited)) return;
    CAddrInfo* address = g_manager->FindIp4AddrInfo(PacketOrderWord(bootp.yiaddr));
    // Placeholder IPv4 entries keep their name.
    if (address->IsPlaceholder()) return;
    address->SetSystemName(mac->GetUserName().view());
}

void LearnFromRequest(const BootpHeader& bootp, const BoundedReader& options) {
    CAddrInfo* mac = g_manager->FindMacAddrInfo(bootp.chaddr.first<kMacLength>());
    // The request's host name never overwrites a user-edited MAC name and is never set on a
    // placeholder entry.
    if (mac->Flags() & (kAddrPlaceholder | kAddrUserNameEdited)) return;
    if (const std::optional<std::string> name = HostNameOption(options)) mac->SetUserName(*name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Info and dump functions

int info_bootps(CPacket* packet) {
    CPacket& p = *packet;
    // Without decodeInfo there is nothing to record, and 0 is returned.
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    BootpHeader bootp;
    if (!bootp.Read(in)) {
        // A header shorter than 236 bytes marks the higher layers unknown and returns 0.
        p.decodeInfo->MarkLayersUnknownFrom(kLayerHigher);
        return 0;
    }
    // Any hardware address length other than 6 is still accepted (1). It is checked before the
    // opcode, so such a message skips both the opcode test and learning.
    if (bootp.hlen != kMacLength) return 1;
    if (bootp.op != kBootRequest && bootp.op != kBootReply) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerHigher);
        return 0;
    }
    if (!g_manager) return 1;
    if (bootp.op == kBootReply) {
        LearnFromReply(bootp);
    } else {
        BoundedReader options = p.LogicalReader();
        // The options start after the 236 fixed bytes of the logical data. If they are not there,
        // nothing is learned from the request.
        if (options.Skip(kFixedPart)) LearnFromRequest(bootp, options);
    }
    return 1;
}

int dump_bootps(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Fewer than 8 bytes yields only an error line.
    if (!p.Reader().Has(kDumpMinimum)) return w.PrintError(kErrUnexpectedEnd);

    w.PrintTitle("DHCP/BOOTP - Dynamic Host Configuration Protocol", RtfColorBlack);
    w.RaiseIndent();
    const MaskedField opcode{
        .width = 1, .format = kDumpLevelCommon, .mask = 0xFF, .label = "Opcode", .names = kOpcodes};
    const MaskedField hardwareType{.width = 1,
                                   .format = kDumpLevelCommon,
                                   .mask = 0xFF,
                                   .label = "Hardware Type",
                                   .names = DecodeARP::HardwareTypeNames()};
    uint32_t hlen = 0;
    const bool fixed = w.PrintMaskedField(&p, opcode) && w.PrintMaskedField(&p, hardwareType) &&
                       w.PrintField8(&p, "Hardware Address Length", kDumpLevelAll, &hlen) &&
                       w.PrintField8(&p, "Hops", kDumpLevelAll) &&
                       w.PrintField32(&p, "Transaction ID", kDumpLevelAll) &&
                       w.PrintField16(&p, "Seconds since boot", kDumpLevelAll) &&
                       w.PrintBitFields(&p, 2, "Flags", kDumpLevelAll, kFlagsGroups) &&
                       w.PrintIp4Address(&p, "Client IP address", kDumpLevelCommon) &&
                       w.PrintIp4Address(&p, "Assigned Client IP address", kDumpLevelCommon) &&
                       w.PrintIp4Address(&p, "Server IP address", kDumpLevelCommon) &&
                       w.PrintIp4Address(&p, "Gateway IP address", kDumpLevelCommon);
    // All 208 bytes of chaddr, sname and file (16 + 64 + 128) must be captured before any of them
    // is printed.
    if (!fixed || !p.Reader().Has(kClientHardwareLength + kServerNameLength + kBootFileLength)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }

    // hlen comes from the printed length field and is capped at the 16-byte field. For example,
    // hlen 6 prints 6 address bytes and dumps 10 as unused. hlen 0 dumps all 16 as unused, and
    // hlen 40 uses all 16.
    const size_t used = std::min<size_t>(hlen, kClientHardwareLength);
    if (used > 0 && !w.PrintBytes(&p, "Client hardware address", used, kDumpLevelCommon)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    if (used < kClientHardwareLength) {
        w.RaiseIndent();
        w.PrintText(kDumpLevelAll, "Unused hw address");
        const bool dumped =
            w.DumpBytes(kDumpIndentBlock | kDumpLevelAll, &p, kClientHardwareLength - used,
                        kDumpBytesPerLine, kDumpGroupsPerLine) != 0;
        w.LowerIndent();
        if (!dumped) return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    w.PrintText(kDumpLevelCommon, "Server name");
    if (!w.DumpBytesAtLevel(kDumpIndentBlock | kDumpLevelCommon, &p, kServerNameLength)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    w.PrintText(kDumpLevelCommon, "Boot file name");
    if (!w.DumpBytesAtLevel(kDumpIndentBlock | kDumpLevelCommon, &p, kBootFileLength)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }

    // Options are read only within the logical bytes. A message that ends after the file field has
    // no cookie and no options.
    if (p.LogicalBytesLeft() > 0) {
        uint32_t cookie = 0;
        if (!w.PrintField32(&p, "Magic cookie", kDumpHex | kDumpLevelAll, &cookie)) {
            return w.PrintError(kErrUnexpectedEnd, {}, true);
        }
        if (cookie == kMagicCookie) {
            // PrintDhcpOptions has already printed the error line, so only the result code is
            // returned here.
            if (!PrintDhcpOptions(p, w)) return kDumpResultError;
        } else {
            // With an unknown cookie the remaining bytes are left undecoded.
            w.PrintText(kDumpLevelMinimum, "Unknown magic cookie");
        }
    }
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kDhcpLibInfo; }

// Stores the manager for the learning code and always returns 1.
int init_lib(IF_DecodeModuleManager* manager) {
    g_manager = manager;
    return 1;
}

namespace {

// Both ports use the same info and dump functions.
constexpr omDecodeProtocolEntry kDhcpProtocols[] = {
    {"bootps", info_bootps, dump_bootps},
    {"bootpc", info_bootps, dump_bootps},
};

}  // namespace
}  // namespace DecodeDHCP

const omDecodeLibInfo kDhcpLibInfo{"#DecodeDHCP", "DHCP", "2005-03-01"};
// The protocol count comes from the table via std::size, so adding a row needs no other change.
const omDecodeLibFuncs kDhcpLibFuncs{DecodeDHCP::init_lib, DecodeDHCP::get_lib_info, nullptr,
                                     static_cast<uint32_t>(std::size(DecodeDHCP::kDhcpProtocols)),
                                     DecodeDHCP::kDhcpProtocols};
