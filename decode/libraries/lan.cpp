/*
 * Decodes link-layer frames: Ethernet II, 802.3 frames carrying raw Novell, LLC or SNAP,
 * 802.1Q-tagged frames, Token Ring and FDDI, and the 802.2 LLC header that several of them pass on
 * to. Each info function classifies the frame into the packet's layer slots and looks up MAC and
 * VLAN entries through the manager kept in g_lan. It also narrows the packet's filter mask and
 * returns 0 once no wanted bit is left. The dump functions print the same headers as indented
 * blocks and hand over to the next descriptor; the Ethernet, Token Ring and FDDI dumps leave their
 * block open for dump_LLC to close when they hand over to "LLC". init_lib fills the EtherType and
 * SAP tables and registers everything, and event_call, run once all libraries are loaded, places
 * the LLC frame descriptors under "LLC".
 */
#include "decode/libraries/lan.h"

#include <charconv>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem_map.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodeLan {
namespace {

// ---------------------------------------------------------------------------
// Header layouts

constexpr size_t kMacLength = 6;
constexpr size_t kEthernetHeader = 14;         // destination, source, type or length
// Example: 0x05DC (1500) is read as an 802.3 length and 0x0800 as an EtherType. info_Ethernet and
// VlanTagInfo split on this same bound.
constexpr uint16_t kMaxIeee8023Length = 1500;  // a type field up to this is an 802.3 length
constexpr uint16_t kVlanTpid = 0x8100;
constexpr size_t kVlanTag = 4;      // tag control and the inner type or length
constexpr size_t kLengthField = 2;  // the 802.3 length before the LLC header
constexpr size_t kLlcUHeader = 3;   // DSAP, SSAP, one-byte control (U-format)
constexpr size_t kLlcISHeader = 4;  // DSAP, SSAP, two-byte control (I- and S-format)
constexpr size_t kSnapHeader = 8;   // DSAP, SSAP, control, OUI (3), protocol id (2)
constexpr uint8_t kSnapSap = 0xAA;
constexpr uint8_t kRawNovellMark = 0xFF;  // raw IPX starts with its 0xFFFF checksum
constexpr uint8_t kUiControl = 0x03;
constexpr uint8_t kPollFinalBit = 0x10;
constexpr uint8_t kSapGroupBit = 0x01;  // DSAP: group address; SSAP: response

// Destination (6), source (6), then an EtherType or an 802.3 length (2).
struct EthernetHeader {
    std::span<const uint8_t> destination;
    std::span<const uint8_t> source;
    uint16_t typeOrLength = 0;

    // Fields are filled in wire order from a reader the caller owns. A false return means fewer
    // than 14 bytes were left, and the fields read so far must not be used.
    bool Read(BoundedReader& in) {
        return in.ReadBytes(kMacLength, destination) && in.ReadBytes(kMacLength, source) &&
               in.ReadU16(typeOrLength);
    }
    bool IsIeee8023() const { return typeOrLength <= kMaxIeee8023Length; }
};

// The 802.1Q tag after its TPID: tag control (priority 3 bits, CFI 1, VLAN id
// 12), then the inner type or length.
struct VlanTag {
    std::span<const uint8_t> tagControl;
    uint16_t typeOrLength = 0;

    // Consumes four bytes: two of tag control and two of inner type or length.
    bool Read(BoundedReader& in) { return in.ReadBytes(2, tagControl) && in.ReadU16(typeOrLength); }
};

// SNAP: DSAP 0xAA, SSAP 0xAA, control (3 = UI), OUI, protocol id (an EtherType).
struct SnapHeader {
    uint8_t dsap = 0;
    uint8_t ssap = 0;
    uint8_t control = 0;
    uint32_t oui = 0;
    uint16_t protocolId = 0;

    // Consumes 1 + 1 + 1 + 3 + 2 = 8 bytes, matching kSnapHeader.
    bool Read(BoundedReader& in) {
        return in.ReadU8(dsap) && in.ReadU8(ssap) && in.ReadU8(control) && in.ReadU24(oui) &&
               in.ReadU16(protocolId);
    }
};

// 802.2 LLC: DSAP, SSAP, control; I- and S-format frames have a second
// control byte.
struct LlcHeader {
    uint8_t dsap = 0;
    uint8_t ssap = 0;
    uint8_t control = 0;

    bool Read(BoundedReader& in) {
        return in.ReadU8(dsap) && in.ReadU8(ssap) && in.ReadU8(control);
    }
};

// True when the next two bytes (DSAP and SSAP) both hold `sap`.
bool SapPairIs(BoundedReader at, uint8_t sap) {
    uint8_t dsap = 0;
    uint8_t ssap = 0;
    // The reader is a copy taken by value, so this peek never moves the caller's cursor. Fewer
    // than two bytes gives false, not a partial match.
    return at.ReadU8(dsap) && at.ReadU8(ssap) && dsap == sap && ssap == sap;
}

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "LAN";

// Indexes g_link. The count must stay last, and a new entry needs a row at the same position in
// g_link.
enum LinkDescriptor : uint32_t {
    kEthernetII,
    kSnap,
    kLlc,
    kNovellEthernet,
    kIpx,
    kMacFrame,
    kLinkDescriptorCount
};

// Registered as one array by init_lib, with rows in LinkDescriptor order.
omDecodeDataElem g_link[kLinkDescriptorCount] = {
    {"Ethernet II", "Ethernet II"},
    {"SNAP", "IEEE 802.3 SNAP"},
    {"LLC", "IEEE 802.3 (LLC)"},
    {"Novell Ethernet", "Novell Ethernet"},
    {"IPX", "IPX"},
    {"MAC Frame", "MAC Frame"},
};

// Never registered: their colours are fixed.
const omDecodeDataElem g_snapCorrupted("SNAP (Corrupted)", "SNAP (Corrupted)", kRed);
const omDecodeDataElem g_llcUnknownDsap("LLC DSAP?", "LLC DSAP?", kRed);

// LLC frames by their control field; parented to "LLC" once loading ends.
enum LlcFrame : uint32_t {
    kLlcData,
    kLlcRR,
    kLlcREJ,
    kLlcRNR,
    kLlcSUnknown,
    kLlcUI,
    kLlcXID,
    kLlcTEST,
    kLlcSABME,
    kLlcDISC,
    kLlcUA,
    kLlcDM,
    kLlcFRMR,
    kLlcAC0,
    kLlcAC1,
    kLlcUUnknown,
    kLlcFrameCount
};

// Rows follow LlcFrame order. dump_LLC prints the description of the row that ClassifyLlcControl
// picks.
omDecodeDataElem g_llcFrames[kLlcFrameCount] = {
    {"LLC Data", "LLC Information Transfer (I-Format PDU)"},
    {"LLC RR", "LLC RR Receive ready (S-Format PDU)"},
    {"LLC REJ", "LLC REJ Reject (S-Format PDU)"},
    {"LLC RNR", "LLC RNR Receive not ready (S-Format PDU)"},
    {"LLC S-?", "LLC Unknown S-Format PDU"},
    {"LLC UI", "LLC UI Unnumbered information command"},
    {"LLC XID", "LLC XID Exchange identification command"},
    {"LLC TEST", "LLC Test command"},
    {"LLC SABME", "LLC SABME Set asynchronous balanced mode extended command"},
    {"LLC DISC", "LLC DISC Disconnect command"},
    {"LLC UA", "LLC UA Unnumbered acknowledgment response"},
    {"LLC DM", "LLC DM Disconnect mode response"},
    {"LLC FRMR", "LLC FRMR Frame reject response"},
    {"LLC AC0", "LLC AC0 Acknowledged connectionless acknowledgment"},
    {"LLC AC1", "LLC AC1 Acknowledged connectionless acknowledgment"},
    {"LLC U-?", "LLC Unknown U-Format PDU"},
};

// S-format frames (control bits 1-0 = 01) by their function bits 3-2.
constexpr LlcFrame kSFormatFrames[] = {kLlcRR, kLlcRNR, kLlcREJ, kLlcSUnknown};

// U-format frames (control bits 1-0 = 11) by their control byte without the
// poll/final bit.
struct UFormatRow {
    uint8_t control;
    LlcFrame frame;
};
// Matched after the P/F bit is cleared. Example: 0x13 becomes 0x03, which is UI; 0xF3 becomes
// 0xE3, which is TEST.
constexpr UFormatRow kUFormatFrames[] = {
    {0x03, kLlcUI}, {0xAF, kLlcXID}, {0xE3, kLlcTEST}, {0x6F, kLlcSABME}, {0x43, kLlcDISC},
    {0x63, kLlcUA}, {0x0F, kLlcDM},  {0x87, kLlcFRMR}, {0x67, kLlcAC0},   {0xE7, kLlcAC1},
};

LlcFrame ClassifyLlcControl(uint8_t control) {
    if ((control & 0x01) == 0) return kLlcData;
    // Example: control 0x09 has bits 1-0 = 01, and (0x09 >> 2) & 3 = 2 selects kLlcREJ.
    if ((control & 0x03) == 0x01) return kSFormatFrames[(control >> 2) & 0x03];
    const uint8_t command = control & static_cast<uint8_t>(~kPollFinalBit);
    for (const UFormatRow& row : kUFormatFrames) {
        if (row.control == command) return row.frame;
    }
    return kLlcUUnknown;
}

// Relies on the LlcFrame order: Data, RR, REJ, RNR and S-? come first.
bool HasTwoByteControl(LlcFrame frame) { return frame <= kLlcSUnknown; }

// True when the whole LLC header at `at` is captured: 3 bytes for a U-format
// frame, 4 for I- and S-format frames with their second control byte.
bool HasLlcHeader(const BoundedReader& at) {
    uint8_t control = 0;
    // The control byte sits at offset 2, after DSAP and SSAP. Peeking it consumes nothing, and
    // failing here means fewer than three bytes.
    if (!at.PeekU8(2, control)) return false;
    // Example: control 0x03 (UI) needs 3 bytes, while 0x00 (I) needs 4.
    return at.Has(HasTwoByteControl(ClassifyLlcControl(control)) ? kLlcISHeader : kLlcUHeader);
}

// ---------------------------------------------------------------------------
// Number tables

struct ProtocolRow {
    uint32_t number;
    const char* name;
    const char* description = nullptr;  // the name when absent
};

constexpr uint32_t kEtherTypeBuckets = 97;
// 0x8137 and 0x8138 both carry the name "IPX" but are separate rows with separate numbers.
constexpr ProtocolRow kEtherTypeRows[] = {
    {0x0800, "IP", "IP - Internet Protocol"},
    {0x0806, "ARP", "ARP - Address Resolution Protocol"},
    {0x8035, "RARP", "RARP - Reverse Address Resolution Protocol"},
    {0x86DD, "IPv6", "IP Version 6"},
    {0x8137, "IPX", "Novell IPX"},
    {0x8138, "IPX", "Novell IPX"},
    {0x880B, "PPP"},
    {0x8863, "PPPoE Discovery"},
    {0x8864, "PPPoE Session"},
    {0x0A00, "PUP", "Xerox IEEE 802.3 PUP"},
    {0x0A01, "PUP Address Translation", "Xerox IEEE 802.3 PUP Address Translation"},
    {0x0BAD, "Banyan", "Banyan VINES"},
    {0x0BAE, "VINES Loopback", "Banyan VINES Loopback"},
    {0x0BAF, "VINES Echo", "Banyan VINES Echo"},
    {0x1000, "BT negot", "Berkeley Trailer negotiation"},
    {0x2000, "CDP", "Cisco Discovery Protocol"},
    {0x01A1, "Bay Networks autodiscovery"},
    {0x01A2, "Bay Networks autodiscovery"},
    {0x0600, "Xerox XNS IDP"},
    {0x0708, "LAN Test"},
    {0x0801, "X.75 Internet"},
    {0x0802, "NBS Internet"},
    {0x0803, "ECMA Internet"},
    {0x0804, "CHAOSnet"},
    {0x0805, "X.25 Level 3"},
    {0x0807, "Xerox XNS Compatibility"},
    {0x0808, "Frame Relay ARP"},
    {0x081C, "Symbolics Private"},
    {0x0888, "Xyplex"},
    {0x0889, "Xyplex"},
    {0x088A, "Xyplex"},
    {0x0900, "Ungermann-Bass network debugger"},
    {0x1600, "VALID Systems"},
    {0x4242, "PCS Basic Block Protocol"},
    {0x5208, "BBN Simnet Private"},
    {0x6000, "DEC Unassigned"},
    {0x6001, "DEC MOP Dump/Load"},
    {0x6002, "DEC MOP Remote Console"},
    {0x6003, "DEC DECnet Phase IV"},
    {0x6004, "DEC LAT"},
    {0x6005, "DEC Diagnostic Protocol"},
    {0x6006, "DEC Customer Protocol"},
    {0x6007, "DEC LAVC/SCA"},
    {0x6008, "DEC Unassigned"},
    {0x6009, "DEC Unassigned"},
    {0x6558, "Trans Ether Bridging"},
    {0x6559, "Raw Frame Relay"},
    {0x7000, "Ungermann-Bass download"},
    {0x7001, "Ungermann-Bass NIU"},
    {0x7002, "Ungermann-Bass diagnostic/loopback"},
    {0x7007, "OS/9 Microware"},
    {0x7030, "Proteon"},
    {0x7034, "Cabletron"},
    {0x809B, "Ethertalk"},
    {0x80F3, "Appletalk ARP"},
    {0x8180, "EAPOL"},
    {0x888E, "EAPOL"},
    {0x8729, "Telxon TXP"},
    {0x872D, "Aironet DDP"},
    {0x9000, "Enet Config Test"},
};

constexpr uint32_t kSapBuckets = 31;
constexpr ProtocolRow kSapRows[] = {
    {0x00, "Null LSAP"},
    {0x02, "LLC Sublayer Management/ind", "Individual LLC Sublayer Management Function"},
    {0x03, "LLC Sublayer Management/grp", "Group LLC Sublayer Management Function"},
    {0x04, "IBM SNA/ind", "IBM SNA Path Control (individual)"},
    {0x05, "IBM SNA/grp", "IBM SNA Path Control (group)"},
    {0x06, "ARPANET IP", "ARPANET Internet Protocol (IP)"},
    {0x08, "SNA"},
    {0x0C, "SNA"},
    {0x0E, "PROWAY NMI", "PROWAY (IEC 955) Network Management & Initialization"},
    {0x18, "Texas Instruments"},
    {0x42, "IEEE 802.1", "IEEE 802.1 Bridge Spanning Tree Protocol"},
    {0x4E, "EIA RS-511", "EIA RS-511 Manufacturing Message Service"},
    {0x7E, "X.25 over LLC", "ISO 8208 (X.25 over IEEE 802.2 Type 2 LLC)"},
    {0x80, "XNS", "Xerox Network Systems (XNS)"},
    {0x86, "Nestar"},
    {0x8E, "PROWAY ASLM", "PROWAY (IEC 955) Active Station List Maintenance"},
    {0x98, "ARPANET ARP", "ARPANET Address Resolution Protocol (ARP)"},
    {0xAA, "SNAP", "SubNetwork Access Protocol (SNAP)"},
    {0xBC, "Banyan VINES"},
    {0xE0, "IPX", "Novell IPX"},
    {0xF0, "NetBIOS", "IBM NetBIOS"},
    {0xF4, "IBM LAN Management/ind", "IBM LAN Management (individual)"},
    {0xF5, "IBM LAN Management/grp", "IBM LAN Management (group)"},
    {0xF8, "IBM RPL", "IBM Remote Program Load (RPL)"},
    {0xFA, "Ungermann-Bass"},
    {0xFE, "ISO Network Layer", "ISO Network Layer Protocol"},
    {0xFF, "Global LSAP"},
};

// Both maps are filled once by init_lib and then only read by the info and dump functions;
// FindEtherType gives other code access to the first.
omDecodeDataElemMap g_etherTypes(kEtherTypeBuckets);
omDecodeDataElemMap g_saps(kSapBuckets);

// A row without a description passes nullptr, which ProtocolRow documents as "use the name".
void FillTable(omDecodeDataElemMap& map, std::span<const ProtocolRow> rows) {
    for (const ProtocolRow& row : rows) map.Add(row.number, row.name, row.description);
}

// ---------------------------------------------------------------------------
// Bit groups of the dumps

constexpr NameList kFrameTypeNames = PackedNames("MAC\0LLC\0Undefined\0Undefined");

// The widths 3 + 1 + 12 cover the 16 bits of the two tag control bytes.
constexpr BitGroup kVlanTagGroups[] = {
    {.label = "VLAN Prio", .bitWidth = 3, .level = 5, .flags = kGroupDecimal},
    {.bitWidth = 1,
     .level = 10,
     .prefix = "CFI - Addressformat",
     .names = PackedNames("is\0is not"),
     .suffix = "canonical"},
    {.label = "VLAN ID", .bitWidth = 12, .level = 0, .flags = kGroupDecimal},
};

// The widths 3 + 1 + 1 + 3 cover the one access control byte.
constexpr BitGroup kAccessControlGroups[] = {
    {.label = "Priority", .bitWidth = 3, .level = 10, .flags = kGroupDecimal},
    {.bitWidth = 1, .level = 5, .names = PackedNames("Token\0Frame")},
    {.bitWidth = 1,
     .level = 5,
     .flags = kGroupHighlightNonzero,
     .prefix = "Monitor",
     .names = PackedNames("off\0on")},
    {.label = "Reservation", .bitWidth = 3, .level = 10, .flags = kGroupDecimal},
};

// Shared first group of all three frame-control layouts. Its names index the 2-bit value, and only
// 1 ("LLC") is decoded further.
constexpr BitGroup kFrameTypeGroup = {.label = "Frame Type",
                                      .bitWidth = 2,
                                      .level = 10,
                                      .flags = kGroupDecimal,
                                      .names = kFrameTypeNames};

// 2 + 3 + 3 bits, one byte.
constexpr BitGroup kTokenRingLlcFrameControl[] = {
    kFrameTypeGroup,
    {.label = "Reserved", .bitWidth = 3, .level = 10},
    {.label = "User Priority", .bitWidth = 3, .level = 10, .flags = kGroupDecimal},
};

// 2 + 6 bits, one byte.
constexpr BitGroup kTokenRingMacFrameControl[] = {
    kFrameTypeGroup,
    {.label = "Control", .bitWidth = 6, .level = 10},
};

// 1 + 1 + 2 + 4 bits, one byte; FDDI uses this same layout for MAC and LLC frames.
constexpr BitGroup kFddiFrameControl[] = {
    {.bitWidth = 1,
     .level = 5,
     .names = PackedNames("Asynchronous\0Synchronous"),
     .suffix = "frame"},
    {.bitWidth = 1, .level = 5, .names = PackedNames("16 bit\0 48 bit"), .suffix = "addresses"},
    kFrameTypeGroup,
    {.label = "Control", .bitWidth = 4, .level = 10},
};

// The second control byte of I- and S-format frames.
constexpr BitGroup kCtrl2Groups[] = {
    {.label = "N(R)", .bitWidth = 7, .level = 10, .flags = kGroupDecimal},
    {.bitWidth = 1, .level = 10, .prefix = "P/F bit", .names = PackedNames("not set\0set")},
};

// Token Ring: access control, frame control, destination, source (14 bytes).
// FDDI: frame control, destination, source (13 bytes).
struct MediumLayout {
    // 1 on Token Ring, where the access control byte comes first, and 0 on FDDI.
    size_t frameControlAt;
    // Example: Token Ring frame control 0x40 >> 6 = 1 is LLC; FDDI frame control 0x50 >> 4 = 5,
    // and 5 & 3 = 1, is LLC.
    unsigned frameTypeShift;  // frame type bits of the frame control; 01 is an LLC frame
    std::span<const BitGroup> accessControl;  // empty: the medium has none
    std::span<const BitGroup> macFrameControl;
    std::span<const BitGroup> llcFrameControl;

    size_t AddressesAt() const { return frameControlAt + 1; }
    // Token Ring: 2 + 12 = 14 bytes; FDDI: 1 + 12 = 13 bytes.
    size_t HeaderLength() const { return AddressesAt() + 2 * kMacLength; }
    bool IsLlcFrame(uint8_t frameControl) const {
        return ((frameControl >> frameTypeShift) & 0x03) == 0x01;
    }
};

constexpr MediumLayout kTokenRing{1, 6, kAccessControlGroups, kTokenRingMacFrameControl,
                                  kTokenRingLlcFrameControl};
// The empty access-control span makes PrintControlFields skip that byte, and offset 0 puts the
// frame control first.
constexpr MediumLayout kFddi{0, 4, {}, kFddiFrameControl, kFddiFrameControl};

// ---------------------------------------------------------------------------
// What the library keeps of the manager (set by init_lib before capture
// starts, read by the info functions on every capture thread).

struct LanLibraryState {
    IF_DecodeModuleManager* manager = nullptr;
    CAddrFilterMask* macFilter = nullptr;
    CAddrFilterMask* vlanFilter = nullptr;
    CAddrInfo* noVlan = nullptr;  // the VLAN info of untagged frames
};
// Any pointer may stay null: with no manager, lookups are skipped, and a missing filter passes
// every bit.
LanLibraryState g_lan;

// ---------------------------------------------------------------------------
// Classification

// ANDs a filter verdict into the packet's mask; false when no wanted bit is left.
bool Narrow(CPacket& packet, uint32_t verdict) {
    // The mask stays narrowed even when false is returned. Example: mask 0b0110 AND verdict 0b0011
    // gives 0b0010; with wanted bits 0b1000 nothing is left, so the result is false.
    packet.filterMask &= verdict;
    return (packet.filterMask & packet.wantedBits) != 0;
}

bool StoreMacAddresses(CPacket& packet, std::span<const uint8_t> destination,
                       std::span<const uint8_t> source) {
    // Without a manager, no addresses are stored and nothing is filtered, so the frame goes on.
    if (!g_lan.manager) return true;
    // Both spans come from ReadBytes calls of exactly kMacLength, as first<kMacLength> requires.
    CAddrInfo* dest = g_lan.manager->FindMacAddrInfo(destination.first<kMacLength>());
    CAddrInfo* src = g_lan.manager->FindMacAddrInfo(source.first<kMacLength>());
    packet.decodeInfo->l2Destination = dest;
    packet.decodeInfo->l2Source = src;
    // The address entries are stored before filtering, so they stay on the packet even when the
    // frame is dropped.
    return !g_lan.macFilter || Narrow(packet, g_lan.macFilter->Match(*dest, *src));
}

// The VLAN filter's verdict on a frame's VLAN info; a missing info counts as
// an address listed nowhere.
uint32_t VlanVerdict(const CAddrInfo* vlan) {
    const CAddrFilterMask* filter = g_lan.vlanFilter;
    // No VLAN filter: all bits pass, and Narrow leaves the mask unchanged.
    if (!filter) return ~0u;
    return vlan ? filter->MatchSource(*vlan) : filter->SourceInvert() | filter->SourceAny();
}

// A known type is handed over at the network layer. An unknown one is recorded as unknown there
// and still returns 1, provided the store succeeded, so the frame counts as decoded.
int EtherTypeInfo(CPacket& packet, uint32_t type) {
    if (const omDecodeDataElem* next = g_etherTypes.Find(type)) {
        return HandOverInfo(packet, kLayerNetwork, next);
    }
    return StoreLayer(packet, kLayerNetwork, UnknownAtLayerDescriptor(kLayerNetwork)) ? 1 : 0;
}

// Cursor at a SNAP header.
int SnapInfo(CPacket& packet) {
    // Reads from a copy and commits only after all eight bytes are present, so a short header
    // leaves the cursor in place and is recorded as damaged.
    BoundedReader in = packet.Reader();
    SnapHeader snap;
    if (!snap.Read(in)) return StoreDamagedLayer(packet, kLayerLink);
    packet.Commit(in);
    // A SNAP header whose control is not UI is marked corrupted and counts as decoded; nothing
    // after it is classified.
    if (snap.control != kUiControl) {
        packet.decodeInfo->Layer(kLayerLink) = &g_snapCorrupted;
        return 1;
    }
    if (!StoreLayer(packet, kLayerLink, &g_link[kSnap])) return 0;
    // The protocol id is an EtherType. Example: 0x0800 goes to the "IP" descriptor, as it would
    // after an Ethernet II header.
    return EtherTypeInfo(packet, snap.protocolId);
}

// Cursor at the 802.2 header of an 802.3, Token Ring or FDDI frame.
int LlcOrSnapInfo(CPacket& packet) {
    // Both SAPs must be 0xAA. A response SSAP 0xAB does not count as SNAP and goes to LLC.
    if (SapPairIs(packet.Reader(), kSnapSap)) return SnapInfo(packet);
    return HandOverInfo(packet, kLayerLink, &g_link[kLlc]);
}

// Cursor at the payload of an 802.3 frame.
int Ieee8023Info(CPacket& packet) {
    // Raw Novell is recognised by the FF FF checksum. It is recorded as Novell Ethernet, and IPX
    // is handed over with the cursor still at that checksum.
    if (SapPairIs(packet.Reader(), kRawNovellMark)) {
        if (!StoreLayer(packet, kLayerLink, &g_link[kNovellEthernet])) return 0;
        return HandOverInfo(packet, kLayerNetwork, &g_link[kIpx]);
    }
    return LlcOrSnapInfo(packet);
}

// Cursor at the tag control of an 802.1Q tag.
int VlanTagInfo(CPacket& packet) {
    BoundedReader in = packet.Reader();
    VlanTag tag;
    if (!tag.Read(in)) return StoreDamagedLayer(packet, kLayerLink);
    // The lookup uses the raw two tag control bytes, priority and CFI included.
    CAddrInfo* vlan =
        g_lan.manager ? g_lan.manager->FindVLanIdInfo(tag.tagControl.first<2>()) : nullptr;
    packet.decodeInfo->vlan = vlan;
    // Filtering happens before the commit, so a dropped frame returns 0 with the cursor still at
    // the tag control.
    if (!Narrow(packet, VlanVerdict(vlan))) return 0;
    packet.Commit(in);
    // Example: inner 0x0800 goes to the EtherType table, while 0x002E (46) is an 802.3 length
    // whose payload follows.
    if (tag.typeOrLength > kMaxIeee8023Length) return EtherTypeInfo(packet, tag.typeOrLength);
    return Ieee8023Info(packet);
}

int MediumInfo(CPacket& packet, const MediumLayout& medium) {
    if (!packet.decodeInfo) return 0;
    BoundedReader in = packet.Reader();
    uint8_t frameControl = 0;
    std::span<const uint8_t> destination;
    std::span<const uint8_t> source;
    // The frame control is only peeked, and the skip and reads move the local copy only; the
    // packet's cursor moves later through Advance.
    if (!in.PeekU8(medium.frameControlAt, frameControl) || !in.Skip(medium.AddressesAt()) ||
        !in.ReadBytes(kMacLength, destination) || !in.ReadBytes(kMacLength, source)) {
        return StoreDamagedLayer(packet, kLayerLink);
    }
    if (!StoreMacAddresses(packet, destination, source)) return 0;

    // Any frame type other than 01 is treated as a MAC frame, including the values named
    // "Undefined".
    if (!medium.IsLlcFrame(frameControl)) {
        const omDecodeDataElem* macFrame = &g_link[kMacFrame];
        if (!StoreLayer(packet, kLayerLink, macFrame)) return 0;
        // With no info function on the "MAC Frame" descriptor, the frame counts as decoded here.
        if (!macFrame->info) return 1;
        // Advances only to the addresses, so the MAC-frame decoder starts at the destination
        // address. dump_Token_Ring and dump_FDDI hand over at that same spot.
        packet.Advance(medium.AddressesAt());
        return macFrame->info(&packet);
    }
    // Example: Token Ring advances 14 bytes and FDDI 13, landing on the DSAP.
    packet.Advance(medium.HeaderLength());
    return LlcOrSnapInfo(packet);
}

// ---------------------------------------------------------------------------
// Dump helpers

constexpr std::string_view kEthernetIITitle = "Ethernet II";
constexpr std::string_view kSnapTitle = "IEEE 802.3 SNAP";
constexpr std::string_view kNovellTitle = "Novell Ethernet";
constexpr std::string_view kLlcTitle = "IEEE 802.3 (LLC)";
constexpr std::string_view kMacFrameTitle = "MAC Frame";

enum class Ieee8023Kind { Snap, Novell, Llc };

// What an 802.3 payload carries, or none when it is too short for its header
// (3 bytes of LLC, 8 of SNAP).
std::optional<Ieee8023Kind> Ieee8023KindOf(const BoundedReader& payload) {
    if (!payload.Has(kLlcUHeader)) return std::nullopt;
    if (SapPairIs(payload, kSnapSap)) {
        return payload.Has(kSnapHeader) ? std::optional(Ieee8023Kind::Snap) : std::nullopt;
    }
    if (SapPairIs(payload, kRawNovellMark)) return Ieee8023Kind::Novell;
    return Ieee8023Kind::Llc;
}

// The same for the payload after the 802.3 length field at the cursor.
std::optional<Ieee8023Kind> Ieee8023KindAfterLength(const CPacket& packet) {
    BoundedReader payload = packet.Reader();
    // None also when the 2-byte length itself is missing.
    if (!payload.Skip(kLengthField)) return std::nullopt;
    return Ieee8023KindOf(payload);
}

std::string_view Ieee8023Title(Ieee8023Kind kind) {
    switch (kind) {
        case Ieee8023Kind::Snap:
            return kSnapTitle;
        case Ieee8023Kind::Novell:
            return kNovellTitle;
        case Ieee8023Kind::Llc:
            break;
    }
    return kLlcTitle;
}

// Closes the block of the protocol being printed and hands over.
int CloseBlockAndHandOver(CPacket& packet, CDumpWriter& w, const omDecodeDataElem* next) {
    // Pairs with the RaiseIndent of the frame's title and undoes the hex numbers that dump_LLC
    // turns on, so the next protocol starts at the outer indent in decimal.
    w.LowerIndent();
    w.TextPane().SetHexNumbers(false);
    return w.HandOver(&packet, next);
}

// "Ethertype" and the name of the type, then the type's protocol.
int DumpEtherTypeField(CPacket& packet, CDumpWriter& w) {
    uint32_t type = 0;
    // The note and line end appear only at common level, matching the field's flags.
    if (!w.PrintField16(&packet, "Ethertype", kDumpHex | kDumpNoLineEnd | kDumpLevelCommon,
                        &type)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    const omDecodeDataElem* next = g_etherTypes.Find(type);
    w.AppendNoteAt(kDumpLevelCommon, omDecodeDataElem::DescriptionOf(next));
    w.EndLineAt(kDumpLevelCommon);
    return CloseBlockAndHandOver(packet, w, next);
}

// Cursor at the 802.3 length field.
int DumpIeee8023Fields(CPacket& packet, CDumpWriter& w, Ieee8023Kind kind) {
    // A Novell frame closes its own block here and hands over to IPX, because its payload has no
    // LLC header.
    if (kind == Ieee8023Kind::Novell) {
        if (!w.PrintField16(&packet, "Length", kDumpLevelAll)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        return CloseBlockAndHandOver(packet, w, &g_link[kIpx]);
    }
    w.SetSeparator(kDumpTabSeparator);
    uint32_t length = 0;
    if (!w.PrintField16(&packet, "Length", kDumpLevelAll, &length)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // Only plain LLC frames get the 802.3 length as logical length. DumpLlcInformation later
    // relies on it through LogicalBytesLeft.
    if (kind == Ieee8023Kind::Llc) packet.SetLogicalLength(length);
    // The LLC lines belong to this frame's block; dump_LLC closes it.
    return w.HandOver(&packet, &g_link[kLlc]);
}

// Adds the database name of a VLAN id unless it is only the id itself.
void AppendVlanName(CDumpWriter& w, const IF_AddressInfo* entry, uint32_t vlanId) {
    // Prefers the user name over the system name. Example: VLAN 100 named "100" adds nothing,
    // while a name such as "Lab" is appended.
    if (!entry || entry->IsPlaceholder()) return;
    AddrName name = entry->GetUserName();
    if (name.empty()) name = entry->GetSystemName();
    char digits[8];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, vlanId);
    // A VLAN id has at most 12 bits (4095), so eight digits always fit; on an error the comparison
    // text is empty.
    const std::string_view idText(digits, error == std::errc() ? end - digits : 0);
    if (!name.empty() && name.view() != idText) w.AppendNote(name.view());
}

// Cursor at the TPID of an 802.1Q tag.
int DumpVlanTag(CPacket& packet, CDumpWriter& w) {
    // Checks TPID, tag control and inner type or length (2 + 4 bytes) before printing, so no
    // partial tag is shown.
    if (!packet.Reader().Has(kLengthField + kVlanTag)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    if (!w.PrintField16(&packet, "VLAN TPID", kDumpHex | kDumpLevelAll)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // Looked up while the cursor is at the tag control, before PrintBitFields moves past it.
    const IF_AddressInfo* entry = w.FindVLanInfoAt(&packet);
    uint32_t priority = 0;
    uint32_t cfi = 0;
    uint32_t vlanId = 0;
    if (!w.PrintBitFields(&packet, 2, "VLAN Tag", kDumpLevelAll | kDumpNoLineEnd, kVlanTagGroups,
                          {&priority, &cfi, &vlanId})) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    AppendVlanName(w, entry, vlanId);
    w.EndLine();

    uint16_t innerType = 0;
    // Peeked rather than read, because DumpEtherTypeField or DumpIeee8023Fields prints the same
    // two bytes.
    if (!packet.Reader().PeekU16(0, innerType)) return w.PrintBlockError(kErrUnexpectedEnd);
    if (innerType > kMaxIeee8023Length) return DumpEtherTypeField(packet, w);
    const std::optional<Ieee8023Kind> kind = Ieee8023KindAfterLength(packet);
    if (!kind) return w.PrintBlockError(kErrUnexpectedEnd);
    w.PrintText(kDumpLevelMinimum | kDumpNoIndent, Ieee8023Title(*kind), RtfColorBlack);
    return DumpIeee8023Fields(packet, w, *kind);
}

// False when the fields are not captured.
bool PrintControlFields(CPacket& packet, CDumpWriter& w, const MediumLayout& medium,
                        std::span<const BitGroup> frameControl) {
    if (!medium.accessControl.empty() &&
        !w.PrintBitFields(&packet, 1, "Access Control", kDumpLevelCommon, medium.accessControl)) {
        return false;
    }
    return w.PrintBitFields(&packet, 1, "Frame Control", kDumpLevelCommon, frameControl);
}

int DumpMedium(CPacket& packet, CDumpWriter& w, const MediumLayout& medium) {
    // A copy is used for peeking, because PrintControlFields and the address prints consume from
    // the packet itself.
    const BoundedReader header = packet.Reader();
    uint8_t frameControl = 0;
    if (!header.PeekU8(medium.frameControlAt, frameControl)) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    w.SetSeparator(kDumpTabSeparator);
    // The title and the fields printed depend on the frame type bits, as in MediumInfo.
    if (!medium.IsLlcFrame(frameControl)) {
        w.PrintTitle(kMacFrameTitle, RtfColorBlack);
        w.RaiseIndent();
        if (!PrintControlFields(packet, w, medium, medium.macFrameControl)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        // MAC frames print no addresses and hand over with the cursor at the destination address,
        // where MediumInfo also leaves it.
        return CloseBlockAndHandOver(packet, w, &g_link[kMacFrame]);
    }
    BoundedReader llc = header;
    if (!llc.Skip(medium.HeaderLength())) return w.PrintError(kErrUnexpectedEnd);
    // The title says SNAP only when both SAPs are 0xAA. The frame is still handed to "LLC", and
    // dump_LLC prints the SNAP fields of UI frames.
    w.PrintTitle(SapPairIs(llc, kSnapSap) ? kSnapTitle : kLlcTitle, RtfColorBlack);
    w.RaiseIndent();
    if (!PrintControlFields(packet, w, medium, medium.llcFrameControl) ||
        !w.PrintL2DestAddress(&packet, kMacLength, SelectDestColor) ||
        !w.PrintL2SrcAddress(&packet, kMacLength, SelectSrcColor)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.ApplyToPanes(RtfColorBlack);
    // The LLC lines belong to this frame's block; dump_LLC closes it.
    return w.HandOver(&packet, &g_link[kLlc]);
}

// A SAP field with the name of its SAP (group bit cleared) and, at the
// highest level, what its low bit says; none when the field is not captured.
std::optional<uint8_t> PrintSapField(CPacket& packet, CDumpWriter& w, const char* label,
                                     const char* lowBitSet, const char* lowBitClear) {
    // Example: DSAP 0x43 is named from row 0x42, the spanning tree SAP, and at the highest level
    // gets "  Group" because its low bit is set.
    uint32_t sap = 0;
    if (!w.PrintField8(&packet, label, kDumpLevelCommon | kDumpNoLineEnd, &sap)) {
        return std::nullopt;
    }
    w.AppendNoteAt(kDumpLevelCommon,
                   omDecodeDataElem::DescriptionOf(g_saps.Find(sap & ~uint32_t{kSapGroupBit})));
    // A null text prints nothing, as for a DSAP with its low bit clear. The SSAP always shows
    // "Response" or "Command".
    if (const char* note = (sap & kSapGroupBit) ? lowBitSet : lowBitClear) {
        w.PrintText(kDumpLevelAll | kDumpNoIndent | kDumpNoLineEnd, note);
    }
    w.EndLineAt(kDumpLevelCommon);
    return static_cast<uint8_t>(sap);
}

// "N(S)", the send sequence number of an I-format frame.
void PrintSendSequence(CDumpWriter& w, uint8_t control) {
    // N(S) is control bits 7-1. Example: control 0x0A gives N(S) 5.
    if (!w.Shows(kDumpLevelAll)) return;
    w.PrintText(kDumpLevelAll | kDumpNoLineEnd, "\tN(S):\t");
    w.TextPane() << static_cast<unsigned>(control >> 1);
    w.EndLine();
}

// The rest of a frame that carries no protocol of its own.
void DumpLlcInformation(CPacket& packet, CDumpWriter& w) {
    // Nothing is printed when the logical length has already been used up.
    if (packet.LogicalBytesLeft() == 0) return;
    w.PrintTitle("LLC information:");
    w.DumpRemainingBytes(&packet, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Info functions

int info_Ethernet(CPacket* packet) {
    CPacket& p = *packet;
    // Without decode info there is nowhere to store layers, so the frame is rejected with 0.
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    EthernetHeader header;
    if (!header.Read(in)) return StoreDamagedLayer(p, kLayerLink);
    // Committed before classification, so every path below starts right after the 14-byte header.
    p.Commit(in);
    if (!StoreMacAddresses(p, header.destination, header.source)) return 0;
    // Untagged by default; VlanTagInfo overwrites this for tagged frames.
    p.decodeInfo->vlan = g_lan.noVlan;

    if (header.IsIeee8023()) {
        // An 802.3 frame records no Ethernet II layer, and the VLAN filter judges it as untagged.
        if (!Narrow(p, VlanVerdict(g_lan.noVlan))) return 0;
        return Ieee8023Info(p);
    }
    if (!StoreLayer(p, kLayerLink, &g_link[kEthernetII])) return 0;
    // Tagged frames skip the untagged VLAN verdict; VlanTagInfo filters on the tag's own entry.
    if (header.typeOrLength == kVlanTpid) return VlanTagInfo(p);
    if (!Narrow(p, VlanVerdict(g_lan.noVlan))) return 0;
    return EtherTypeInfo(p, header.typeOrLength);
}

int info_Token_Ring(CPacket* packet) { return MediumInfo(*packet, kTokenRing); }

int info_FDDI(CPacket* packet) { return MediumInfo(*packet, kFddi); }

int info_LLC(CPacket* packet) {
    CPacket& p = *packet;
    BoundedReader in = p.Reader();
    LlcHeader header;
    if (!header.Read(in)) return StoreDamagedLayer(p, kLayerLink);
    const LlcFrame frame = ClassifyLlcControl(header.control);
    if (HasTwoByteControl(frame) && !in.Skip(1)) return StoreDamagedLayer(p, kLayerLink);
    // Replaces the "LLC" descriptor with the specific frame kind. If that store fails, the cursor
    // stays uncommitted.
    if (!StoreLayer(p, kLayerLink, &g_llcFrames[frame])) return 0;
    p.Commit(in);

    // Only information frames carry a protocol of their own.
    if (frame != kLlcData && frame != kLlcUI) return 1;
    if (const omDecodeDataElem* next = g_saps.Find(header.dsap)) {
        return HandOverInfo(p, kLayerNetwork, next);
    }
    return StoreLayer(p, kLayerNetwork, &g_llcUnknownDsap) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_Ethernet(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    EthernetHeader header;
    // The header is read on a copy only to choose the title; the prints below consume the bytes
    // from the packet.
    if (!header.Read(in)) return w.PrintError(kErrUnexpectedEnd);
    std::optional<Ieee8023Kind> kind;
    if (header.IsIeee8023()) {
        // The payload size is checked before any printing, so a short 802.3 frame prints one error
        // instead of a partial block.
        kind = Ieee8023KindOf(in);
        if (!kind) return w.PrintError(kErrUnexpectedEnd);
    }

    w.PrintTitle(kind ? Ieee8023Title(*kind) : kEthernetIITitle, RtfColorBlack);
    w.RaiseIndent();
    // The separator is set before the addresses; the later 802.3 and tag paths switch to the tab
    // separator.
    w.SetSeparator(kDumpNarrowSeparator);
    if (!w.PrintL2DestAddress(&p, kMacLength, SelectDestColor) ||
        !w.PrintL2SrcAddress(&p, kMacLength, SelectSrcColor)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.ApplyToPanes(RtfColorBlack);

    // Each branch is entered with the cursor at the type, length or TPID field, right after the
    // source address.
    if (kind) return DumpIeee8023Fields(p, w, *kind);
    if (header.typeOrLength == kVlanTpid) return DumpVlanTag(p, w);
    return DumpEtherTypeField(p, w);
}

int dump_Token_Ring(CPacket* packet, CDumpWriter* writer) {
    return DumpMedium(*packet, *writer, kTokenRing);
}

int dump_FDDI(CPacket* packet, CDumpWriter* writer) { return DumpMedium(*packet, *writer, kFddi); }

int dump_LLC(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Checks the whole header (3 or 4 bytes) first, so the SAP and control prints below can fail
    // only in the SNAP fields. dump_LLC is entered with the frame's block still open and closes it
    // on every path.
    if (!HasLlcHeader(p.Reader())) return w.PrintBlockError(kErrUnexpectedEnd);
    w.TextPane().SetHexNumbers(true);

    const std::optional<uint8_t> dsapField = PrintSapField(p, w, "DSAP", "  Group", nullptr);
    const std::optional<uint8_t> ssapField = PrintSapField(p, w, "SSAP", "  Response", "  Command");
    uint32_t control = 0;
    // Both SAP prints run before this check, so one short SAP stops all further output.
    if (!dsapField || !ssapField ||
        !w.PrintField8(&p, "Ctrl", kDumpLevelMinimum | kDumpNoLineEnd, &control)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    const uint8_t dsap = *dsapField;
    const uint8_t ssap = *ssapField;
    const LlcFrame frame = ClassifyLlcControl(static_cast<uint8_t>(control));
    w.PrintText(kDumpLevelMinimum | kDumpNoIndent | kDumpNoLineEnd, "  ");
    w.PrintText(kDumpLevelMinimum | kDumpNoIndent, g_llcFrames[frame].description);
    // Uses the SAP number with the group bit cleared, unlike info_LLC, which looks up the raw
    // DSAP.
    const omDecodeDataElem* sapProtocol = g_saps.Find(dsap & ~uint32_t{kSapGroupBit});

    if (frame == kLlcUI) {
        // A UI frame without both SAPs set to 0xAA goes straight to its DSAP's protocol.
        if (dsap != kSnapSap || ssap != kSnapSap) return CloseBlockAndHandOver(p, w, sapProtocol);
        uint32_t protocolId = 0;
        // The vendor code (3 bytes) and local code (2 bytes) of SNAP follow the UI control. The
        // local code is looked up as an EtherType, as in SnapInfo.
        if (!w.PrintField24(&p, "Vend. code", kDumpLevelAll) ||
            !w.PrintField16(&p, "Local code", kDumpLevelCommon | kDumpNoLineEnd, &protocolId)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        const omDecodeDataElem* next = g_etherTypes.Find(protocolId);
        w.AppendNoteAt(kDumpLevelCommon, omDecodeDataElem::DescriptionOf(next));
        w.EndLineAt(kDumpLevelCommon);
        return CloseBlockAndHandOver(p, w, next);
    }

    if (HasTwoByteControl(frame)) {
        if (frame == kLlcData) PrintSendSequence(w, static_cast<uint8_t>(control));
        if (!w.PrintBitFields(&p, 1, "Ctrl2", kDumpLevelCommon, kCtrl2Groups)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
    } else {
        // U frames carry P/F in bit 4 of their single control byte. Example: 0x13 shows "set".
        w.PrintText(kDumpLevelAll | kDumpNoLineEnd, "\tP/F bit ");
        w.PrintText(kDumpLevelAll | kDumpNoIndent, (control & kPollFinalBit) ? "set" : "not set");
    }
    if (frame == kLlcData) return CloseBlockAndHandOver(p, w, sapProtocol);

    // With no protocol to hand to, any remaining bytes are printed raw and the block is closed
    // here, mirroring CloseBlockAndHandOver without a handover.
    DumpLlcInformation(p, w);
    w.LowerIndent();
    w.TextPane().SetHexNumbers(false);
    return kDumpResultNoDecoder;
}

// Returns null until init_lib has filled the table, and for any type not listed.
const omDecodeDataElem* FindEtherType(uint32_t type) { return g_etherTypes.Find(type); }

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kLanLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_lan.manager = manager;
    // Filled only while empty, so calling init_lib again does not add the rows twice.
    if (g_etherTypes.Size() == 0) FillTable(g_etherTypes, kEtherTypeRows);
    if (g_saps.Size() == 0) FillTable(g_saps, kSapRows);

    manager->RegisterProtocolArray(
        {kLibraryName, kLinkDescriptorCount, sizeof(omDecodeDataElem), g_link});
    manager->RegisterProtocolMap(kLibraryName, g_etherTypes);
    manager->RegisterProtocolMap(kLibraryName, g_saps);
    manager->RegisterProtocolArray(
        {kLibraryName, kLlcFrameCount, sizeof(omDecodeDataElem), g_llcFrames});
    // Registration gives every descriptor the default colours.
    g_llcFrames[kLlcSUnknown].SetTextColor(kRed);
    g_llcFrames[kLlcUUnknown].SetTextColor(kRed);

    g_lan.macFilter = manager->GetMacAddrFilter();
    g_lan.vlanFilter = manager->GetVLanIdFilter();
    // Any of these three may come back null; StoreMacAddresses and VlanVerdict both handle a
    // missing filter or entry.
    g_lan.noVlan = manager->FindNamedAddrInfo("NO_VLAN");
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_lan.manager) return 0;
    // Runs once all libraries are loaded and places the LLC frame descriptors under the "LLC"
    // descriptor, found by its short name.
    g_lan.manager->SetParentOfArray(
        {g_link[kLlc].name, kLlcFrameCount, sizeof(omDecodeDataElem), g_llcFrames});
    return 1;
}

namespace {

// Pairs each protocol name with its info and dump functions; kLanLibFuncs takes its count from
// this array.
constexpr omDecodeProtocolEntry kLanProtocols[] = {
    {"Ethernet", info_Ethernet, dump_Ethernet},
    {"Token Ring", info_Token_Ring, dump_Token_Ring},
    {"FDDI", info_FDDI, dump_FDDI},
    {"LLC", info_LLC, dump_LLC},
};

}  // namespace
}  // namespace DecodeLan

const omDecodeLibInfo kLanLibInfo{"#DecodeLan", "LAN", "2007-05-01"};
const omDecodeLibFuncs kLanLibFuncs{
    DecodeLan::init_lib, DecodeLan::get_lib_info, DecodeLan::event_call,
    static_cast<uint32_t>(std::size(DecodeLan::kLanProtocols)), DecodeLan::kLanProtocols};
