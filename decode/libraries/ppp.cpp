/*
 * Decodes PPP frames and the PPP control protocols LCP, IPCP, CCP, CHAP and CBCP for the decode
 * library framework. info_PPP and dump_PPP read the protocol field with ReadProtocolField, look
 * the number up in g_protocols and hand the rest of the packet to the matching entry. The LCP,
 * IPCP and CCP dumps share DumpControlPacket, which walks the options with PrintOption and picks
 * how each value is shown from the protocol's OptionRow table. info_IPCP names addresses
 * acknowledged in IPCP through the manager. init_lib must run first: it fills g_protocols and sets
 * g_manager, and without g_manager info_IPCP learns nothing.
 */
#include "decode/libraries/ppp.h"

#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

#include "addressdb/address_info.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem_map.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodePPP {
namespace {

// ---------------------------------------------------------------------------
// Frame and packet layouts

// HDLC-like framing (RFC 1662) puts the address 0xFF and the control 0x03
// before the protocol field; PPP in enhanced GRE usually keeps them. Read as
// a compressed protocol field they would give 0xFF, so they are skipped.
constexpr uint8_t kHdlcAddress = 0xFF;
constexpr uint8_t kHdlcControl = 0x03;
// The two framing bytes that ReadProtocolField skips when both are present.
constexpr size_t kHdlcHeader = 2;
// info_PPP and dump_PPP both need this many captured bytes before they try to read the protocol
// field.
constexpr size_t kMinimumFrame = 2;
// The datagram protocols 0x00FB to 0x00FF carry compressed data.
constexpr uint32_t kFirstCompressedDatagram = 0xFB;
constexpr uint32_t kLastCompressedDatagram = 0xFF;
// Code-Reject carries an LCP packet, so DumpControlPacket hands its data to the entry for this
// number.
constexpr uint32_t kLcpProtocol = 0xC021;

// Code, identifier, length (counting these 4 bytes); then the data.
constexpr size_t kControlHeader = 4;
// An option: type, length (counting these 2 bytes), value.
constexpr size_t kOptionHeader = 2;

// Codes 3 and 10 have no enumerator; the switches use them as literals, and kControlCodes names
// them.
enum ControlCode : uint32_t {
    kConfigureRequest = 1,
    kConfigureAck = 2,
    kConfigureReject = 4,
    kTerminateRequest = 5,
    kTerminateAck = 6,
    kCodeReject = 7,
    kProtocolReject = 8,
    kEchoRequest = 9,
    kDiscardRequest = 11,
    kIdentification = 12,
    kTimeRemaining = 13,
    kResetRequest = 14,
    kResetAck = 15,
};

// The codes dump_CHAP branches on.
enum ChapCode : uint32_t { kChallenge = 1, kResponse = 2, kSuccess = 3, kFailure = 4 };

// The 4-byte header shared by the LCP, IPCP, CCP, CHAP and CBCP packets.
struct ControlHeader {
    uint8_t code = 0;
    uint8_t identifier = 0;
    uint16_t length = 0;

    // Short-circuits: false as soon as a field is not captured. Callers pass a copy of the packet
    // reader, so the packet cursor stays put.
    bool Read(BoundedReader& in) {
        return in.ReadU8(code) && in.ReadU8(identifier) && in.ReadU16(length);
    }
};

// The protocol field at `in`: one byte when the first is odd (compressed),
// else two; FF 03 before it are skipped. False when it is not captured.
bool ReadProtocolField(BoundedReader& in, uint32_t& protocol, size_t& width) {
    uint8_t first = 0;
    uint8_t second = 0;
    // Both bytes must be present and match. A frame such as FF 21 skips nothing: 0xFF is odd, so
    // it reads as the one-byte protocol 0xFF.
    if (in.PeekU8(0, first) && in.PeekU8(1, second) && first == kHdlcAddress &&
        second == kHdlcControl) {
        if (!in.Skip(kHdlcHeader)) return false;
    }
    if (!in.PeekU8(0, first)) return false;
    // Example: 21 is odd, so width 1 and protocol 0x21 (IPv4). C0 21 starts even, so width 2 and
    // protocol 0xC021 (LCP).
    width = (first & 0x01) ? 1 : 2;
    uint64_t value = 0;
    // The value is peeked as a whole first, so a field that is only partly captured consumes
    // nothing. dump_PPP uses `width` to tell whether FF 03 were skipped.
    if (!in.PeekUnsigned(0, width, true, value) || !in.Skip(width)) return false;
    protocol = static_cast<uint32_t>(value);
    return true;
}

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "PPP";
// The bucket count passed to the g_protocols map below.
constexpr uint32_t kProtocolBuckets = 29;

struct ProtocolRow {
    uint32_t number;
    const char* name;
    const char* description = nullptr;  // the name when absent
};

// 23 protocol numbers. The rows named LCP, IPCP, CCP, CHAP and CBCP share their names with the
// entries of kPppProtocols at the end of this file.
constexpr ProtocolRow kProtocolRows[] = {
    {0x0001, "Padding Protocol"},
    {0x0021, "IPv4"},
    {0x0023, "ISO Network Layer"},
    {0x0029, "Appletalk"},
    {0x002B, "IPX", "Novell IPX"},
    {0x002D, "Compressed TCP"},
    {0x002F, "Uncompressed TCP"},
    {0x003F, "NetBIOS", "NetBIOS Frame Protocol"},
    {0x007D, "PPP Control Escape"},
    {0x00CF, "PPP NLPID"},
    {0x00FB, "PPPILC", "PPP Individual link compressed datagram"},
    {0x00FD, "PPPCP", "PPP Compressed datagram"},
    {0x00FF, "PPPUC", "PPP Uncompressed datagram"},
    {0x8021, "IPCP"},
    {0x8029, "ATCP", "Appletalk Control Protocol"},
    {0x802B, "IPXCP", "IPX Control Protocol"},
    {0x803F, "NBFCP", "NetBIOS Frame Control Protocol"},
    {0x80FD, "CCP", "Compression Control Protocol"},
    {0xC021, "LCP", "Link Control Protocol"},
    {0xC023, "PAP", "Password Authentication Protocol"},
    {0xC025, "LQR", "Link Quality Report"},
    {0xC029, "CBCP", "Call-Back Control Protocol"},
    {0xC223, "CHAP"},
};

// Filled once by init_lib. info_PPP, dump_PPP and DumpControlPacket look protocol numbers up here.
omDecodeDataElemMap g_protocols(kProtocolBuckets);

// ---------------------------------------------------------------------------
// Name tables of the dumps

constexpr ValueNameRow kControlCodes[] = {
    {0, "Vendor Specific"},
    {1, "Configure-Request"},
    {2, "Configure-Ack"},
    {3, "Configure-Nak"},
    {4, "Configure-Reject"},
    {5, "Terminate-Request"},
    {6, "Terminate-Ack"},
    {7, "Code-Reject"},
    {8, "Protocol-Reject"},
    {9, "Echo-Request"},
    {10, "Echo-Reply"},
    {11, "Discard-Request"},
    {12, "Identification"},
    {13, "Time-Remaining"},
    {14, "Reset-Request"},
    {15, "Reset-Ack"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

// CHAP codes 1 to 4. Any other code gets the default row.
constexpr ValueNameRow kChapCodes[] = {
    {kChallenge, "Challenge"},
    {kResponse, "Response"},
    {kSuccess, "Success"},
    {kFailure, "Failure"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

constexpr ValueNameRow kCbcpCodes[] = {
    {1, "Callback Request"}, {2, "Callback Response"}, {3, "Callback Ack"},
    kDefaultNameFollows,     {0, "Unknown Code"},      {},
};

// The CBCP option types. PrintCallbackOption expects a delay byte for types 2 to 4 only.
constexpr ValueNameRow kCallbackTypes[] = {
    {1, "No callback"},
    {2, "Callback to a user-specifiable number"},
    {3, "Callback to a pre-specified or administrator specified number"},
    {4, "Callback to any of a list of numbers"},
    kDefaultNameFollows,
    {0, "Unknown Option"},
    {},
};

constexpr ValueNameRow kCallbackAddressTypes[] = {
    {1, "PSTN/ISDN"},
    kDefaultNameFollows,
    {0, "Unknown Type"},
    {},
};

// Has no default row, so an unlisted protocol number gets no note after its hex value.
constexpr ValueNameRow kAuthenticationProtocols[] = {
    {0xC023, "PAP"},
    {0xC025, "Link Quality Report"},
    {0xC223, "CHAP"},
    {},
};

// Names the one byte that may follow 0xC223 in an LCP Authentication-Protocol option.
constexpr ValueNameRow kChapAlgorithms[] = {
    {5, "CHAP with MD5"}, {6, "SHA-1"}, {128, "MS-CHAP"}, {129, "MS-CHAP-2"}, {},
};

// Named after the 2-byte protocol of the IPCP IP-Compression-Protocol option.
constexpr ValueNameRow kIpCompressionProtocols[] = {
    {0x0003, "Robust Header Compression"},
    {0x002D, "Van Jacobson Compressed TCP/IP"},
    {0x0061, "IP Header Compression"},
    {},
};

// Options: how the value after type and length is shown.
enum class OptionValue { Plain, Protocol, IpCompression, Ip4Address };

// requiredLength counts the option's type and length bytes too. Maximum-Receive-Unit's 4 is a
// 2-byte value, Magic-Number's 6 a 4-byte value, and 2 means no value. Any other length makes
// PrintOption fail the whole option walk.
struct OptionRow {
    uint32_t type;
    const char* name;
    OptionValue value = OptionValue::Plain;
    int requiredLength = -1;  // the only option length allowed; -1 any
};

// Only Authentication-Protocol and Quality-Protocol show their value as a protocol number. Types
// not listed get kUnknownOption.
constexpr OptionRow kLcpOptions[] = {
    {0, "Vendor Specific"},
    {1, "Maximum-Receive-Unit", OptionValue::Plain, 4},
    {2, "Async-Control-Character-Map"},
    {3, "Authentication-Protocol", OptionValue::Protocol},
    {4, "Quality-Protocol", OptionValue::Protocol},
    {5, "Magic-Number", OptionValue::Plain, 6},
    {6, "DEPRECATED (Quality-Protocol)"},
    {7, "Protocol-Field-Compression", OptionValue::Plain, 2},
    {8, "Address-and-Control-Field-Compression", OptionValue::Plain, 2},
    {9, "FCS-Alternatives"},
    {10, "Self-Describing-Pad"},
    {11, "Numbered-Mode"},
    {12, "DEPRECATED (Multi-Link-Procedure)"},
    {13, "Callback"},
    {14, "DEPRECATED (Connect-Time)"},
    {15, "DEPRECATED (Compound-Frames)"},
    {16, "DEPRECATED (Nominal-Data-Encapsulation)"},
    {17, "Multilink-MRRU"},
    {18, "Multilink-Short-Sequence-Number-Header"},
    {19, "Multilink-Endpoint-Discriminator"},
    {20, "Proprietary"},
    {21, "DCE-Identifier"},
    {22, "Multi-Link-Plus-Procedure"},
    {23, "Link Discriminator for BACP"},
    {24, "LCP-Authentication-Option"},
    {25, "Consistent Overhead Byte Stuffing (COBS)"},
    {26, "Prefix elision"},
    {27, "Multilink header format"},
    {28, "Internationalization"},
    {29, "Simple Data Link on SONET/SDH"},
};

// Every named IPCP option except type 2 shows its value as an IPv4 address when it has 4 bytes.
constexpr OptionRow kIpcpOptions[] = {
    {1, "IP-Addresses (deprecated)", OptionValue::Ip4Address},
    {2, "IP-Compression-Protocol", OptionValue::IpCompression},
    {3, "IP-Address", OptionValue::Ip4Address},
    {4, "Mobile-IPv4", OptionValue::Ip4Address},
    {0x81, "Primary DNS Server Address", OptionValue::Ip4Address},
    {0x82, "Primary NBNS Server Address", OptionValue::Ip4Address},
    {0x83, "Secondary DNS Server Address", OptionValue::Ip4Address},
    {0x84, "Secondary NBNS Server Address", OptionValue::Ip4Address},
};
// IPCP options without a name show an address too when they have its length.
constexpr OptionRow kUnknownIpcpOption{0, "Unknown option", OptionValue::Ip4Address};

// Every CCP option is shown as a plain value of any length.
constexpr OptionRow kCcpOptions[] = {
    {0, "OUI"},
    {1, "Predictor type 1"},
    {2, "Predictor type 2"},
    {3, "Puddle Jumper"},
    {16, "Hewlett-Packard PPC"},
    {17, "Stac Electronics LZS"},
    {18, "Microsoft PPC"},
    {19, "Gandalf FZA"},
    {20, "V.42bis compression"},
    {21, "BSD Compress"},
    {23, "LZS-DCP"},
    {24, "MVRCA (Magnalink)"},
    {26, "Deflate"},
    {27, "V.44/LZJH Compression Protocol"},
};
// Shared by LCP and CCP for types missing from their tables: a plain value of any length.
constexpr OptionRow kUnknownOption{0, "Unknown option"};

// Bundles what DumpControlPacket needs for one protocol: its title, its option table and its
// fallback row.
struct ControlProtocol {
    const char* title;
    std::span<const OptionRow> options;
    const OptionRow& unknownOption;
};

constexpr ControlProtocol kLcp{"LCP - Link Control Protocol", kLcpOptions, kUnknownOption};
constexpr ControlProtocol kIpcp{"IPCP - Internet Protocol Control Protocol", kIpcpOptions,
                                kUnknownIpcpOption};
constexpr ControlProtocol kCcp{"CCP - Compression Control Protocol", kCcpOptions, kUnknownOption};

// A linear search that returns the first row with the type, else the protocol's fallback row, so
// it never returns null.
const OptionRow& OptionRowOf(const ControlProtocol& protocol, uint8_t type) {
    for (const OptionRow& row : protocol.options) {
        if (row.type == type) return row;
    }
    return protocol.unknownOption;
}

// ---------------------------------------------------------------------------
// IPCP address learning

struct AddressRole {
    uint8_t type;
    const char* role;
};

// Types 3 and 4 both name the local address. Type 1 has no role, so its addresses are never
// learned.
constexpr AddressRole kAddressRoles[] = {
    {3, "Local IP"},        {4, "Local IP"},         {0x81, "Primary DNS"},
    {0x82, "Primary NBNS"}, {0x83, "Secondary DNS"}, {0x84, "Secondary NBNS"},
};

// 4 header bytes plus one 6-byte address option.
constexpr size_t kIpcpLearningMinimum = 10;  // header and one address option
constexpr size_t kAddressOption = 6;         // type, length, IPv4 address

// Null for any type without a role, and info_IPCP then skips the option.
const char* RoleOf(uint8_t type) {
    for (const AddressRole& row : kAddressRoles) {
        if (row.type == type) return row.role;
    }
    return nullptr;
}

// Set by init_lib. Only info_IPCP uses it, and only after checking that it is not null.
IF_DecodeModuleManager* g_manager = nullptr;

// Callers pass exactly 4 bytes. They are copied as they lie in the packet, without reordering.
void LearnAddressRole(const char* role, std::span<const uint8_t> value) {
    uint32_t address = 0;
    std::memcpy(&address, value.data(), sizeof address);
    // An all-zero address is never named.
    if (address == 0) return;
    CAddrInfo* info = g_manager->FindIp4AddrInfo(address);
    // Only an existing, non-placeholder entry without a system name gets the role, so the first
    // role learned for an address stays.
    if (!info || info->IsPlaceholder() || (info->Flags() & kAddrSystemNameSet)) return;
    info->SetSystemName(role);
}

// ---------------------------------------------------------------------------
// Dump helpers

int PrintBlockError(CDumpWriter& w, int code, std::string_view detail = {}) {
    return w.PrintError(code, detail, true);
}

// A field and its name from a table, on one line.
bool PrintNamedField(CPacket& packet, CDumpWriter& w, unsigned width, const char* label,
                     uint32_t format, std::span<const ValueNameRow> names,
                     uint32_t* out = nullptr) {
    // PrintMaskedField returns nonzero on success. `out`, when given, receives the field's value.
    return w.PrintMaskedField(&packet,
                              {.width = width, .format = format, .label = label, .names = names},
                              out) != 0;
}

// The header start's logical end: `length` bytes from `start`, at most the
// frame end. True when the length reaches past the captured bytes.
bool SetLogicalEndFrom(CPacket& packet, const BoundedReader& start, size_t length) {
    const BoundedReader here = packet.Reader();
    // Length counts from the code byte, so the cursor is moved back to `start` while the length is
    // set. It is then restored past the printed header fields.
    packet.Commit(start);
    packet.SetLogicalLength(length);
    packet.Commit(here);
    // Example: Length 20 with 16 bytes captured from the code byte on returns true, and the
    // logical end stays at the frame end.
    return length > start.Left();
}

// A title and the bytes up to the logical end as a block, when there are any.
void PrintBlockToEnd(CPacket& packet, CDumpWriter& w, std::string_view title,
                     uint32_t format = kDumpLevelMinimum) {
    // With nothing left, not even the title is printed.
    if (packet.LogicalBytesLeft() == 0) return;
    w.PrintText(format, title);
    w.DumpBytes(format, &packet, 0, kDumpBytesPerLine, 1);
}

// The value of a plain option of `valueLength` bytes after its line start.
bool PrintPlainValue(CPacket& packet, CDumpWriter& w, size_t valueLength) {
    constexpr uint32_t kLevel = kDumpLevelMinimum;
    // A zero-length value, as in Protocol-Field-Compression, just ends the option's line.
    if (valueLength == 0) {
        w.EndLineAt(kLevel);
        return true;
    }
    // Values of up to 4 bytes, such as a 2-byte MRU or a 4-byte magic number, continue the
    // option's line as one field. Longer values go to an indented hex block below it.
    if (valueLength <= 4) {
        // The separator is written only when the level is shown, so hidden fields leave no stray
        // text.
        if (w.Shows(kLevel)) w.TextPane() << w.Separator();
        return w.PrintField(&packet, static_cast<unsigned>(valueLength), nullptr,
                            kLevel | kDumpNoOffset | kDumpNoIndent) != 0;
    }
    w.EndLineAt(kLevel);
    return w.DumpBytes(kLevel | kDumpIndentBlock, &packet, valueLength, 16, 2) != 0;
}

// A 16-bit protocol number in hex with its name, continuing the option's
// line, then what follows it one level deeper.
bool PrintProtocolValue(CPacket& packet, CDumpWriter& w, std::span<const ValueNameRow> names,
                        size_t valueLength, bool authentication) {
    constexpr uint32_t kLevel = kDumpLevelMinimum;
    if (w.Shows(kLevel)) w.TextPane() << w.Separator();
    uint32_t protocol = 0;
    // The line is kept open so the protocol's name can be appended.
    if (!w.PrintField16(&packet, nullptr,
                        kLevel | kDumpHex | kDumpNoOffset | kDumpNoIndent | kDumpNoLineEnd,
                        &protocol)) {
        return false;
    }
    if (const auto name = LookupValueName(names, protocol)) w.AppendNoteAt(kLevel, *name);
    w.EndLineAt(kLevel);
    // Callers call this only when valueLength is at least 2, so this cannot wrap.
    const size_t extra = valueLength - 2;
    if (extra == 0) return true;
    constexpr uint32_t kChapProtocol = 0xC223;
    w.RaiseIndent();
    bool printed = false;
    // Example: value C2 23 05 gives protocol 0xC223 with one extra byte, printed as Algorithm 5,
    // "CHAP with MD5". Any other trailing bytes are dumped in hex one level deeper.
    if (authentication && protocol == kChapProtocol && extra == 1) {
        printed = PrintNamedField(packet, w, 1, "Algorithm", kDumpLevelMinimum, kChapAlgorithms);
    } else {
        printed = w.DumpBytes(kDumpLevelCommon, &packet, extra, 16, 2) != 0;
    }
    w.LowerIndent();
    return printed;
}

// One option at the cursor with `left` option bytes remaining; false when
// it does not fit or breaks its protocol's rules. An option shorter than its
// own header could never end the walk: it fails too.
bool PrintOption(CPacket& packet, CDumpWriter& w, const ControlProtocol& protocol, size_t& left) {
    uint8_t type = 0;
    uint8_t length = 0;
    const BoundedReader at = packet.Reader();
    // Type and length are only peeked, so nothing is printed for an option that fails these
    // checks.
    if (left < kOptionHeader || !at.PeekU8(0, type) || !at.PeekU8(1, length)) return false;
    // The option must lie within both the packet's option bytes (`left`) and the captured bytes.
    if (length < kOptionHeader || length > left || !at.Has(length)) return false;
    const OptionRow& row = OptionRowOf(protocol, type);
    // Example: a Magic-Number option of length 5 fails here, and DumpControlPacket reports the
    // whole walk as a decode error.
    if (row.requiredLength >= 0 && length != row.requiredLength) return false;
    const size_t valueLength = length - kOptionHeader;

    constexpr uint32_t kLevel = kDumpLevelMinimum;
    // The first call prints the type with the row's name after it. The second consumes the length
    // byte without printing its value, so type and value share one line.
    if (!w.PrintField8(&packet, row.name, kLevel | kDumpLabelAfter | kDumpNoLineEnd) ||
        !w.PrintField8(&packet, nullptr,
                       kLevel | kDumpNoOffset | kDumpNoIndent | kDumpNoValue | kDumpNoLineEnd)) {
        return false;
    }
    // The full option length is taken off first. Each value printer then consumes exactly
    // valueLength bytes.
    left -= length;
    switch (row.value) {
        case OptionValue::Protocol:
            // A protocol option with fewer than 2 value bytes falls back to the plain value
            // printer.
            if (valueLength >= 2) {
                return PrintProtocolValue(packet, w, kAuthenticationProtocols, valueLength, true);
            }
            break;
        case OptionValue::IpCompression:
            if (valueLength >= 2) {
                return PrintProtocolValue(packet, w, kIpCompressionProtocols, valueLength, false);
            }
            // An IP-Compression-Protocol value of 0 or 1 bytes falls through. 0 ends the line, and
            // 1 is dumped in hex.
            [[fallthrough]];
        case OptionValue::Ip4Address:
            // A 4-byte address goes on its own line one level deeper. Thanks to
            // kUnknownIpcpOption, unnamed IPCP options get this too.
            if (valueLength == 4) {
                w.EndLineAt(kLevel);
                w.RaiseIndent();
                const bool printed = w.PrintIp4Address(&packet, nullptr, kLevel) != 0;
                w.LowerIndent();
                return printed;
            }
            if (valueLength == 0) break;
            w.EndLineAt(kLevel);
            // Address options of other lengths, such as an 8-byte type 1, are dumped in hex.
            return w.DumpBytes(kLevel | kDumpIndentBlock, &packet, valueLength, 16, 2) != 0;
        case OptionValue::Plain:
            break;
    }
    return PrintPlainValue(packet, w, valueLength);
}

// LCP, IPCP and CCP share their packets; only the options differ.
int DumpControlPacket(CPacket& packet, CDumpWriter& w, const ControlProtocol& protocol) {
    // The header is read from a copy to learn the code and length. The fields are then printed
    // from the packet itself.
    BoundedReader in = packet.Reader();
    ControlHeader header;
    if (!header.Read(in)) return w.PrintError(kErrUnexpectedEnd);

    // Taken before the fields are printed, so SetLogicalEndFrom counts Length from the code byte.
    const BoundedReader start = packet.Reader();
    w.PrintTitle(protocol.title, RtfColorBlack);
    w.RaiseIndent();
    if (!PrintNamedField(packet, w, 1, "Code", kDumpLevelMinimum, kControlCodes) ||
        !w.PrintField8(&packet, "Identifier", kDumpLevelAll) ||
        !w.PrintField16(&packet, "Length", kDumpLevelAll)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    // Remembered so that a Length past the capture is reported once the options have been printed.
    const bool cut = SetLogicalEndFrom(packet, start, header.length);

    switch (header.code) {
        case kConfigureRequest:
        case kConfigureAck:
        // Code 3 has options like the other Configure codes; kControlCodes names it Configure-Nak.
        case 3:
        case kConfigureReject: {
            if (packet.LogicalBytesLeft() > 0) {
                w.PrintTitle("Options:");
                w.RaiseIndent();
                // PrintOption lowers `left` by each option's length until the logical end is
                // reached.
                size_t left = packet.LogicalBytesLeft();
                while (left > 0) {
                    if (!PrintOption(packet, w, protocol, left)) {
                        return PrintBlockError(w, kErrDecodeError, "PPP options");
                    }
                }
                w.LowerIndent();
            }
            w.LowerIndent();
            // A Length larger than the capture, or bytes the walk left over, turns a complete walk
            // into a length-mismatch error.
            if (cut || packet.LogicalBytesLeft() != 0)
                return PrintBlockError(w, kErrLengthMismatch);
            return kDumpResultComplete;
        }
        case kTerminateRequest:
        case kTerminateAck:
        case kResetRequest:
        case kResetAck:
            PrintBlockToEnd(packet, w, "Data");
            w.LowerIndent();
            return kDumpResultComplete;
        // The rejected packet is an LCP packet, so the rest goes to the LCP entry.
        case kCodeReject:
            w.LowerIndent();
            w.PrintTitle("Rejected information", RtfColorRed);
            w.ApplyToPanes(RtfColorBlack);
            return w.HandOver(&packet, g_protocols.Find(kLcpProtocol));
        // Prints the rejected protocol number with its description, then hands the rest to that
        // protocol's entry.
        case kProtocolReject: {
            uint32_t rejected = 0;
            if (!w.PrintField16(&packet, "Rejected Protocol",
                                kDumpHex | kDumpLevelMinimum | kDumpNoLineEnd, &rejected)) {
                return PrintBlockError(w, kErrUnexpectedEnd);
            }
            const omDecodeDataElem* next = g_protocols.Find(rejected);
            // An unknown number, or an entry without a description, gets "Unknown Code" as its
            // note.
            w.AppendNoteAt(kDumpLevelMinimum, next && next->description
                                                  ? std::string_view(next->description)
                                                  : std::string_view("Unknown Code"));
            w.EndLineAt(kDumpLevelMinimum);
            w.LowerIndent();
            w.EndLine();
            w.PrintTitle("Rejected information", RtfColorRed);
            w.ApplyToPanes(RtfColorBlack);
            return w.HandOver(&packet, next);
        }
        case kEchoRequest:
        // Code 10 is Echo-Reply in kControlCodes and shares Echo-Request's layout: a magic number,
        // then data.
        case 10:
        case kDiscardRequest:
            if (!w.PrintField32(&packet, "Magic number", kDumpLevelCommon)) {
                return PrintBlockError(w, kErrUnexpectedEnd);
            }
            PrintBlockToEnd(packet, w, "Data");
            w.LowerIndent();
            return kDumpResultComplete;
        case kIdentification:
        // Time-Remaining adds a seconds field before the message that both codes end with.
        case kTimeRemaining:
            if (!w.PrintField32(&packet, "Magic number", kDumpLevelCommon) ||
                (header.code == kTimeRemaining &&
                 !w.PrintField32(&packet, "Seconds remaining", kDumpLevelMinimum))) {
                return PrintBlockError(w, kErrUnexpectedEnd);
            }
            PrintBlockToEnd(packet, w, "Message", kDumpLevelMinimum | kDumpNoIndent);
            w.LowerIndent();
            return kDumpResultComplete;
        // Any other code, such as 0 or 16 and above, prints only the header and reports that no
        // decoder followed.
        default:
            w.LowerIndent();
            return kDumpResultNoDecoder;
    }
}

// CBCP: one option at the cursor, `left` option bytes remaining.
bool PrintCallbackOption(CPacket& packet, CDumpWriter& w, size_t& left) {
    uint8_t type = 0;
    uint8_t length = 0;
    const BoundedReader at = packet.Reader();
    if (left < kOptionHeader || !at.PeekU8(0, type) || !at.PeekU8(1, length)) return false;
    if (length < kOptionHeader || length > left || !at.Has(length)) return false;
    if (!PrintNamedField(packet, w, 1, "Callback Type", kDumpLevelMinimum, kCallbackTypes) ||
        !w.PrintField8(&packet, "Length", kDumpLevelAll)) {
        return false;
    }
    left -= length;
    size_t rest = length - kOptionHeader;
    // Types outside 2 to 4 have no delay or address: any bytes after the length are dumped in hex.
    if (type < 2 || type > 4) {
        return rest == 0 || w.DumpBytes(kDumpLevelCommon, &packet, rest, 16, 2) != 0;
    }
    // Types 2 to 4 need a delay byte; without one the option fails.
    if (rest < 1 || !w.PrintField8(&packet, "Callback Delay", kDumpLevelCommon)) return false;
    --rest;
    // Type 3 calls back a pre-specified number, so nothing follows the delay but optional bytes
    // shown in hex.
    if (type == 3) return rest == 0 || w.DumpBytes(kDumpLevelCommon, &packet, rest, 16, 2) != 0;
    while (rest > 0) {
        // One byte cannot hold both an address type and a string byte.
        if (rest < 2) return false;
        const uint8_t* before = packet.Cursor();
        if (!PrintNamedField(packet, w, 1, "Address Type", kDumpLevelMinimum,
                             kCallbackAddressTypes)) {
            return false;
        }
        w.RaiseIndent();
        // The string may use every byte left after its type byte.
        const bool printed = w.PrintZString(&packet, rest - 1, kDumpLevelMinimum) != 0;
        w.LowerIndent();
        if (!printed) return false;
        // The cursor difference gives the bytes actually consumed. Example: rest 10, a type byte
        // and a 7-byte zero-terminated string leave rest 2.
        rest -= static_cast<size_t>(packet.Cursor() - before);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info functions

int info_PPP(CPacket* packet) {
    CPacket& p = *packet;
    // Without a decode record there is nowhere to store the layer.
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    uint32_t protocol = 0;
    size_t width = 0;
    // A frame too short for a protocol field marks the network layer and everything above it
    // unknown.
    if (!in.Has(kMinimumFrame) || !ReadProtocolField(in, protocol, width)) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerNetwork);
        return 0;
    }
    const omDecodeDataElem* next = g_protocols.Find(protocol);
    if (!next) {
        // An unlisted protocol is stored as an unknown network layer.
        return StoreLayer(p, kLayerNetwork, UnknownAtLayerDescriptor(kLayerNetwork)) ? 1 : 0;
    }
    // The cursor is committed only now, past FF 03 and the protocol field, so failures above leave
    // the packet untouched.
    p.Commit(in);
    return HandOverInfo(p, kLayerNetwork, next);
}

// LCP packets are not read here. Returning 1 treats them as handled.
int info_LCP(CPacket* /*packet*/) { return 1; }

// Only Configure-Ack packets are read, so only addresses the peer acknowledged are learned. The
// packet cursor never moves.
int info_IPCP(CPacket* packet) {
    CPacket& p = *packet;
    BoundedReader in = p.Reader();
    ControlHeader header;
    // Every early exit still returns 1. A Length below 10 cannot hold one address option.
    if (!g_manager || !in.Has(kIpcpLearningMinimum) || !header.Read(in) ||
        header.code != kConfigureAck || header.length < kIpcpLearningMinimum ||
        !in.Has(header.length - kControlHeader)) {
        return 1;
    }
    // Limits the walk to this packet's options, whatever bytes follow them.
    BoundedReader options = in.Sub(header.length - kControlHeader);
    // The walk stops once fewer than 6 bytes remain, so a short trailing option is never read.
    while (options.Left() >= kAddressOption) {
        uint8_t type = 0;
        uint8_t length = 0;
        if (!options.PeekU8(0, type) || !options.PeekU8(1, length)) break;
        // An option shorter than its own header cannot move the walk on.
        if (length < kOptionHeader) break;
        std::span<const uint8_t> option;
        // An option longer than what is left of the option area ends the walk.
        if (!options.ReadBytes(length, option)) break;
        const char* role = RoleOf(type);
        // Example: option 03 06 C0 A8 01 02 gives role "Local IP" for the 4 bytes after type and
        // length.
        if (role && length >= kAddressOption) LearnAddressRole(role, option.subspan(2, 4));
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_PPP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Errors before the title use plain PrintError; after RaiseIndent they go through
    // PrintBlockError.
    if (!p.Reader().Has(kMinimumFrame)) return w.PrintError(kErrUnexpectedEnd);
    BoundedReader in = p.Reader();
    uint32_t protocol = 0;
    size_t width = 0;
    if (!ReadProtocolField(in, protocol, width)) return w.PrintError(kErrUnexpectedEnd);

    w.PrintText(kDumpLevelAll, "PPP - Point to Point Protocol", RtfColorBlack);
    w.RaiseIndent();
    // More bytes read than the protocol field's width means FF 03 were skipped, so they are
    // printed first. Example: FF 03 C0 21 reads 4 bytes against a width of 2.
    if (static_cast<size_t>(in.Position() - p.Cursor()) > width &&
        (!w.PrintField8(&p, "Address", kDumpHex | kDumpLevelAll) ||
         !w.PrintField8(&p, "Control", kDumpHex | kDumpLevelAll))) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    // The protocol field is printed with its 1- or 2-byte width, and the line is kept open for its
    // description.
    if (!w.PrintField(&p, static_cast<unsigned>(width), "Code",
                      kDumpHex | kDumpLevelMinimum | kDumpNoLineEnd)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    const omDecodeDataElem* next = g_protocols.Find(protocol);
    w.AppendNoteAt(kDumpLevelMinimum, next && next->description
                                          ? std::string_view(next->description)
                                          : std::string_view("Unknown Code"));
    w.EndLineAt(kDumpLevelMinimum);
    w.LowerIndent();
    // Example: 0xFD, a compressed datagram, is returned as user data instead of being handed over.
    if (protocol >= kFirstCompressedDatagram && protocol <= kLastCompressedDatagram) {
        return kDumpResultUserData;
    }
    return w.HandOver(&p, next);
}

// The three control dumps differ only in the ControlProtocol passed, which picks the title and the
// option table.
int dump_LCP(CPacket* packet, CDumpWriter* writer) {
    return DumpControlPacket(*packet, *writer, kLcp);
}

int dump_IPCP(CPacket* packet, CDumpWriter* writer) {
    return DumpControlPacket(*packet, *writer, kIpcp);
}

int dump_CCP(CPacket* packet, CDumpWriter* writer) {
    return DumpControlPacket(*packet, *writer, kCcp);
}

int dump_CHAP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    ControlHeader header;
    if (!header.Read(in)) return w.PrintError(kErrUnexpectedEnd);

    const BoundedReader start = p.Reader();
    w.PrintTitle("CHAP - Challenge Handshake Authentication Protocol", RtfColorBlack);
    w.RaiseIndent();
    if (!PrintNamedField(p, w, 1, "Code", kDumpLevelMinimum, kChapCodes) ||
        !w.PrintField8(&p, "Identifier", kDumpLevelAll) ||
        !w.PrintField16(&p, "Length", kDumpLevelAll)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    // The result of SetLogicalEndFrom is ignored here; leftover bytes show up in the result
    // instead.
    SetLogicalEndFrom(p, start, header.length);
    if (header.code == kSuccess || header.code == kFailure) {
        PrintBlockToEnd(p, w, "Message");
    } else if (header.code == kChallenge || header.code == kResponse) {
        // Challenge and Response carry a size byte, that many value bytes, then a name up to the
        // logical end.
        uint32_t valueSize = 0;
        if (!w.PrintField8(&p, "Value-Size", kDumpLevelCommon, &valueSize)) {
            return PrintBlockError(w, kErrUnexpectedEnd);
        }
        if (valueSize != 0) {
            // The value must fit before the logical end, or the dump stops with an error.
            if (!p.LogicalReader().Has(valueSize)) return PrintBlockError(w, kErrUnexpectedEnd);
            w.PrintText(kDumpLevelMinimum, "Value");
            w.DumpBytes(kDumpLevelMinimum, &p, valueSize, kDumpBytesPerLine, 1);
        }
        PrintBlockToEnd(p, w, "Name");
    }
    w.LowerIndent();
    // Bytes left before the logical end, for example after a code other than 1 to 4, give
    // no-decoder instead of complete.
    return p.LogicalBytesLeft() == 0 ? kDumpResultComplete : kDumpResultNoDecoder;
}

int dump_CBCP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    ControlHeader header;
    if (!header.Read(in)) return w.PrintError(kErrUnexpectedEnd);

    w.PrintTitle("CBCP - Call-Back Control Protocol", RtfColorBlack);
    w.RaiseIndent();
    if (!PrintNamedField(p, w, 1, "Code", kDumpLevelMinimum, kCbcpCodes) ||
        !w.PrintField8(&p, "Identifier", kDumpLevelCommon) ||
        !w.PrintField16(&p, "Length", kDumpLevelAll)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    // Length counts the 4 header bytes. Example: Length 10 leaves 6 option bytes, and a Length of
    // 4 or less leaves none.
    size_t left = header.length > kControlHeader ? header.length - kControlHeader : 0;
    while (left > 0) {
        if (!PrintCallbackOption(p, w, left)) {
            return PrintBlockError(w, kErrDecodeError, "CBCP options");
        }
    }
    w.LowerIndent();
    return kDumpResultComplete;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kPppLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    // Without a manager the library refuses to load, and g_manager stays unchanged.
    if (!manager) return 0;
    g_manager = manager;
    // The map is filled only on the first call, so calling again adds no duplicates. It is
    // registered on every call.
    if (g_protocols.Size() == 0) {
        for (const ProtocolRow& row : kProtocolRows) {
            g_protocols.Add(row.number, row.name, row.description);
        }
    }
    manager->RegisterProtocolMap(kLibraryName, g_protocols);
    return 1;
}

// Ignores every event and returns 0.
int event_call(int /*event*/, const char** /*parentPairs*/) { return 0; }

namespace {

// CCP, CHAP and CBCP have no info function, only a dump.
constexpr omDecodeProtocolEntry kPppProtocols[] = {
    {"PPP", info_PPP, dump_PPP}, {"LCP", info_LCP, dump_LCP},  {"IPCP", info_IPCP, dump_IPCP},
    {"CCP", nullptr, dump_CCP},  {"CHAP", nullptr, dump_CHAP}, {"CBCP", nullptr, dump_CBCP},
};

}  // namespace
}  // namespace DecodePPP

// Returned by get_lib_info.
const omDecodeLibInfo kPppLibInfo{"#DecodePPP", "PPP", "2008-04-01"};
// The entry count is taken from kPppProtocols, so adding a row there updates it.
const omDecodeLibFuncs kPppLibFuncs{
    DecodePPP::init_lib, DecodePPP::get_lib_info, DecodePPP::event_call,
    static_cast<uint32_t>(std::size(DecodePPP::kPppProtocols)), DecodePPP::kPppProtocols};
