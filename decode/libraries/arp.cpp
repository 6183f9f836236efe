#include "decode/libraries/arp.h"

#include <iterator>
#include <string_view>

#include "decode/bounded_reader.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/libraries/lan.h"
#include "decode/packet.h"

namespace DecodeARP {
namespace {

// Hardware type (2), protocol type (2), hardware address length (1), protocol
// address length (1), opcode (2); then sender hardware and protocol address,
// target hardware and protocol address.
constexpr size_t kFixedPart = 8;

struct ArpFixedPart {
    uint16_t hardwareType = 0;
    uint16_t protocolType = 0;
    uint8_t hardwareLength = 0;
    uint8_t protocolLength = 0;
    uint16_t opcode = 0;

    bool Read(BoundedReader& in) {
        return in.ReadU16(hardwareType) && in.ReadU16(protocolType) && in.ReadU8(hardwareLength) &&
               in.ReadU8(protocolLength) && in.ReadU16(opcode);
    }
    size_t AddressBytes() const { return 2 * (size_t{hardwareLength} + protocolLength); }
};

constexpr uint16_t kIp4Type = 0x0800;
constexpr uint16_t kIp6Type = 0x86DD;
constexpr size_t kIp4Length = 4;
constexpr size_t kIp6Length = 16;

constexpr ValueNameRow kHardwareTypes[] = {
    {1, "Ethernet"},
    {2, "Experimental Ethernet"},
    {3, "Amateur Radio AX.25"},
    {4, "Proteon ProNET Token Ring"},
    {5, "Chaos"},
    {6, "IEEE 802 Networks"},
    {7, "ARCNET"},
    {8, "Hyperchannel"},
    {9, "Lanstar"},
    {10, "Autonet Short Address"},
    {11, "Localtalk"},
    {12, "LocalNet"},
    {13, "Ultra Link"},
    {14, "SMDS"},
    {15, "Frame Relay"},
    {16, "ATM"},
    {17, "HDLC"},
    {18, "Fibre Channel"},
    {19, "ATM"},
    {20, "Serial Line"},
    {21, "ATM"},
    {22, "MIL-STD-188-220"},
    {23, "Metricom"},
    {24, "IEEE 1394.1995"},
    {25, "MAPOS"},
    {26, "Twinaxial"},
    {27, "EUI-64"},
    {28, "HIPARP"},
    {29, "IP and ARP over ISO 7816-3"},
    {30, "ARPSec"},
    {31, "IPsec tunnel"},
    {32, "InfiniBand (TM)"},
    kDefaultNameFollows,
    {0, "Unknown Type"},
    {},
};

constexpr ValueNameRow kOpcodes[] = {
    {1, "REQUEST"},
    {2, "REPLY"},
    {3, "request Reverse"},
    {4, "reply Reverse"},
    {5, "DRARP-Request"},
    {6, "DRARP-Reply"},
    {7, "DRARP-Error"},
    {8, "InARP-Request"},
    {9, "InARP-Reply"},
    {10, "ARP-NAK"},
    {11, "MARS-Request"},
    {12, "MARS-Multi"},
    {13, "MARS-MServ"},
    {14, "MARS-Join"},
    {15, "MARS-Leave"},
    {16, "MARS-NAK"},
    {17, "MARS-Unserv"},
    {18, "MARS-SJoin"},
    {19, "MARS-SLeave"},
    {20, "MARS-Grouplist-Request"},
    {21, "MARS-Grouplist-Reply"},
    {22, "MARS-Redirect-Map"},
    {23, "MAPOS-UNARP"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

constexpr MaskedField kHardwareTypeField{.width = 2,
                                         .format = kDumpLevelCommon,
                                         .mask = 0xFFFF,
                                         .label = "Hardware Type",
                                         .names = kHardwareTypes};
constexpr MaskedField kOpcodeField{
    .width = 2, .format = kDumpLevelMinimum, .mask = 0xFFFF, .label = "Opcode", .names = kOpcodes};

// A protocol address one level below its label: IPv4 and IPv6 addresses in
// their text form, anything else as bytes. False when it is not captured.
bool PrintProtocolAddress(CPacket& packet, CDumpWriter& w, const char* label,
                          const ArpFixedPart& arp) {
    const size_t length = arp.protocolLength;
    if (arp.protocolType == kIp4Type && length == kIp4Length) {
        return w.PrintIp4Address(&packet, label, kDumpLevelMinimum);
    }
    if (arp.protocolType == kIp6Type && length == kIp6Length) {
        return w.PrintIp6Address(&packet, label, kDumpLevelMinimum);
    }
    if (length == 0) return true;
    w.PrintText(kDumpLevelMinimum, label);
    return w.DumpBytes(kDumpIndentBlock | kDumpLevelMinimum, &packet, length, kDumpBytesPerLine,
                       kDumpGroupsPerLine);
}

bool PrintAddressPair(CPacket& packet, CDumpWriter& w, const char* hardwareLabel,
                      const char* protocolLabel, const ArpFixedPart& arp) {
    if (arp.hardwareLength > 0 &&
        !w.PrintBytes(&packet, hardwareLabel, arp.hardwareLength, kDumpLevelMinimum)) {
        return false;
    }
    return PrintProtocolAddress(packet, w, protocolLabel, arp);
}

}  // namespace

int dump_ARP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    ArpFixedPart arp;
    if (!arp.Read(in) || !in.Has(arp.AddressBytes())) return w.PrintError(kErrUnexpectedEnd);

    w.PrintTitle("ARP - Address Resolution Protocol", RtfColorBlack);
    w.RaiseIndent();
    w.SetSeparator(kDumpTabSeparator);
    w.TextPane().SetHexNumbers(true);
    if (!w.PrintMaskedField(&p, kHardwareTypeField) ||
        !w.PrintField16(&p, "Protocol Type", kDumpLevelCommon | kDumpNoLineEnd)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }
    const omDecodeDataElem* protocol = DecodeLan::FindEtherType(arp.protocolType);
    w.AppendNoteAt(kDumpLevelCommon, omDecodeDataElem::DescriptionOf(protocol));
    w.EndLineAt(kDumpLevelCommon);
    w.TextPane().SetHexNumbers(false);

    if (!w.PrintField8(&p, "Hardware Address Length", kDumpLevelAll) ||
        !w.PrintField8(&p, "Protocol Address Length", kDumpLevelAll) ||
        !w.PrintMaskedField(&p, kOpcodeField)) {
        return w.PrintError(kErrUnexpectedEnd, {}, true);
    }

    w.ApplyToPanes(SelectSrcColor);
    const bool sender =
        PrintAddressPair(p, w, "Hardware address of sender", "Protocol address of sender", arp);
    w.ApplyToPanes(SelectDestColor);
    const bool target = sender && PrintAddressPair(p, w, "Hardware address of target",
                                                   "Protocol address of target", arp);
    w.ApplyToPanes(RtfColorBlack);
    if (!target) return w.PrintError(kErrUnexpectedEnd, {}, true);
    w.LowerIndent();
    return kDumpResultComplete;
}

std::span<const ValueNameRow> HardwareTypeNames() { return kHardwareTypes; }

const omDecodeLibInfo* get_lib_info() { return &kArpLibInfo; }

// ARP needs nothing of the manager: it has no tables and no addresses.
int init_lib(IF_DecodeModuleManager* /*manager*/) { return 1; }

namespace {

constexpr omDecodeProtocolEntry kArpProtocols[] = {
    {"ARP", nullptr, dump_ARP},
};

}  // namespace
}  // namespace DecodeARP

const omDecodeLibInfo kArpLibInfo{"#DecodeARP", "ARP", "2003-08-01"};
const omDecodeLibFuncs kArpLibFuncs{DecodeARP::init_lib, DecodeARP::get_lib_info, nullptr,
                                    static_cast<uint32_t>(std::size(DecodeARP::kArpProtocols)),
                                    DecodeARP::kArpProtocols};
