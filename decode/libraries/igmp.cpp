/*
 * Prints IGMP messages. dump_IGMP checks the 8-byte header, prints the title and type, then sends
 * IGMPv3 reports to DumpV3Report and every other type to DumpQueryOrReport. DumpQueryOrReport also
 * prints the version 3 query tail when at least 4 bytes follow the group address. Group records in
 * v3 reports go through the shared PrintGroupRecord with the IGMP style. Both routes close the
 * indent level that dump_IGMP raised. The library gives no info function and no event handler.
 */
#include "decode/libraries/igmp.h"

#include <iterator>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/libraries/icmp_group_record.h"
#include "decode/packet.h"
#include "decode/value_name_table.h"

namespace DecodeIGMP {
namespace {

// Type, max response time (reserved in v3 reports), checksum, group address
// (in v3 reports: reserved and the number of group records).
constexpr size_t kHeader = 8;
constexpr uint8_t kMembershipQuery = 17;
constexpr uint8_t kV3MembershipReport = 34;

constexpr ValueNameRow kTypeNames[] = {
    {17, "IGMP Membership Query"},
    {18, "IGMPv1 Membership Report"},
    {19, "DVMRP"},
    {20, "PIM version 1"},
    {21, "Cisco Trace Messages"},
    {22, "IGMPv2 Membership Report"},
    {23, "IGMPv2 Leave Group"},
    {30, "Multicast Traceroute Response"},
    {31, "Multicast Traceroute"},
    {34, "IGMPv3 Membership Report"},
    kDefaultNameFollows,
    {0, "Unknown Type"},
    {},
};

constexpr MaskedField kTypeField{
    .width = 1, .format = kDumpLevelMinimum, .mask = 0xFF, .label = "Type", .names = kTypeNames};

constexpr BitGroup kQueryFlagGroups[] = {
    {.bitWidth = 4, .level = 10},
    {.bitWidth = 1,
     .level = 5,
     .names = PackedNames("don't\0 "),
     .suffix = "suppress router-side processing"},
    {.label = "QRV", .bitWidth = 3, .level = 5, .flags = kGroupDecimal},
};

// A time code of 128 or more is a floating-point value.
uint32_t DecodeTimeCode(uint32_t code) {
    // Otherwise the low 4 bits with an implied fifth bit are shifted by bits 4 to 6 plus 3: code
    // 0x80 gives 16 << 3 = 128, and 0x8A gives 26 << 3 = 208.
    if (code < 128) return code;
    return ((code & 0x0F) | 0x10) << (((code >> 4) & 0x07) + 3);
}

// A time code field and, for a floating-point code, the time it stands for.
bool PrintTimeCode(CPacket& packet, CDumpWriter& w, const char* label) {
    uint32_t code = 0;
    if (!w.PrintField8(&packet, label, kDumpLevelCommon | kDumpNoLineEnd, &code)) return false;
    // Only floating-point codes get a decoded value, since smaller codes already read as their
    // value. The line is always ended, because the field was printed without a line end.
    if (code >= 128 && w.Shows(kDumpLevelCommon)) {
        w.TextPane() << w.Separator() << "(=> " << DecodeTimeCode(code) << ")";
    }
    w.EndLineAt(kDumpLevelCommon);
    return true;
}

int DumpV3Report(CPacket& packet, CDumpWriter& w) {
    uint32_t records = 0;
    // The type byte is already read, so a v3 report goes on with its reserved byte, then checksum,
    // reserved and the record count.
    if (!w.PrintField8(&packet, "Reserved", kDumpLevelAll) ||
        !w.PrintField16(&packet, "Checksum", kDumpLevelCommon) ||
        !w.PrintField16(&packet, "Reserved", kDumpLevelAll) ||
        !w.PrintField16(&packet, "No. of Group Records", kDumpLevelCommon, &records)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // A record that cannot be printed is reported as a decode error of the group record rather
    // than as an unexpected end.
    for (uint32_t i = 0; i < records; ++i) {
        if (!PrintGroupRecord(packet, w, kIgmpGroupRecord)) {
            return w.PrintBlockError(kErrDecodeError, "IGMP Group Record");
        }
    }
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

int DumpQueryOrReport(CPacket& packet, CDumpWriter& w, uint32_t type) {
    if (!PrintTimeCode(packet, w, "Max Resp Time [1/10s]") ||
        !w.PrintField16(&packet, "Checksum", kDumpLevelCommon) ||
        !w.PrintIp4Address(&packet, "Group Address", kDumpLevelMinimum)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    // A version 3 query goes on after the group address.
    if (type == kMembershipQuery && packet.LogicalBytesLeft() >= 4) {
        uint32_t sources = 0;
        if (!w.PrintBitFields(&packet, 1, "S/QRV", kDumpLevelCommon, kQueryFlagGroups) ||
            !PrintTimeCode(packet, w, "QQIC [s]") ||
            !w.PrintField16(&packet, "No. of Sources", kDumpLevelCommon, &sources) ||
            !packet.Reader().Has(4 * size_t{sources})) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
        if (sources > 0) {
            w.PrintTitle("Source Addresses");
            w.RaiseIndent();
            for (uint32_t i = 0; i < sources; ++i) {
                if (!w.PrintIp4Address(&packet, nullptr, kDumpLevelMinimum)) {
                    return w.PrintBlockError(kErrUnexpectedEnd);
                }
            }
            w.LowerIndent();
        }
    }
    w.LowerIndent();
    return kDumpResultNoDecoder;
}

}  // namespace

int dump_IGMP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Nothing is printed, not even the title, unless the full 8-byte header is there.
    if (!p.Reader().Has(kHeader)) return w.PrintError(kErrUnexpectedEnd);
    w.PrintTitle("IGMP - Internet Group Management Protocol", RtfColorBlack);
    w.RaiseIndent();
    uint32_t type = 0;
    if (!w.PrintMaskedField(&p, kTypeField, &type)) return w.PrintBlockError(kErrUnexpectedEnd);
    if (type == kV3MembershipReport) return DumpV3Report(p, w);
    return DumpQueryOrReport(p, w, type);
}

const omDecodeLibInfo* get_lib_info() { return &kIgmpLibInfo; }

// IGMP needs nothing of the manager.
int init_lib(IF_DecodeModuleManager* /*manager*/) { return 1; }

namespace {

// IGMP offers only a dump function; its classification slot is null.
constexpr omDecodeProtocolEntry kIgmpProtocols[] = {
    {"IGMP", nullptr, dump_IGMP},
};

}  // namespace
}  // namespace DecodeIGMP

const omDecodeLibInfo kIgmpLibInfo{"#DecodeIGMP", "IGMP", "2003-08-01"};
// The event slot is null, so IGMP receives no manager events.
const omDecodeLibFuncs kIgmpLibFuncs{DecodeIGMP::init_lib, DecodeIGMP::get_lib_info, nullptr,
                                     static_cast<uint32_t>(std::size(DecodeIGMP::kIgmpProtocols)),
                                     DecodeIGMP::kIgmpProtocols};
