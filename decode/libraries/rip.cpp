#include "decode/libraries/rip.h"

#include <iterator>

#include "decode/address_family_name.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"

namespace DecodeRIP {
namespace {

// ---------------------------------------------------------------------------
// Message layout

// Command (1), version (1), zero (2); the triggered update messages add a
// version (1) and either three zero bytes (Update Request) or a flush flag
// and two zero bytes. Then entries of 20 bytes: address family (2), route
// tag or zero (2), and 16 bytes: for IP an address, a subnet mask and a next
// hop (zero in version 1) and a metric; for authentication the type (2) and
// 16 bytes of authentication data in place of the route tag and the rest.
constexpr size_t kHeaderBytes = 4;
constexpr size_t kUpdateHeaderBytes = 4;
constexpr size_t kEntryBytes = 20;
constexpr size_t kEntryRestBytes = 16;
constexpr size_t kAuthenticationBytes = 16;

enum Command : uint32_t {
    kUpdateRequest = 9,
    kUpdateResponse = 10,
    kUpdateAcknowledge = 11,
};

constexpr uint32_t kVersion2 = 2;
constexpr uint32_t kFamilyIp = 2;
constexpr uint32_t kFamilyAuthentication = 0xFFFF;
constexpr uint32_t kInfiniteMetric = 16;

constexpr ValueNameRow kCommands[] = {
    {1, "Request"},
    {2, "Response"},
    {3, "TraceOn (obsolete)"},
    {4, "TraceOff (obsolete)"},
    {5, "Reserved (Sun)"},
    {kUpdateRequest, "Update Request"},
    {kUpdateResponse, "Update Response"},
    {kUpdateAcknowledge, "Update Acknowledge"},
    kDefaultNameFollows,
    {0, "Unknown Command"},
    {},
};

constexpr MaskedField kCommandField{
    .width = 1, .format = kDumpLevelMinimum, .label = "Command", .names = kCommands};

bool IsUpdateCommand(uint32_t command) {
    return command >= kUpdateRequest && command <= kUpdateAcknowledge;
}

// ---------------------------------------------------------------------------
// Dump helpers

// The version and flags of a triggered update message.
bool PrintUpdateHeader(CPacket& p, CDumpWriter& w, uint32_t command) {
    if (!w.PrintField8(&p, "Version", kDumpLevelAll)) return false;
    if (command == kUpdateRequest) return w.PrintField24(&p, "Zero", kDumpLevelAll) != 0;
    return w.PrintField8(&p, "Flush", kDumpLevelMinimum | kDumpTrueFalse) &&
           w.PrintField16(&p, "Zero", kDumpLevelAll);
}

bool PrintIpRoute(CPacket& p, CDumpWriter& w, uint32_t version) {
    if (!w.PrintIp4Address(&p, "IP Address", kDumpLevelMinimum | kDumpLabelInline)) return false;
    w.RaiseIndent();
    const bool printed =
        (version == kVersion2
             ? w.PrintIp4Address(&p, "Subnet Mask", kDumpLevelCommon | kDumpLabelInline) &&
                   w.PrintIp4Address(&p, "Next Hop", kDumpLevelCommon | kDumpLabelInline)
             : w.PrintField32(&p, "Zero", kDumpLevelAll) &&
                   w.PrintField32(&p, "Zero", kDumpLevelAll));
    uint32_t metric = 0;
    const bool metricPrinted =
        printed && w.PrintField32(&p, "Metric", kDumpLevelMinimum | kDumpNoLineEnd, &metric);
    if (metricPrinted) {
        if (metric == kInfiniteMetric) w.AppendNoteAt(kDumpLevelMinimum, "infinite = unreachable");
        w.EndLineAt(kDumpLevelMinimum);
    }
    w.LowerIndent();
    return metricPrinted;
}

// One 20-byte entry, which the caller has found whole before the end.
bool PrintEntry(CPacket& p, CDumpWriter& w, uint32_t version) {
    uint32_t family = 0;
    if (!w.PrintField16(&p, "Address Family", kDumpHex | kDumpLevelAll | kDumpNoLineEnd, &family)) {
        return false;
    }
    w.AppendNoteAt(kDumpLevelAll,
                   family == kFamilyAuthentication ? "Authentication" : AddressFamilyName(family));
    w.EndLineAt(kDumpLevelAll);
    if (family == kFamilyAuthentication) {
        if (!w.PrintField16(&p, "Authentication Type", kDumpLevelCommon)) return false;
        w.PrintTitle("Authentication");
        return w.DumpBytesAtLevel(kDumpLevelMinimum | kDumpIndentBlock, &p, kAuthenticationBytes) !=
               0;
    }
    if (!w.PrintField16(&p, version == kVersion2 ? "Route Tag" : "Zero",
                        version == kVersion2 ? kDumpLevelCommon : kDumpLevelAll)) {
        return false;
    }
    if (family != kFamilyIp) {
        return w.DumpBytesLine(kDumpLevelCommon, &p, kEntryRestBytes) != 0;
    }
    return PrintIpRoute(p, w, version);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dump function

int dump_RIP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    if (p.LogicalBytesLeft() < kHeaderBytes) return w.PrintError(kErrUnexpectedEnd, {}, true);

    w.PrintTitle("RIP - Routing Information Protocol", RtfColorBlack);
    w.RaiseIndent();
    uint32_t command = 0;
    uint32_t version = 0;
    if (!w.PrintMaskedField(&p, kCommandField, &command) ||
        !w.PrintField8(&p, "Version", kDumpLevelAll, &version) ||
        !w.PrintField16(&p, "Zero", kDumpLevelAll)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    if (IsUpdateCommand(command)) {
        if (p.LogicalBytesLeft() < kUpdateHeaderBytes || !PrintUpdateHeader(p, w, command)) {
            return w.PrintBlockError(kErrUnexpectedEnd);
        }
    }
    while (p.LogicalBytesLeft() >= kEntryBytes) {
        if (!PrintEntry(p, w, version)) return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.LowerIndent();
    // Bytes too few for an entry are left for the caller to show.
    return p.LogicalBytesLeft() == 0 ? kDumpResultComplete : kDumpResultError;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kRipLibInfo; }

// RIP needs nothing of the manager: it has no tables.
int init_lib(IF_DecodeModuleManager* /*manager*/) { return 1; }

namespace {

constexpr omDecodeProtocolEntry kRipProtocols[] = {
    {"RIP", nullptr, dump_RIP},
};

}  // namespace
}  // namespace DecodeRIP

const omDecodeLibInfo kRipLibInfo{"#DecodeRIP", "RIP", "2003-08-01"};
const omDecodeLibFuncs kRipLibFuncs{DecodeRIP::init_lib, DecodeRIP::get_lib_info, nullptr,
                                    static_cast<uint32_t>(std::size(DecodeRIP::kRipProtocols)),
                                    DecodeRIP::kRipProtocols};
