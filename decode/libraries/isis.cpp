#include "decode/libraries/isis.h"

#include <iterator>
#include <span>
#include <string>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/osi_network.h"
#include "decode/packet.h"

namespace DecodeIso10589 {
namespace {

// ---------------------------------------------------------------------------
// PDU layout

// The common header from the length indicator (the byte behind the NLPID):
// length indicator, version/protocol id extension, ID length, type (bits
// 4-0), version, reserved, maximum area addresses. The fields of the kind
// follow, with the PDU length (counted from the NLPID), then TLV fields up
// to the PDU's end.
constexpr size_t kCommonHeader = 7;
constexpr size_t kIdLengthOffset = 2;
constexpr size_t kTypeOffset = 3;
constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kFirstType = 15;
constexpr uint8_t kLastType = 27;
constexpr size_t kTypeCount = kLastType - kFirstType + 1;

// ID length byte: 0 stands for 6 bytes, 255 for none; 1 to 8 is the length.
constexpr uint8_t kIdLengthDefault = 0;
constexpr uint8_t kIdLengthNone = 255;
constexpr size_t kDefaultIdLength = 6;
constexpr size_t kMaxIdLength = 8;
constexpr uint8_t kMaxAreasDefault = 0;  // treated as 3
constexpr uint8_t kMaxAreasIllegal = 255;

// Bytes of each kind after the common header, besides its system ids.
constexpr size_t kLanHelloFixed = 7;    // and two ids
constexpr size_t kPtpHelloFixed = 6;    // and one id
constexpr size_t kLinkStateFixed = 13;  // and one id
constexpr size_t kCsnFixed = 7;         // and three ids
constexpr size_t kPsnFixed = 3;         // and one id
// The LSP ID starts this many bytes from the NLPID; the LSP checksum covers
// the PDU from there to its end.
constexpr size_t kLspIdFromNlpid = 12;

enum TlvCode : uint32_t {
    kAreaAddresses = 1,
    kIsNeighbours = 2,
    kEsNeighbours = 3,
    kPartitionDesignated = 4,
    kPrefixNeighbours = 5,
    kIsNeighboursMac = 6,
    kIsNeighboursSnpa = 7,
    kPadding = 8,
    kLspEntries = 9,
    kAuthentication = 10,
    kLspBufferSize = 14,
};

// A neighbour's four metrics.
constexpr size_t kMetricsLength = 4;
// TLV 2: a virtual flag, then per neighbour the metrics and an ID with a
// pseudonode byte.
constexpr size_t kNeighbourFixed = kMetricsLength + 1;
// TLV 9: lifetime (2), LSP ID (ID and 2 bytes), sequence number (4),
// checksum (2).
constexpr size_t kLspEntryFixed = 10;
constexpr size_t kMacLength = 6;
constexpr size_t kLspBufferSizeLength = 2;

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "ISO 10589";

// One PDU kind and where its sender's system id stands, counted from the
// length indicator.
struct IsisPdu {
    omDecodeDataElem descriptor;
    uint32_t sourceIdOffset;
};

// Indexed by PDU type - 15; types without a kind stay empty.
IsisPdu g_pdus[kTypeCount] = {
    {{"IS-IS - L1 IS Hello", "IS-IS - L1 IS Hello"}, 8},
    {{"IS-IS - L2 IS Hello", "IS-IS - L2 IS Hello"}, 8},
    {{"IS-IS - PtP IS Hello", "IS-IS - PtP IS Hello"}, 8},
    {{"IS-IS - L1 Link State", "IS-IS - L1 Link State"}, 11},
    {{}, 0},
    {{"IS-IS - L2 Link State", "IS-IS - L2 Link State"}, 11},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{"IS-IS - L1 CSN", "L1 Complete Sequence Numbers"}, 9},
    {{"IS-IS - L2 CSN", "L2 Complete Sequence Numbers"}, 9},
    {{"IS-IS - L1 PSN", "L1 Partial Sequence Numbers"}, 9},
    {{"IS-IS - L2 PSN", "L2 Partial Sequence Numbers"}, 9},
};

IF_DecodeModuleManager* g_manager = nullptr;
CAddrFilterMask* g_sysIdFilter = nullptr;

// The kind of a type byte, or null.
const IsisPdu* PduOf(uint8_t typeByte) {
    const uint8_t type = typeByte & kTypeMask;
    if (type < kFirstType || type > kLastType) return nullptr;
    const IsisPdu& pdu = g_pdus[type - kFirstType];
    return pdu.descriptor.name ? &pdu : nullptr;
}

// The system-id length the ID length byte gives, as the info reads it;
// false for a length no system id can have.
bool InfoIdLength(uint8_t idLengthByte, size_t& length) {
    if (idLengthByte == kIdLengthDefault) {
        length = kDefaultIdLength;
        return true;
    }
    length = idLengthByte;
    return length <= kMaxIdLength;
}

// ---------------------------------------------------------------------------
// Dump tables

constexpr ValueNameRow kTypeNames[] = {
    {15, "IS-IS - L1 IS Hello"},   {16, "IS-IS - L2 IS Hello"},   {17, "IS-IS - PtP IS Hello"},
    {18, "IS-IS - L1 Link State"}, {20, "IS-IS - L2 Link State"}, {24, "IS-IS - L1 CSN"},
    {25, "IS-IS - L2 CSN"},        {26, "IS-IS - L1 PSN"},        {27, "IS-IS - L2 PSN"},
    kDefaultNameFollows,           {0, "IS-IS - Unknown PDU"},    {},
};

constexpr BitGroup kTypeGroups[] = {
    {.bitWidth = 3, .level = 10},
    {.label = "Code",
     .bitWidth = 5,
     .level = 10,
     .flags = kGroupDecimal,
     .names = TableNames(kTypeNames)},
};

constexpr ValueNameRow kCircuitTypes[] = {
    {0, "reserved -> ignore PDU"},
    {1, "Level 1 only"},
    {2, "Level 2 only"},
    {3, "Level 1 and Level 2"},
    kDefaultNameFollows,
    {0, "illegal type code"},
    {},
};

constexpr MaskedField kCircuitType = {.width = 1,
                                      .format = kDumpLevelMinimum,
                                      .mask = 0xFF,
                                      .label = "Circuit Type",
                                      .names = kCircuitTypes};

constexpr ValueNameRow kFieldNames[] = {
    {kAreaAddresses, "Area Addresses"},
    {kIsNeighbours, "Intermediate System Neighbours"},
    {kEsNeighbours, "End System Neighbours"},
    {kPartitionDesignated,
     "System ID of Partition Designated Level 2 Intermediate System for the partition"},
    {kPrefixNeighbours, "Prefix Neighbours"},
    {kIsNeighboursMac, "Intermediate System Neighbours"},
    {kIsNeighboursSnpa, "Intermediate System Neighbours"},
    {kPadding, "Padding"},
    {kLspEntries, "Link State PDU entries"},
    {kAuthentication, "Authentication Information"},
    {kLspBufferSize, "Originating LSP Buffer Size"},
    kDefaultNameFollows,
    {0, "Unknown Field"},
    {},
};

constexpr BitGroup kFieldGroups[] = {
    {.label = "Code",
     .bitWidth = 8,
     .level = 10,
     .flags = kGroupDecimal,
     .names = TableNames(kFieldNames)},
};

constexpr ValueNameRow kAuthenticationTypes[] = {
    {1, "Cleartext Password"},
    {255, "Routeing Domain private authentication method"},
    kDefaultNameFollows,
    {0, "Reserved"},
    {},
};

constexpr MaskedField kAuthenticationType = {.width = 1,
                                             .format = kDumpLevelCommon,
                                             .mask = 0xFF,
                                             .label = "Authentication Type",
                                             .names = kAuthenticationTypes};

constexpr const char* kMetricLabels[] = {"Default Metric", "Delay Metric", "Expense Metric",
                                         "Error Metric"};

// Flags of a link state PDU.
constexpr uint32_t kPartitionRepair = 0x80;
constexpr uint32_t kAttachedMask = 0x78;
constexpr uint32_t kOverloaded = 0x04;
constexpr uint32_t kIsTypeMask = 0x03;
struct AttachedBit {
    uint32_t bit;
    const char* line;
};
constexpr AttachedBit kAttachedBits[] = {
    {0x08, " - Default Metric"},
    {0x10, " - Delay Metric"},
    {0x20, " - Expense Metric"},
    {0x40, " - Error Metric"},
};

// Kinds of the ID field printer.
enum IdKind : int {
    kIdSource = 0,     // "SRC ID" in the source colour
    kIdLan = 1,        // "LAN ID" and its circuit number
    kIdLsp = 2,        // "LSP ID", then its pseudonode and LSP number
    kIdNeighbour = 3,  // "ID" and its pseudonode number
    kIdEndSystem = 4,  // "ID"
    kIdPartition = 5,  // "ID"
    kIdStartLsp = 6,   // "Start LSP ID", not looked up
    kIdEndLsp = 7,     // "End LSP ID", not looked up
};

constexpr const char* kIdLabels[] = {"SRC ID", "LAN ID", "LSP ID",       "ID",
                                     "ID",     "ID",     "Start LSP ID", "End LSP ID"};

// A value printer's answer: printed, an error already printed, or the code
// of the error to print.
constexpr int kPrinted = 1;
constexpr int kErrorPrinted = -1;

// ---------------------------------------------------------------------------
// Dump state and helpers

// What the dump of one PDU knows about it.
struct IsisDumpState {
    BoundedReader fromLength;  // from the length indicator to the frame end
    size_t idLength = kDefaultIdLength;
};

int BlockError(CDumpWriter& w, int code) { return w.PrintBlockError(code); }

// "  (" name ")" of an address that has a name of its own.
void AppendAddressName(CDumpWriter& w, const IF_AddressInfo* info) {
    if (!info || info->IsPlaceholder()) return;
    AddrName name = info->GetUserName();
    if (name.empty()) name = info->GetSystemName();
    if (!name.empty()) w.AppendNote(name.view());
}

// An ID (and `extra` bytes) on one line: label, ":", tab, the bytes as
// characters, the system's name and what the kind adds. False when it is
// not captured.
bool PrintIdField(CPacket& p, CDumpWriter& w, uint32_t level, size_t idLength, size_t extra,
                  IdKind kind) {
    const size_t width = idLength + extra;
    BoundedReader in = p.Reader();
    std::span<const uint8_t> bytes;
    if (!in.ReadBytes(width, bytes)) return false;
    if (!w.Shows(level)) return w.Skip(&p, width);

    const std::span<const uint8_t> id = bytes.first(idLength);
    const IF_AddressInfo* info = nullptr;
    if (kind == kIdSource && p.decodeInfo) {
        info = OsiFields::RecordedInfoOf(p.decodeInfo->l3Source, id);
    }
    if (!info && kind <= kIdPartition) info = w.FindOsiSysIdInfo(id);
    // The kinds with a number after the ID show it in words instead.
    const bool numbered = (kind == kIdLan || kind == kIdNeighbour || kind == kIdLsp) && extra > 0;

    if (kind == kIdSource) w.ApplyToPanes(SelectSrcColor);
    w.PrintOffset(width, true);
    rtfctrlstream& text = w.TextPane();
    CDumpWriter::WriteText(text, kIdLabels[kind]);
    text << ':';
    text.Tab(1);
    text.SetFontName(w.GetHexFont());
    CDumpWriter::EscapeText(text, numbered ? id : bytes);
    text.SetFontName(w.GetTextFont());
    AppendAddressName(w, info);
    if (numbered && kind == kIdLan) {
        CDumpWriter::WriteText(text, "  Circuit # " + std::to_string(bytes.back()));
    } else if (numbered && kind == kIdNeighbour) {
        w.AppendNote(bytes.back() ? "Pseudonode # " + std::to_string(bytes.back())
                                  : std::string("Real node"));
    }
    w.PrintHexBytes(&p, width, true);
    w.EndLine(kind == kIdSource ? RtfColorBlack : nullptr);
    if (numbered && kind == kIdLsp && extra >= 2) {
        const uint8_t pseudonode = bytes[idLength];
        const uint8_t number = bytes[idLength + 1];
        w.PrintText(level, "Pseudonode ID: " + std::to_string(pseudonode) + " (" +
                               (pseudonode ? "Pseudonode" : "Real node") +
                               ") / LSP Number: " + std::to_string(number));
    }
    return true;
}

// One metric byte with what it means.
bool PrintMetric(CPacket& p, CDumpWriter& w, const char* label) {
    uint32_t metric = 0;
    if (!w.PrintField8(&p, label, kDumpHex | kDumpLevelCommon | kDumpNoLineEnd, &metric)) {
        return false;
    }
    if (metric & 0x80) {
        w.AppendNoteAt(kDumpLevelCommon, "not supported");
    } else {
        w.AppendNoteAt(kDumpLevelCommon, std::string(metric & 0x40 ? "external" : "internal") +
                                             "  " + std::to_string(metric & 0x3F));
    }
    w.EndLineAt(kDumpLevelCommon);
    return true;
}

bool PrintMetrics(CPacket& p, CDumpWriter& w) {
    for (const char* label : kMetricLabels) {
        if (!PrintMetric(p, w, label)) return false;
    }
    return true;
}

// The common header; the state receives the ID length. False when it is not
// captured.
bool PrintCommonHeader(CPacket& p, CDumpWriter& w, IsisDumpState& s) {
    s.fromLength = p.Reader();
    uint8_t idLengthByte = 0;
    if (!s.fromLength.Has(kCommonHeader) || !s.fromLength.PeekU8(kIdLengthOffset, idLengthByte)) {
        return false;
    }
    // An illegal length is shown as it stands; the fields it sizes then
    // rarely fit.
    s.idLength = idLengthByte == kIdLengthDefault ? kDefaultIdLength
                 : idLengthByte == kIdLengthNone  ? 0
                                                  : idLengthByte;
    uint32_t maxAreas = 0;
    if (!w.PrintField8(&p, "Length", kDumpLevelAll) ||
        !w.PrintField8(&p, "Version/Protocol ID Extension", kDumpLevelAll) ||
        !w.PrintField8(&p, "ID Length", kDumpHex | kDumpLevelAll | kDumpNoLineEnd)) {
        return false;
    }
    if (idLengthByte == kIdLengthDefault) {
        w.AppendNoteAt(kDumpLevelAll, "= 6");
    } else if (idLengthByte == kIdLengthNone) {
        w.AppendNoteAt(kDumpLevelAll, "= 0");
    } else if (idLengthByte > kMaxIdLength) {
        w.AppendNoteAt(kDumpLevelAll, "illegal");
    }
    w.EndLineAt(kDumpLevelAll);
    if (!w.PrintBitFields(&p, 1, "Type", kDumpLevelAll, kTypeGroups) ||
        !w.PrintField8(&p, "Version", kDumpLevelAll) ||
        !w.PrintField8(&p, "Reserved (zero)", kDumpLevelAll) ||
        !w.PrintField8(&p, "Maximum Area Addresses", kDumpLevelCommon | kDumpNoLineEnd,
                       &maxAreas)) {
        return false;
    }
    if (maxAreas == kMaxAreasDefault) w.AppendNoteAt(kDumpLevelCommon, "treated as 3");
    if (maxAreas == kMaxAreasIllegal) w.AppendNoteAt(kDumpLevelCommon, "illegal");
    w.EndLineAt(kDumpLevelCommon);
    return true;
}

// "PDU Length"; a PDU shorter than what is left of the datagram ends the
// logical end at the PDU's end.
bool PrintPduLength(CPacket& p, CDumpWriter& w, const IsisDumpState& s,
                    uint32_t* pduLength = nullptr) {
    uint32_t length = 0;
    if (!w.PrintField16(&p, "PDU Length", kDumpLevelAll, &length)) return false;
    // The PDU's bytes before the cursor, the NLPID included.
    const size_t before = 1 + s.fromLength.Left() - p.BytesLeft();
    if (length < before + p.LogicalBytesLeft()) {
        p.SetLogicalLength(length > before ? length - before : 0);
    }
    if (pduLength) *pduLength = length;
    return true;
}

// Address fields of one kind until `length` bytes are used; each must lie
// within them. Each field moves on by at least its length byte.
int PrintNsapRun(CPacket& p, CDumpWriter& w, OsiFields::NsapKind kind, size_t length) {
    const bool semiOctets = kind == OsiFields::kNsapPrefix;
    while (length > 0) {
        uint8_t count = 0;
        if (!p.Reader().PeekU8(0, count)) return kErrUnexpectedEnd;
        const size_t size = 1 + (semiOctets ? (count + 1u) / 2 : count);
        if (size > length) return kErrLengthMismatch;
        if (!OsiFields::PrintNsapField(p, w, kind, kDumpLevelCommon)) return kErrorPrinted;
        length -= size;
    }
    return kPrinted;
}

// Entries of a TLV, coloured alternately from the default colour on.
template <typename PrintEntry>
int PrintColouredEntries(CDumpWriter& w, size_t count, PrintEntry&& printEntry) {
    bool printed = true;
    for (size_t i = 0; printed && i < count; ++i) {
        w.ApplyToPanes(i % 2 ? SelectMarkColor : RtfColorBlack);
        printed = printEntry();
    }
    w.ApplyToPanes(RtfColorBlack);
    return printed ? kPrinted : kErrUnexpectedEnd;
}

// The value of one TLV field, `length` bytes before the logical end.
int PrintTlvValue(CPacket& p, CDumpWriter& w, const IsisDumpState& s, uint32_t code,
                  size_t length) {
    const size_t id = s.idLength;
    switch (code) {
        case kAreaAddresses:
            return PrintNsapRun(p, w, OsiFields::kNsapAreaSrc, length);
        case kIsNeighbours: {
            if (length < 1 || (length - 1) % (id + kNeighbourFixed) != 0) {
                return kErrLengthMismatch;
            }
            w.PrintTitle("Intermediate System Neighbours:");
            uint32_t virtualFlag = 0;
            if (!w.PrintField8(&p, "Virtual Flag", kDumpLevelAll, &virtualFlag)) {
                return kErrUnexpectedEnd;
            }
            if (virtualFlag) w.PrintTitle("Link is a Level 2 path to repair an area partition");
            return PrintColouredEntries(w, (length - 1) / (id + kNeighbourFixed), [&] {
                return PrintMetrics(p, w) &&
                       PrintIdField(p, w, kDumpLevelCommon, id, 1, kIdNeighbour);
            });
        }
        case kEsNeighbours: {
            if (length < kMetricsLength) return kErrLengthMismatch;
            const size_t rest = length - kMetricsLength;
            // Without an ID length no ID can follow.
            if (id == 0 ? rest != 0 : rest % id != 0) return kErrLengthMismatch;
            w.PrintTitle("End System Neighbours:");
            if (!PrintMetrics(p, w)) return kErrUnexpectedEnd;
            for (size_t i = 0; id != 0 && i < rest / id; ++i) {
                if (!PrintIdField(p, w, kDumpLevelCommon, id, 0, kIdEndSystem)) {
                    return kErrUnexpectedEnd;
                }
            }
            return kPrinted;
        }
        case kPartitionDesignated:
            if (length != id) return kErrLengthMismatch;
            w.PrintText(kDumpLevelCommon, "Partition Designated Level 2 Intermediate System");
            return PrintIdField(p, w, kDumpLevelCommon, id, 0, kIdPartition) ? kPrinted
                                                                             : kErrUnexpectedEnd;
        case kPrefixNeighbours:
            if (length < kMetricsLength) return kErrLengthMismatch;
            w.PrintTitle("Prefix Neighbours:");
            if (!PrintMetrics(p, w)) return kErrUnexpectedEnd;
            return PrintNsapRun(p, w, OsiFields::kNsapPrefix, length - kMetricsLength);
        case kIsNeighboursMac:
            if (length % kMacLength != 0) return kErrLengthMismatch;
            w.PrintTitle("Intermediate System Neighbours:");
            for (size_t i = 0; i < length / kMacLength; ++i) {
                if (!OsiFields::PrintSnpaField(p, w, OsiFields::kSnpaFixedMac, kDumpLevelCommon)) {
                    return kErrorPrinted;
                }
            }
            return kPrinted;
        case kIsNeighboursSnpa:
            w.PrintTitle("Intermediate System Neighbours:");
            for (size_t left = length; left > 0;) {
                uint8_t count = 0;
                if (!p.Reader().PeekU8(0, count)) return kErrUnexpectedEnd;
                if (1u + count > left) return kErrLengthMismatch;
                if (!OsiFields::PrintSnpaField(p, w, OsiFields::kSnpaLabelled, kDumpLevelCommon)) {
                    return kErrorPrinted;
                }
                left -= 1u + count;
            }
            return kPrinted;
        case kLspEntries:
            if (length % (id + kLspEntryFixed) != 0) return kErrLengthMismatch;
            w.PrintTitle("Link State PDU entries:");
            return PrintColouredEntries(w, length / (id + kLspEntryFixed), [&] {
                if (!w.PrintField16(&p, "Remaining Lifetime [s]", kDumpLevelCommon) ||
                    !PrintIdField(p, w, kDumpLevelMinimum, id, 2, kIdLsp) ||
                    !w.PrintField32(&p, "Sequence Number", kDumpLevelMinimum)) {
                    return false;
                }
                // Shown as it stands: the LSP it covers is not here to verify.
                static_cast<void>(OsiFields::PrintChecksumField(p, w, kDumpLevelAll, false, {}));
                return true;
            });
        case kAuthentication:
            if (length < 1) return kErrLengthMismatch;
            if (!w.PrintMaskedField(&p, kAuthenticationType)) return kErrUnexpectedEnd;
            return length == 1 || w.DumpBytes(kDumpLevelCommon, &p, length - 1, kDumpBytesPerLine,
                                              kDumpGroupsPerLine)
                       ? kPrinted
                       : kErrUnexpectedEnd;
        case kLspBufferSize:
            if (length != kLspBufferSizeLength) return kErrLengthMismatch;
            return w.PrintField16(&p, "Originating LSP Buffer Size", kDumpLevelCommon)
                       ? kPrinted
                       : kErrUnexpectedEnd;
        default:
            return length == 0 || w.DumpBytes(kDumpLevelAll, &p, length, kDumpBytesPerLine, 1)
                       ? kPrinted
                       : kErrUnexpectedEnd;
    }
}

// The TLV fields from the cursor to the logical end. Each field moves the
// walk on by its two header bytes and exactly its length.
int PrintTlvs(CPacket& p, CDumpWriter& w, const IsisDumpState& s) {
    while (p.LogicalBytesLeft() >= 2) {
        uint32_t code = 0;
        uint32_t length = 0;
        if (!w.PrintBitFields(&p, 1, "Field", kDumpLevelAll, kFieldGroups, {&code})) {
            return BlockError(w, kErrUnexpectedEnd);
        }
        const bool deeper = w.Shows(kDumpLevelAll);
        if (deeper) w.RaiseIndent();
        if (!w.PrintField8(&p, "Length", kDumpLevelAll, &length) || p.LogicalBytesLeft() < length) {
            return BlockError(w, kErrUnexpectedEnd);
        }
        const BoundedReader value = p.Reader().Sub(length);
        const int printed = PrintTlvValue(p, w, s, code, length);
        if (printed == kErrorPrinted) return kDumpResultError;
        if (printed != kPrinted) return BlockError(w, printed);
        if (p.Cursor() != value.End()) return BlockError(w, kErrLengthMismatch);
        if (deeper) w.LowerIndent();
    }
    return p.LogicalBytesLeft() == 0 ? kDumpResultComplete : BlockError(w, kErrUnexpectedEnd);
}

// The hellos of broadcast circuits (`pointToPoint` false) and of
// point-to-point circuits.
int DumpHello(CPacket& p, CDumpWriter& w, bool pointToPoint) {
    IsisDumpState s;
    if (!PrintCommonHeader(p, w, s)) return BlockError(w, kErrUnexpectedEnd);
    const size_t needed =
        pointToPoint ? s.idLength + kPtpHelloFixed : 2 * s.idLength + kLanHelloFixed;
    if (!p.Reader().Has(needed) || !w.PrintMaskedField(&p, kCircuitType) ||
        !PrintIdField(p, w, kDumpLevelMinimum, s.idLength, 0, kIdSource) ||
        !w.PrintField16(&p, "Holding Time [s]", kDumpLevelCommon) || !PrintPduLength(p, w, s)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    const bool printed = pointToPoint
                             ? w.PrintField8(&p, "Circuit ID", kDumpLevelCommon) != 0
                             : w.PrintField8(&p, "Priority", kDumpLevelCommon) &&
                                   PrintIdField(p, w, kDumpLevelCommon, s.idLength, 1, kIdLan);
    if (!printed) return BlockError(w, kErrUnexpectedEnd);
    return PrintTlvs(p, w, s);
}

void PrintLinkStateFlags(CDumpWriter& w, uint32_t flags, uint8_t lspNumber) {
    const bool deeper = w.Shows(kDumpLevelAll);
    if (deeper) w.RaiseIndent();
    w.PrintText(kDumpLevelCommon, std::string("Partition Repair ") +
                                      (flags & kPartitionRepair ? "" : "not ") + "supported");
    if (flags & kAttachedMask) {
        w.PrintText(kDumpLevelCommon, "System attached to other areas using");
        for (const AttachedBit& a : kAttachedBits) {
            if (flags & a.bit) w.PrintText(kDumpLevelCommon, a.line);
        }
    }
    if (lspNumber == 0) {
        w.PrintText(kDumpLevelCommon, std::string("Link State PDU Database ") +
                                          (flags & kOverloaded ? "Overloaded" : "OK"));
        const uint32_t isType = flags & kIsTypeMask;
        w.PrintText(kDumpLevelCommon,
                    std::string("IS Type: ") + (isType == 1   ? "Level 1 Intermediate System"
                                                : isType == 3 ? "Level 2 Intermediate System"
                                                              : "unknown"));
    }
    if (deeper) w.LowerIndent();
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_IS_IS(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    const BoundedReader in = p.Reader();
    uint8_t idLengthByte = 0;
    uint8_t typeByte = 0;
    const IsisPdu* pdu = nullptr;
    size_t idLength = 0;
    BoundedReader atId = in;
    std::span<const uint8_t> id;
    if (!in.Has(kCommonHeader) || !in.PeekU8(kIdLengthOffset, idLengthByte) ||
        !in.PeekU8(kTypeOffset, typeByte) || !(pdu = PduOf(typeByte)) ||
        !InfoIdLength(idLengthByte, idLength) || !atId.Skip(pdu->sourceIdOffset) ||
        !atId.ReadBytes(idLength, id)) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerNetwork);
        return 0;
    }
    p.filterMask &= pdu->descriptor.FilterMask();
    if ((p.filterMask & p.wantedBits) == 0) return 0;
    if (CAddrInfo* source = g_manager ? g_manager->FindOsiSysIdInfo(id) : nullptr) {
        CPacketDecodeInfo& record = *p.decodeInfo;
        if (!record.l3Destination && !record.l3Source) record.l3Source = source;
        if (g_sysIdFilter) p.filterMask &= g_sysIdFilter->MatchSource(*source);
        if ((p.filterMask & p.wantedBits) == 0) return 0;
    }
    return StoreLayer(p, kLayerNetwork, &pdu->descriptor) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_IS_IS(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint8_t typeByte = 0;
    if (!p.Reader().Has(kCommonHeader) || !p.Reader().PeekU8(kTypeOffset, typeByte)) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    const uint8_t type = typeByte & kTypeMask;
    if (type < kFirstType || type > kLastType) return kDumpResultError;
    const IsisPdu* pdu = PduOf(typeByte);
    if (!pdu) {
        w.PrintTitle("IS-IS (ISO 10589) - Unknown PDU type code: " + std::to_string(type),
                     RtfColorBlack);
        return kDumpResultError;
    }
    w.PrintTitle(std::string(pdu->descriptor.name) + "  (ISO 10589)", RtfColorBlack);
    w.RaiseIndent();
    const int result = w.HandOver(&p, &pdu->descriptor);
    if (result != kDumpResultError) w.LowerIndent();
    return result;
}

int dump_IS_IS___L1_IS_Hello(CPacket* packet, CDumpWriter* writer) {
    return DumpHello(*packet, *writer, false);
}

int dump_IS_IS___PtP_IS_Hello(CPacket* packet, CDumpWriter* writer) {
    return DumpHello(*packet, *writer, true);
}

int dump_IS_IS___L1_Link_State(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    IsisDumpState s;
    uint32_t pduLength = 0;
    uint32_t lifetime = 0;
    if (!PrintCommonHeader(p, w, s) || !p.Reader().Has(s.idLength + kLinkStateFixed) ||
        !PrintPduLength(p, w, s, &pduLength) ||
        !w.PrintField16(&p, "Remaining Lifetime [s]", kDumpLevelCommon | kDumpNoLineEnd,
                        &lifetime)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    if (lifetime == 0) w.AppendNoteAt(kDumpLevelCommon, "LSP purged", "  ", RtfColorRed);
    w.EndLineAt(kDumpLevelCommon, RtfColorBlack);

    // A purged LSP keeps no valid checksum; a live one's covers the PDU from
    // the LSP ID to its end.
    std::span<const uint8_t> checked;
    if (lifetime != 0 && pduLength > kLspIdFromNlpid) {
        BoundedReader fromLspId = p.Reader();
        if (!fromLspId.ReadBytes(pduLength - kLspIdFromNlpid, checked)) checked = {};
    }
    uint8_t lspNumber = 0;
    uint32_t flags = 0;
    if (!p.Reader().PeekU8(s.idLength + 1, lspNumber) ||
        !PrintIdField(p, w, kDumpLevelMinimum, s.idLength, 2, kIdLsp) ||
        !w.PrintField32(&p, "Sequence Number", kDumpLevelCommon)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    // The checksum and the flags are captured (the kind's length was
    // checked); a checksum that does not verify is a note of its own.
    static_cast<void>(OsiFields::PrintChecksumField(p, w, kDumpLevelCommon, false, checked));
    if (!w.PrintField8(&p, "Flags", kDumpHex | kDumpLevelAll, &flags)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    if (w.Shows(kDumpLevelCommon)) PrintLinkStateFlags(w, flags, lspNumber);
    return PrintTlvs(p, w, s);
}

int dump_IS_IS___L1_CSN(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    IsisDumpState s;
    if (!PrintCommonHeader(p, w, s) || !p.Reader().Has(3 * s.idLength + kCsnFixed) ||
        !PrintPduLength(p, w, s) ||
        !PrintIdField(p, w, kDumpLevelMinimum, s.idLength, 1, kIdSource) ||
        !PrintIdField(p, w, kDumpLevelCommon, s.idLength, 2, kIdStartLsp) ||
        !PrintIdField(p, w, kDumpLevelCommon, s.idLength, 2, kIdEndLsp)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    return PrintTlvs(p, w, s);
}

int dump_IS_IS___L1_PSN(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    IsisDumpState s;
    if (!PrintCommonHeader(p, w, s) || !p.Reader().Has(s.idLength + kPsnFixed) ||
        !PrintPduLength(p, w, s) ||
        !PrintIdField(p, w, kDumpLevelMinimum, s.idLength, 1, kIdSource)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    return PrintTlvs(p, w, s);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kIsIsLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray(
        {kLibraryName, kTypeCount, sizeof(IsisPdu), &g_pdus[0].descriptor});
    g_sysIdFilter = manager->GetOsiSysIdFilter();
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kIsIsProtocols[] = {
    {"IS-IS", info_IS_IS, dump_IS_IS},
    {"IS-IS - L1 IS Hello", nullptr, dump_IS_IS___L1_IS_Hello},
    {"IS-IS - L2 IS Hello", nullptr, dump_IS_IS___L1_IS_Hello},
    {"IS-IS - PtP IS Hello", nullptr, dump_IS_IS___PtP_IS_Hello},
    {"IS-IS - L1 Link State", nullptr, dump_IS_IS___L1_Link_State},
    {"IS-IS - L2 Link State", nullptr, dump_IS_IS___L1_Link_State},
    {"IS-IS - L1 CSN", nullptr, dump_IS_IS___L1_CSN},
    {"IS-IS - L2 CSN", nullptr, dump_IS_IS___L1_CSN},
    {"IS-IS - L1 PSN", nullptr, dump_IS_IS___L1_PSN},
    {"IS-IS - L2 PSN", nullptr, dump_IS_IS___L1_PSN},
};

}  // namespace
}  // namespace DecodeIso10589

// The library has no event call: its PDU kinds keep no parent.
const omDecodeLibInfo kIsIsLibInfo{"#DecodeIso10589", "ISO 10589", "2003-08-01"};
const omDecodeLibFuncs kIsIsLibFuncs{
    DecodeIso10589::init_lib, DecodeIso10589::get_lib_info, nullptr,
    static_cast<uint32_t>(std::size(DecodeIso10589::kIsIsProtocols)),
    DecodeIso10589::kIsIsProtocols};
