#include "decode/libraries/x224.h"

#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/osi_network.h"
#include "decode/packet.h"

namespace DecodeX224 {
namespace {

// ---------------------------------------------------------------------------
// TPDU layout

// Every TPDU starts with its length indicator (LI: the header's length after
// the LI byte) and a byte whose high nibble is the TPDU code. The fixed part
// follows: the destination reference (2), for connection and disconnection
// TPDUs also the source reference (2), then the fields of the kind; the
// variable part (parameters: code, length, value) fills the header up to LI;
// user data follows the header.
constexpr size_t kCodeOffset = 1;
constexpr unsigned kCodeShift = 4;

enum TpduCode : uint8_t {
    kExpeditedData = 1,
    kExpeditedDataAck = 2,
    kReject = 5,
    kDataAck = 6,
    kError = 7,
    kDisconnectRequest = 8,
    kDisconnectConfirm = 12,
    kConnectConfirm = 13,
    kConnectRequest = 14,
    kData = 15,
    kCodeCount = 16,
};

// Header bytes after the LI byte that the fixed header takes: the code byte
// and the destination reference, and the source reference of connection and
// disconnection TPDUs.
constexpr size_t kFixedWithoutSource = 3;
constexpr size_t kFixedWithSource = 5;
// Captured bytes each kind needs, from the LI byte.
constexpr size_t kConnectMinimum = 7;
constexpr size_t kDisconnectRequestMinimum = 7;
constexpr size_t kDisconnectConfirmMinimum = 6;
constexpr size_t kClassZeroDataMinimum = 3;
constexpr size_t kShortMinimum = 5;       // LI, code, DST-REF and a 1-byte field
constexpr size_t kExtendedNumberEnd = 8;  // ... and a 4-byte field in its place
constexpr size_t kExtendedAckEnd = 10;    // ... and a 4-byte number and a 2-byte credit

// A data TPDU whose LI is below this is a class 0 or 1 TPDU without
// references.
constexpr uint8_t kClassZeroDataLimit = 3;
// The LI of a data or data ack TPDU in normal format without parameters.
constexpr uint8_t kNormalNumberedLi = 4;
// A data ack TPDU from this LI on carries parameters in normal format.
constexpr uint8_t kAckParametersLi = 8;
// The class a TPDU is read in until a Class/Option field says otherwise.
constexpr uint32_t kDefaultClass = 4;

enum ParameterCode : uint8_t {
    kAckTime = 0x85,
    kResidualErrorRate = 0x86,
    kPriority = 0x87,
    kTransitDelay = 0x88,
    kThroughput = 0x89,
    kSubsequenceNumber = 0x8A,
    kReassignmentTime = 0x8B,
    kFlowControlConfirmation = 0x8C,
    kSelectiveAck = 0x8F,
    kEdTpduNr = 0x90,
    kTpduSize = 0xC0,
    kCallingTsel = 0xC1,
    kCalledTsel = 0xC2,
    kChecksum = 0xC3,
    kVersionNumber = 0xC4,
    kProtection = 0xC5,
    kAdditionalOptions = 0xC6,
    kAlternativeClasses = 0xC7,
    kAdditionalInformation = 0xE0,
    kPreferredTpduSize = 0xF0,
    kInactivityTimer = 0xF2,
};

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "X.224";
constexpr const char kOsiTpName[] = "OSI TP";

// Indexed by TPDU code; codes without a kind stay empty.
omDecodeDataElem g_tpdus[kCodeCount] = {
    {},
    {"OSI TP - Expedited data", "OSI TP - Expedited data"},
    {"OSI TP - Expedited data ack", "OSI TP - Expedited data ack"},
    {},
    {},
    {"OSI TP - Reject", "OSI TP - Reject"},
    {"OSI TP - Data ack", "OSI TP - Data ack"},
    {"OSI TP - Error", "OSI TP - Error"},
    {"OSI TP - Disconnect request", "OSI TP - Disconnect request"},
    {},
    {},
    {},
    {"OSI TP - Disconnect confirm", "OSI TP - Disconnect confirm"},
    {"OSI TP - Connect confirm", "OSI TP - Connect confirm"},
    {"OSI TP - Connect request", "OSI TP - Connect request"},
    {"OSI TP - Data", "OSI TP - Data"},
};

IF_DecodeModuleManager* g_manager = nullptr;

omDecodeDataElemArray TpduArray(const char* name) {
    return {name, kCodeCount, sizeof(omDecodeDataElem), g_tpdus};
}

// ---------------------------------------------------------------------------
// Dump tables

constexpr ValueNameRow kCodeNames[] = {
    {kExpeditedData, "OSI TP - Expedited data"},
    {kExpeditedDataAck, "OSI TP - Expedited data ack"},
    {kReject, "OSI TP - Reject"},
    {kDataAck, "OSI TP - Data ack"},
    {kError, "OSI TP - Error"},
    {kDisconnectRequest, "OSI TP - Disconnect request"},
    {kDisconnectConfirm, "OSI TP - Disconnect confirm"},
    {kConnectConfirm, "OSI TP - Connect confirm"},
    {kConnectRequest, "OSI TP - Connect request"},
    {kData, "OSI TP - Data"},
    kDefaultNameFollows,
    {0, "OSI TP - Unknown PDU"},
    {},
};

constexpr BitGroup kCodeGroup = {.label = "Code",
                                 .bitWidth = 4,
                                 .level = 10,
                                 .flags = kGroupHex,
                                 .names = TableNames(kCodeNames)};

// The "Type" byte: the code and what the low nibble means for the kind.
constexpr BitGroup kCreditTypeGroups[] = {
    kCodeGroup,
    {.label = "Credits", .bitWidth = 4, .level = 0, .flags = kGroupDecimal},
};
constexpr BitGroup kConnectTypeGroups[] = {
    kCodeGroup,
    {.label = "Initial credits", .bitWidth = 4, .level = 5, .flags = kGroupDecimal},
};
constexpr BitGroup kDataTypeGroups[] = {
    kCodeGroup,
    {.bitWidth = 3, .level = 10},
    {.bitWidth = 1, .level = 5, .names = PackedNames("No\0 "), .suffix = "Req of Ack"},
};
constexpr BitGroup kZeroTypeGroups[] = {
    kCodeGroup,
    {.label = "Zero", .bitWidth = 4, .level = 10, .flags = kGroupDecimal},
};

constexpr BitGroup kClassOptionGroups[] = {
    {.label = "TP Class", .bitWidth = 4, .level = 0, .flags = kGroupDecimal},
    {.bitWidth = 2, .level = 10},
    {.bitWidth = 1, .level = 0, .names = PackedNames("Normal\0Extended"), .suffix = "Format"},
    {.bitWidth = 1,
     .level = 10,
     .prefix = "Flow control in class 2",
     .names = PackedNames("on\0off")},
};

constexpr NameList kEotNames = PackedNames("More TPDUs in TSDU\0End of TSDU");

// A sequence number with its end-of-TSDU bit, in one byte or in four.
constexpr BitGroup kEotGroups[] = {
    {.bitWidth = 1, .level = 0, .names = kEotNames},
    {.label = "TPDU-NR", .bitWidth = 7, .level = 0, .flags = kGroupDecimal},
};
constexpr BitGroup kExtendedEotGroups[] = {
    {.bitWidth = 1, .level = 0, .names = kEotNames},
    {.label = "TPDU-NR", .bitWidth = 31, .level = 0, .flags = kGroupDecimal},
};

constexpr ValueNameRow kDisconnectReasons[] = {
    {0, "Reason not specified"},
    {1, "Congestion at TSAP"},
    {2, "Session entity not attached to TSAP"},
    {3, "Address unknown"},
    {128, "Normal disconnect initiated by session entity"},
    {129, "Remote transport entity congestion at connect request time"},
    {130, "Connection negotiation failed (i.e. proposed class(es) not supported)"},
    {131, "Duplicate source reference detected for the same pair of NSAPs"},
    {132, "Mismatched references"},
    {133, "Protocol error"},
    {134, "Not used"},
    {135, "Reference overflow"},
    {136, "Connection request refused on this network connection"},
    {137, "Not used"},
    {138, "Header or parameter length invalid"},
    {},
};

constexpr ValueNameRow kRejectCauses[] = {
    {0, "Reason not specified"},
    {1, "Invalid parameter code"},
    {2, "Invalid TPDU type"},
    {3, "Invalid parameter value"},
    {},
};

// Parameters whose value is one number of a fixed width.
struct NumberParameter {
    uint8_t code;
    const char* label;
    unsigned width;
    uint32_t level;
};

constexpr NumberParameter kNumberParameters[] = {
    {kAckTime, "Acknowledgement time [ms]", 2, kDumpLevelCommon},
    {kPriority, "Priority", 2, kDumpLevelCommon},
    {kReassignmentTime, "Reassignment time [s]", 2, kDumpLevelCommon},
    {kSubsequenceNumber, "Subsequence number", 2, kDumpLevelMinimum},
    {kVersionNumber, "Version number", 1, kDumpLevelCommon},
    {kInactivityTimer, "Inactivity timer [ms]", 4, kDumpLevelCommon},
};

// The four values of the transit delay and throughput parameters.
constexpr const char* kDelayLabels[] = {
    "target value, calling-called", "max acceptable, calling-called",
    "target value, called-calling", "max acceptable, called-calling"};
constexpr const char* kThroughputLabels[] = {
    "target value, calling-called", "min acceptable, calling-called",
    "target value, called-calling", "min acceptable, called-calling"};

constexpr size_t kResidualErrorRateLength = 3;
constexpr size_t kTransitDelayLength = 8;
constexpr size_t kMaximumThroughputLength = 12;
constexpr size_t kAverageThroughputLength = 24;
constexpr size_t kFlowControlLength = 8;
constexpr size_t kChecksumLength = 2;
constexpr size_t kMaxPreferredSizeLength = 4;
constexpr uint32_t kSmallestTpduSize = 7;  // 2^7 octets
constexpr uint32_t kLargestTpduSize = 13;  // 2^13 octets

// ---------------------------------------------------------------------------
// Format of the numbered kinds

// A data TPDU is in normal format when its LI leaves room for a 1-byte
// number and nothing else, or for a 1-byte number and 4-byte parameters
// that only normal format has in that size (ED-TPDU-NR and checksum, each
// of length 2).
bool DataIsNormal(BoundedReader tpdu, uint8_t li) {
    if (li == kNormalNumberedLi) return true;
    if (li < kNormalNumberedLi || (li - kNormalNumberedLi) % 4 != 0) return false;
    if (!tpdu.Skip(1 + kNormalNumberedLi)) return false;
    for (size_t left = li - kNormalNumberedLi; left > 0; left -= 4) {
        uint8_t code = 0;
        uint8_t length = 0;
        if (!tpdu.ReadU8(code) || !tpdu.ReadU8(length) || !tpdu.Skip(2)) return false;
        if ((code != kEdTpduNr && code != kChecksum) || length != 2) return false;
    }
    return true;
}

// A data ack TPDU with parameters is in normal format when they are a
// well-formed run of the parameters a normal ack carries that fills the
// header exactly. The parameters must be captured.
bool AckParametersAreNormal(BoundedReader tpdu, uint8_t li) {
    if (!tpdu.Skip(1 + kNormalNumberedLi)) return false;
    size_t left = li - kNormalNumberedLi;
    while (left > 0) {
        uint8_t code = 0;
        uint8_t length = 0;
        if (left < 2 || !tpdu.ReadU8(code) || !tpdu.ReadU8(length)) return false;
        const bool fits = ((code == kSubsequenceNumber || code == kChecksum) && length == 2) ||
                          (code == kFlowControlConfirmation && length == kFlowControlLength) ||
                          code == kSelectiveAck;
        if (!fits || 2u + length > left || !tpdu.Skip(length)) return false;
        left -= 2u + length;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Dump state and helpers

// What the dump of one TPDU knows about it.
struct TpduDumpState {
    uint8_t kind = 0;
    BoundedReader tpdu;  // from the LI byte to the frame end
    uint8_t li = 0;
    std::span<const uint8_t> toLogicalEnd;  // from the LI byte
    size_t consumed = 0;                    // header bytes after the LI byte
    uint32_t tpClass = kDefaultClass;
    bool extended = false;
};

int BlockError(CDumpWriter& w, int code) { return w.PrintBlockError(code); }

std::string HexText(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// A one-byte field followed by "  -  " and its meaning on the same line.
bool PrintExplainedByte(CPacket& p, CDumpWriter& w, const char* label,
                        std::span<const ValueNameRow> names, const char* unknown) {
    uint32_t value = 0;
    if (!w.PrintField8(&p, label, kDumpLevelMinimum | kDumpNoLineEnd, &value)) return false;
    std::string text = "  -  ";
    if (const auto name = LookupValueName(names, value)) {
        text += *name;
    } else {
        text += unknown;
        text += std::to_string(value);
    }
    w.PrintText(kDumpLevelMinimum | kDumpNoIndent, text);
    return true;
}

// "Length", "Type" and the references.
bool PrintFixedHeader(CPacket& p, CDumpWriter& w, TpduDumpState& s) {
    std::span<const BitGroup> groups = kZeroTypeGroups;
    bool withSource = false;
    switch (s.kind) {
        case kReject:
        case kDataAck:
            if (!s.extended) groups = kCreditTypeGroups;
            break;
        case kConnectRequest:
        case kConnectConfirm:
            groups = kConnectTypeGroups;
            withSource = true;
            break;
        case kDisconnectRequest:
        case kDisconnectConfirm:
            withSource = true;
            break;
        case kData:
            groups = kDataTypeGroups;
            break;
        default:
            break;
    }
    if (!w.PrintField8(&p, "Length", kDumpLevelAll) ||
        !w.PrintBitFields(&p, 1, "Type", kDumpLevelAll, groups) ||
        !w.PrintField16(&p, "DST-REF", kDumpLevelMinimum, nullptr, SelectDestColor)) {
        return false;
    }
    w.ApplyToPanes(RtfColorBlack);
    if (withSource) {
        if (!w.PrintField16(&p, "SRC-REF", kDumpLevelMinimum, nullptr, SelectSrcColor)) {
            return false;
        }
        w.ApplyToPanes(RtfColorBlack);
    }
    s.consumed = withSource ? kFixedWithSource : kFixedWithoutSource;
    return true;
}

// A sequence number with its end-of-TSDU bit.
bool PrintNumberWithEot(CPacket& p, CDumpWriter& w, const char* label, bool extended) {
    return extended ? w.PrintBitFields(&p, 4, label, kDumpLevelMinimum, kExtendedEotGroups) != 0
                    : w.PrintBitFields(&p, 1, label, kDumpLevelMinimum, kEotGroups) != 0;
}

// A line of its own followed, one level deeper, by fixed-width numbers.
bool PrintNumberGroup(CPacket& p, CDumpWriter& w, const char* title, unsigned width,
                      std::span<const char* const> labels) {
    w.PrintText(kDumpLevelCommon, title);
    w.RaiseIndent();
    bool printed = true;
    for (const char* label : labels) {
        printed = printed && w.PrintField(&p, width, label, kDumpLevelCommon) != 0;
    }
    w.LowerIndent();
    return printed;
}

// "Use" or "Non-use" by one bit, and what it is the use of.
std::string UseOf(uint32_t options, uint32_t bit, const char* what) {
    return std::string(options & bit ? "Use" : "Non-use") + what;
}

void PrintAdditionalOptions(CDumpWriter& w, uint32_t options, uint32_t tpClass) {
    w.RaiseIndent();
    w.PrintText(kDumpLevelCommon,
                UseOf(options, 0x01, " of transport expedited data transfer service"));
    if (tpClass == 1) {
        w.PrintText(kDumpLevelCommon, UseOf(options, 0x08, " of network expedited"));
        w.PrintText(kDumpLevelCommon,
                    options & 0x04 ? "Use of receipt confirmation" : "Use of explicit AK variant");
    }
    if (tpClass == 4) {
        w.PrintText(kDumpLevelCommon, UseOf(options, 0x40, " of non-blocking expedited data"));
        w.PrintText(kDumpLevelCommon, std::string("16-bit checksum shall ") +
                                          (options & 0x02 ? "not " : " ") + "be used");
        w.PrintText(kDumpLevelCommon, UseOf(options, 0x10, " of selective acknowledgement"));
    }
    if (tpClass != 2) {
        w.PrintText(kDumpLevelCommon, UseOf(options, 0x20, " of request acknowledgement"));
    }
    w.LowerIndent();
}

// A label, a tab and the value's bytes as characters, the block's lines
// unindented.
bool PrintLabelledBlock(CPacket& p, CDumpWriter& w, const char* label, size_t length,
                        uint32_t level, DumpStyle style) {
    if (!p.Reader().Has(length)) return false;
    if (!w.Shows(level)) return w.Skip(&p, length);
    w.ApplyToPanes(style);
    w.PrintText(level | kDumpNoLineEnd, label);
    w.TextPane().Tab(1);
    const bool printed =
        length == 0 ? w.EndLine() != 0
                    : w.DumpBytes(level | kDumpNoIndent, &p, length, kDumpBytesPerLine, 1) != 0;
    w.ApplyToPanes(RtfColorBlack);
    return printed;
}

// The high nibble of each byte, in decimal, on one line.
bool PrintAlternativeClasses(CPacket& p, CDumpWriter& w, size_t length) {
    std::span<const uint8_t> bytes;
    BoundedReader in = p.Reader();
    if (!in.ReadBytes(length, bytes)) return false;
    w.PrintText(kDumpLevelCommon, "Alternative protocol classes:");
    if (length == 0) return true;
    if (!w.Shows(kDumpLevelCommon)) return w.Skip(&p, length);
    w.RaiseIndent();
    w.PrintOffset(length, true);
    std::string classes;
    for (const uint8_t byte : bytes) {
        if (!classes.empty()) classes += ", ";
        classes += std::to_string(byte >> 4);
    }
    CDumpWriter::WriteText(w.TextPane(), classes);
    w.PrintHexBytes(&p, length, true);
    w.EndLine();
    w.LowerIndent();
    return true;
}

// The value of one parameter, `length` bytes, all captured. Returns 1 when
// printed, otherwise the error code that ends the dump.
int PrintParameterValue(CPacket& p, CDumpWriter& w, TpduDumpState& s, uint8_t code, size_t length) {
    constexpr int kPrinted = 1;
    for (const NumberParameter& n : kNumberParameters) {
        if (n.code != code) continue;
        if (length != n.width) return kErrLengthMismatch;
        return w.PrintField(&p, n.width, n.label, n.level) ? kPrinted : kErrUnexpectedEnd;
    }
    bool printed = false;
    switch (code) {
        case kResidualErrorRate: {
            if (length != kResidualErrorRateLength) return kErrLengthMismatch;
            constexpr const char* kLabels[] = {"target value [10^n]", "min acceptable [10^n]",
                                               "TSDU size of interest [2^n]"};
            printed = PrintNumberGroup(p, w, "Residual error rate:", 1, kLabels);
            break;
        }
        case kTransitDelay:
            if (length != kTransitDelayLength) return kErrLengthMismatch;
            printed =
                PrintNumberGroup(p, w, "Transit delay [ms / 128 octets TSDU]:", 2, kDelayLabels);
            break;
        case kThroughput:
            if (length != kMaximumThroughputLength && length != kAverageThroughputLength) {
                return kErrLengthMismatch;
            }
            printed =
                PrintNumberGroup(p, w, "Maximum throughput [octets / s]:", 3, kThroughputLabels);
            if (printed && length == kAverageThroughputLength) {
                printed = PrintNumberGroup(p, w, "Average throughput [octets / s]:", 3,
                                           kThroughputLabels);
            }
            break;
        case kFlowControlConfirmation: {
            if (length != kFlowControlLength) return kErrLengthMismatch;
            w.PrintText(kDumpLevelMinimum, "Flow control confirmation:");
            w.RaiseIndent();
            uint32_t subsequence = 0;
            printed = w.PrintField32(&p, "Lower window edge", kDumpLevelMinimum) &&
                      w.PrintField16(&p, "Your subsequence", kDumpLevelMinimum | kDumpNoLineEnd,
                                     &subsequence);
            if (printed) {
                if (subsequence == 0) w.AppendNoteAt(kDumpLevelMinimum, "not present");
                w.EndLineAt(kDumpLevelMinimum);
                printed = w.PrintField16(&p, "Your credit", kDumpLevelMinimum) != 0;
            }
            w.LowerIndent();
            break;
        }
        case kSelectiveAck: {
            const unsigned edge = s.extended ? 4 : 1;
            if (length % (2 * edge) != 0) return kErrLengthMismatch;
            w.PrintText(kDumpLevelCommon, "Selective acknowledgement:");
            w.RaiseIndent();
            printed = true;
            for (size_t pair = 0; printed && pair < length / (2 * edge); ++pair) {
                if (pair > 0) w.PrintText(kDumpLevelCommon, "---------------");
                printed = w.PrintField(&p, edge, "Lower edge", kDumpLevelCommon) &&
                          w.PrintField(&p, edge, "Upper edge", kDumpLevelCommon);
            }
            w.LowerIndent();
            break;
        }
        case kEdTpduNr:
            if (length != (s.extended ? 4u : 2u)) return kErrLengthMismatch;
            printed = w.PrintField(&p, static_cast<unsigned>(length), "ED-TPDU-NR",
                                   kDumpLevelCommon) != 0;
            break;
        case kTpduSize: {
            if (length != 1) return kErrLengthMismatch;
            uint32_t size = 0;
            printed = w.PrintField8(&p, "TPDU size", kDumpLevelCommon | kDumpNoLineEnd, &size);
            if (printed) {
                w.AppendNoteAt(kDumpLevelCommon,
                               size >= kSmallestTpduSize && size <= kLargestTpduSize
                                   ? std::to_string(1u << size) + " octets"
                                   : std::string("Out of range"));
                w.EndLineAt(kDumpLevelCommon);
            }
            break;
        }
        case kCallingTsel:
        case kCalledTsel: {
            // The calling side is the source of a connect request and the
            // destination of everything that answers it.
            const bool source = (code == kCallingTsel) == (s.kind == kConnectRequest);
            printed = PrintLabelledBlock(
                p, w, code == kCallingTsel ? "Calling TSEL:" : "Called TSEL:", length,
                kDumpLevelMinimum, source ? SelectSrcColor : SelectDestColor);
            break;
        }
        case kChecksum:
            if (length != kChecksumLength) return kErrLengthMismatch;
            // A checksum that does not verify is a note of its own; the dump
            // goes on.
            static_cast<void>(
                OsiFields::PrintChecksumField(p, w, kDumpLevelCommon, true, s.toLogicalEnd));
            printed = true;
            break;
        case kProtection:
            w.PrintText(kDumpLevelCommon, "Protection parameters:");
            printed = length == 0 || w.DumpBytes(kDumpLevelCommon, &p, length, kDumpBytesPerLine,
                                                 kDumpGroupsPerLine) != 0;
            break;
        case kAdditionalOptions: {
            if (length != 1) return kErrLengthMismatch;
            uint32_t options = 0;
            printed = w.PrintField8(&p, "Additional option selection", kDumpHex | kDumpLevelCommon,
                                    &options) != 0;
            if (printed && w.Shows(kDumpLevelCommon)) PrintAdditionalOptions(w, options, s.tpClass);
            break;
        }
        case kAlternativeClasses:
            printed = PrintAlternativeClasses(p, w, length);
            break;
        case kAdditionalInformation:
            w.PrintText(kDumpLevelCommon, "Additional information:");
            printed = length == 0 || w.DumpBytes(kDumpLevelCommon, &p, length, kDumpBytesPerLine,
                                                 kDumpGroupsPerLine) != 0;
            break;
        case kPreferredTpduSize:
            if (length < 1 || length > kMaxPreferredSizeLength) return kErrLengthMismatch;
            printed = w.PrintField(&p, static_cast<unsigned>(length), "Preferred maximum TPDU size",
                                   kDumpLevelCommon | kDumpNoLineEnd) != 0;
            if (printed) {
                w.AppendNoteAt(kDumpLevelCommon, "* 128 octest");
                w.EndLineAt(kDumpLevelCommon);
            }
            break;
        default:
            return kErrUnknownParameter;
    }
    return printed ? kPrinted : kErrUnexpectedEnd;
}

// The parameters up to the header's end, then the result: 5 at the logical
// end, 2 when user data follows. Each parameter moves the walk on by at
// least its two header bytes.
int PrintVariablePart(CPacket& p, CDumpWriter& w, TpduDumpState& s) {
    while (s.consumed < s.li) {
        uint32_t code = 0;
        uint32_t length = 0;
        if (!w.PrintField8(&p, "Parameter", kDumpHex | kDumpLevelAll, &code)) {
            return BlockError(w, kErrUnexpectedEnd);
        }
        const bool deeper = w.Shows(kDumpLevelAll);
        if (deeper) w.RaiseIndent();
        if (!w.PrintField8(&p, "Length", kDumpLevelAll, &length) || !p.Reader().Has(length)) {
            return BlockError(w, kErrUnexpectedEnd);
        }
        const int printed = PrintParameterValue(p, w, s, static_cast<uint8_t>(code), length);
        if (printed != 1) return BlockError(w, printed);
        if (deeper) w.LowerIndent();
        s.consumed += 2u + length;
    }
    // The last parameter reached past the header, or the fixed part of the
    // kind is longer than the header.
    if (s.consumed != s.li) return BlockError(w, kErrLengthMismatch);
    return p.LogicalBytesLeft() == 0 ? kDumpResultComplete : kDumpResultUserData;
}

// ---------------------------------------------------------------------------
// The dumps of the kinds

// A class 0 or 1 data TPDU: no references, no variable part.
int DumpClassZeroData(CPacket& p, CDumpWriter& w) {
    if (!w.PrintField8(&p, "Length", kDumpLevelAll) ||
        !w.PrintBitFields(&p, 1, "Type", kDumpLevelAll, kDataTypeGroups) ||
        !PrintNumberWithEot(p, w, "TPDU-NR/EOT", false)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    return kDumpResultUserData;
}

// The kind's fields between the fixed header and the variable part.
bool PrintKindFields(CPacket& p, CDumpWriter& w, TpduDumpState& s) {
    switch (s.kind) {
        case kConnectRequest:
        case kConnectConfirm: {
            uint32_t format = 0;
            if (!w.PrintBitFields(&p, 1, "Class/Option", kDumpLevelAll, kClassOptionGroups,
                                  {&s.tpClass, nullptr, &format})) {
                return false;
            }
            s.extended = format != 0;
            s.consumed += 1;
            return true;
        }
        case kDisconnectRequest:
            s.consumed += 1;
            return PrintExplainedByte(p, w, "Reason", kDisconnectReasons, "Unknown reason code ");
        case kDisconnectConfirm:
            return true;
        case kData:
            s.consumed += s.extended ? 4 : 1;
            return PrintNumberWithEot(p, w, "TPDU-NR/EOT", s.extended);
        case kExpeditedData:
            s.consumed += s.extended ? 4 : 1;
            return PrintNumberWithEot(p, w, "ED-TPDU-NR/EOT", s.extended);
        case kDataAck:
        case kReject:
            if (!s.extended) {
                s.consumed += 1;
                return w.PrintField8(&p, "YR-TU-NR", kDumpLevelMinimum) != 0;
            }
            s.consumed += 6;
            return w.PrintField32(&p, "YR-TU-NR", kDumpLevelMinimum) &&
                   w.PrintField16(&p, "Credits", kDumpLevelMinimum);
        case kExpeditedDataAck:
            s.consumed += s.extended ? 4 : 1;
            return w.PrintField(&p, s.extended ? 4 : 1, "YR-EDTU-NR", kDumpLevelMinimum) != 0;
        case kError:
            s.consumed += 1;
            return PrintExplainedByte(p, w, "Reject cause", kRejectCauses, "Unknown cause: ");
        default:
            return false;
    }
}

// The dump of a TPDU of `ownKind`, or of `pairedKind` where the two share a
// dump and the code at the cursor names the second.
int DumpTpdu(CPacket& p, CDumpWriter& w, TpduCode ownKind, TpduCode pairedKind) {
    TpduDumpState s;
    s.tpdu = p.Reader();
    s.toLogicalEnd = p.LogicalReader().Rest();
    uint8_t codeByte = 0;
    if (!s.tpdu.PeekU8(0, s.li) || !s.tpdu.PeekU8(kCodeOffset, codeByte)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    s.kind = (codeByte >> kCodeShift) == pairedKind ? pairedKind : ownKind;

    // How many bytes the kind needs, and which format it is in.
    size_t minimum = kShortMinimum;
    switch (s.kind) {
        case kConnectRequest:
        case kConnectConfirm:
            minimum = kConnectMinimum;
            break;
        case kDisconnectRequest:
            minimum = kDisconnectRequestMinimum;
            break;
        case kDisconnectConfirm:
            minimum = kDisconnectConfirmMinimum;
            break;
        case kData:
            if (!s.tpdu.Has(kClassZeroDataMinimum)) return BlockError(w, kErrUnexpectedEnd);
            if (s.li < kClassZeroDataLimit) return DumpClassZeroData(p, w);
            s.extended = !DataIsNormal(s.tpdu, s.li);
            if (s.extended) minimum = kExtendedNumberEnd;
            break;
        case kExpeditedData:
        case kExpeditedDataAck:
            s.extended = (s.li & 3) == 3;
            if (s.extended) minimum = kExtendedNumberEnd;
            break;
        case kDataAck:
            if (s.li >= kAckParametersLi) {
                if (!s.tpdu.Has(s.li + 1u)) return BlockError(w, kErrUnexpectedEnd);
                s.extended = !AckParametersAreNormal(s.tpdu, s.li);
            } else {
                s.extended = s.li > kNormalNumberedLi;
            }
            if (s.extended) minimum = kExtendedAckEnd;
            break;
        case kReject:
            s.extended = s.li > kNormalNumberedLi;
            if (s.extended) minimum = kExtendedAckEnd;
            break;
        default:
            break;
    }
    if (!s.tpdu.Has(minimum)) return BlockError(w, kErrUnexpectedEnd);

    if (!PrintFixedHeader(p, w, s) || !PrintKindFields(p, w, s)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    return PrintVariablePart(p, w, s);
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_OSI_TP(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    uint8_t codeByte = 0;
    if (!p.Reader().PeekU8(kCodeOffset, codeByte) || !g_tpdus[codeByte >> kCodeShift].name) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerTransport);
        return 0;
    }
    return StoreLayer(p, kLayerTransport, &g_tpdus[codeByte >> kCodeShift]) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_OSI_TP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint8_t codeByte = 0;
    if (!p.Reader().PeekU8(kCodeOffset, codeByte)) return w.PrintError(kErrUnexpectedEnd);
    const uint8_t code = codeByte >> kCodeShift;
    const omDecodeDataElem& entry = g_tpdus[code];
    if (!entry.name) {
        w.PrintTitle("OSI TP (X.224) - Unknown TPDU type code: " + HexText(code), RtfColorBlack);
        return kDumpResultError;
    }
    w.PrintTitle(std::string(entry.name) + "  (X.224)", RtfColorBlack);
    w.RaiseIndent();
    const int result = w.HandOver(&p, &entry);
    if (result != kDumpResultError) w.LowerIndent();
    return result;
}

int dump_OSI_TP___Connect_request(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kConnectRequest, kConnectConfirm);
}
int dump_OSI_TP___Disconnect_request(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kDisconnectRequest, kDisconnectRequest);
}
int dump_OSI_TP___Disconnect_confirm(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kDisconnectConfirm, kDisconnectConfirm);
}
int dump_OSI_TP___Data(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kData, kData);
}
int dump_OSI_TP___Expedited_data(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kExpeditedData, kExpeditedData);
}
int dump_OSI_TP___Data_ack(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kDataAck, kDataAck);
}
int dump_OSI_TP___Expedited_data_ack(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kExpeditedDataAck, kExpeditedDataAck);
}
int dump_OSI_TP___Reject(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kReject, kReject);
}
int dump_OSI_TP___Error(CPacket* packet, CDumpWriter* writer) {
    return DumpTpdu(*packet, *writer, kError, kError);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kX224LibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray(TpduArray(kLibraryName));
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray(TpduArray(kOsiTpName));
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kX224Protocols[] = {
    {kOsiTpName, info_OSI_TP, dump_OSI_TP},
    {"OSI TP - Connect request", nullptr, dump_OSI_TP___Connect_request},
    {"OSI TP - Connect confirm", nullptr, dump_OSI_TP___Connect_request},
    {"OSI TP - Disconnect request", nullptr, dump_OSI_TP___Disconnect_request},
    {"OSI TP - Disconnect confirm", nullptr, dump_OSI_TP___Disconnect_confirm},
    {"OSI TP - Data", nullptr, dump_OSI_TP___Data},
    {"OSI TP - Expedited data", nullptr, dump_OSI_TP___Expedited_data},
    {"OSI TP - Data ack", nullptr, dump_OSI_TP___Data_ack},
    {"OSI TP - Expedited data ack", nullptr, dump_OSI_TP___Expedited_data_ack},
    {"OSI TP - Reject", nullptr, dump_OSI_TP___Reject},
    {"OSI TP - Error", nullptr, dump_OSI_TP___Error},
};

}  // namespace
}  // namespace DecodeX224

const omDecodeLibInfo kX224LibInfo{"#DecodeX224", "X.224", "2003-08-01"};
const omDecodeLibFuncs kX224LibFuncs{
    DecodeX224::init_lib, DecodeX224::get_lib_info, DecodeX224::event_call,
    static_cast<uint32_t>(std::size(DecodeX224::kX224Protocols)), DecodeX224::kX224Protocols};
