#include "decode/libraries/esis.h"

#include <iterator>
#include <string>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/libraries/clnp.h"
#include "decode/libraries/osi_network.h"
#include "decode/packet.h"

namespace DecodeIso9542 {
namespace {

// ---------------------------------------------------------------------------
// PDU layout

// From the length indicator (the byte behind the NLPID): length indicator
// (the PDU's header length counted from the NLPID), version, reserved, type
// (bits 4-0), holding time (2), checksum (2); then the addresses of the
// kind and the options up to the header's end.
constexpr size_t kFixedPart = 8;
constexpr size_t kTypeOffset = 3;
// The NLPID and the fixed part: the shortest length indicator.
constexpr size_t kShortestHeader = 1 + kFixedPart;
constexpr uint8_t kTypeCount = 7;
constexpr uint8_t kTypeMask = 0x1F;

enum PduType : uint8_t { kEsHello = 2, kIsHello = 4, kRedirect = 6 };

enum OptionCode : uint32_t {
    kQosMaintenance = 195,
    kSecurity = 197,
    kEsConfigTimer = 198,
    kPriority = 205,
    kAddressMask = 225,
    kSnpaMask = 226,
};

constexpr size_t kEsConfigTimerLength = 2;
constexpr size_t kPriorityLength = 1;
constexpr size_t kMaxMaskLength = 20;

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "ISO 9542";
constexpr const char kEsIsName[] = "ES-IS";

// Indexed by the type byte; types without a kind stay empty.
omDecodeDataElem g_pdus[kTypeCount] = {
    {},
    {},
    {"ES-IS - ES Hello", "ES-IS - ES Hello"},
    {},
    {"ES-IS - IS Hello", "ES-IS - IS Hello"},
    {},
    {"ES-IS - Redirect", "ES-IS - Redirect"},
};

IF_DecodeModuleManager* g_manager = nullptr;
CAddrFilterMask* g_sysIdFilter = nullptr;

omDecodeDataElemArray PduArray(const char* name) {
    return {name, kTypeCount, sizeof(omDecodeDataElem), g_pdus};
}

// ---------------------------------------------------------------------------
// Dump tables

constexpr ValueNameRow kTypeNames[] = {
    {kEsHello, "ES-IS - ES Hello"},  {kIsHello, "ES-IS - IS Hello"},
    {kRedirect, "ES-IS - Redirect"}, kDefaultNameFollows,
    {0, "ES-IS - Unknown PDU"},      {},
};

constexpr BitGroup kTypeGroups[] = {
    {.bitWidth = 3, .level = 10},
    {.label = "Code",
     .bitWidth = 5,
     .level = 10,
     .flags = kGroupDecimal,
     .names = TableNames(kTypeNames)},
};

constexpr ValueNameRow kOptionNames[] = {
    {kSecurity, "Security"},
    {kQosMaintenance, "QoS Maintenance"},
    {kPriority, "Priority"},
    {kEsConfigTimer, "Suggested ES Config Timer"},
    {kAddressMask, "Address Mask"},
    {kSnpaMask, "SNPA Mask"},
    kDefaultNameFollows,
    {0, "Unknown Option"},
    {},
};

constexpr BitGroup kOptionGroups[] = {
    {.label = "Code",
     .bitWidth = 8,
     .level = 10,
     .flags = kGroupDecimal,
     .names = TableNames(kOptionNames)},
};

// ---------------------------------------------------------------------------
// Info helpers

// The sender's info becomes the network-layer source (unless an outer
// network header already filled the slots) and narrows the mask by the
// source side of the system-id filter. False when no wanted bit is left.
bool TakeSource(CPacket& p, CAddrInfo& source) {
    CPacketDecodeInfo& record = *p.decodeInfo;
    if (!record.l3Destination && !record.l3Source) record.l3Source = &source;
    if (g_sysIdFilter) p.filterMask &= g_sysIdFilter->MatchSource(source);
    return (p.filterMask & p.wantedBits) != 0;
}

// Reads an NSAP and takes its system id as the source; 0 when it is not
// captured, has no system id or leaves no wanted bit, else 1.
int TakeSourceNsap(CPacket& p, BoundedReader& in) {
    CAddrInfo* source = nullptr;
    if (!OsiFields::ReadNsap(in, g_manager, source) || !source) return 0;
    return TakeSource(p, *source) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Dump helpers

int BlockError(CDumpWriter& w, int code) { return w.PrintBlockError(code); }

// The fixed header from the length indicator at the cursor. The logical end
// becomes the header's end; `header` receives the header from the length
// indicator on. Returns 1, or the error code that ends the dump.
int PrintFixedHeader(CPacket& p, CDumpWriter& w, BoundedReader& header) {
    const BoundedReader atLength = p.Reader();
    uint8_t length = 0;
    if (!atLength.Has(kFixedPart) || !atLength.PeekU8(0, length)) return kErrUnexpectedEnd;
    // A length indicator shorter than the fixed part would end the header
    // before the fields that are about to be read.
    if (length < kShortestHeader) return kErrLengthMismatch;
    if (!atLength.Has(length - 1u)) return kErrUnexpectedEnd;
    header = atLength.Sub(length - 1u);

    // The checksum covers the header from the NLPID, the byte before the
    // cursor (none when the dump starts at the length indicator).
    std::span<const uint8_t> checked;
    if (p.CursorOffset() > 0) {
        BoundedReader fromNlpid(p.FrameBegin(), p.FrameEnd());
        if (fromNlpid.Skip(p.CursorOffset() - 1)) checked = fromNlpid.Sub(length).Rest();
    }
    p.SetLogicalLength(length - 1u);
    if (!w.PrintField8(&p, "Length", kDumpLevelAll) ||
        !w.PrintField8(&p, "Version", kDumpLevelAll) ||
        !w.PrintField8(&p, "Reserved (zero)", kDumpLevelAll) ||
        !w.PrintBitFields(&p, 1, "Type", kDumpLevelAll, kTypeGroups) ||
        !w.PrintField16(&p, "Holding Time [s]", kDumpLevelCommon)) {
        return kErrUnexpectedEnd;
    }
    // A checksum that does not verify is a note of its own; the dump goes on.
    static_cast<void>(OsiFields::PrintChecksumField(p, w, kDumpLevelAll, false, checked));
    return 1;
}

// A label, a tab and the mask's bytes as characters, the block's lines
// unindented.
bool PrintMask(CPacket& p, CDumpWriter& w, const char* label, size_t length) {
    if (!w.Shows(kDumpLevelCommon)) return w.Skip(&p, length);
    w.PrintText(kDumpLevelCommon | kDumpNoLineEnd, label);
    w.TextPane().Tab(1);
    if (length == 0) return w.EndLine() != 0;
    return w.DumpBytes(kDumpLevelCommon | kDumpNoIndent, &p, length, kDumpBytesPerLine, 1) != 0;
}

// The value of one option, `length` bytes before the logical end. Returns
// 1 when printed, otherwise the error code that ends the dump.
int PrintOptionValue(CPacket& p, CDumpWriter& w, uint32_t code, size_t length) {
    switch (code) {
        case kQosMaintenance:
            return DecodeX233::PrintQosField(p, w, length) ? 1 : kErrUnexpectedEnd;
        case kEsConfigTimer:
            if (length != kEsConfigTimerLength) return kErrLengthMismatch;
            return w.PrintField16(&p, "Suggested ES Config Timer [s]", kDumpLevelMinimum)
                       ? 1
                       : kErrUnexpectedEnd;
        case kPriority:
            if (length != kPriorityLength) return kErrLengthMismatch;
            if (!w.PrintField8(&p, "Priority", kDumpLevelCommon | kDumpNoLineEnd)) {
                return kErrUnexpectedEnd;
            }
            w.AppendNoteAt(kDumpLevelCommon, "0=Normal / 14=Highest");
            w.EndLineAt(kDumpLevelCommon);
            return 1;
        case kAddressMask:
        case kSnpaMask:
            if (length > kMaxMaskLength) return kErrLengthMismatch;
            return PrintMask(p, w, code == kAddressMask ? "Address Mask:" : "SNPA Mask:", length)
                       ? 1
                       : kErrUnexpectedEnd;
        default:
            if (length == 0) return 1;
            return w.DumpBytes(kDumpLevelAll, &p, length, 16, 1) ? 1 : kErrUnexpectedEnd;
    }
}

// The options from the cursor to the logical end (the header's end). Each
// option moves the walk on by at least its two header bytes.
int PrintOptions(CPacket& p, CDumpWriter& w, const BoundedReader& header) {
    // The addresses reached past the header's end.
    if (p.Reader().Left() < BoundedReader(header.End(), p.FrameEnd()).Left()) {
        return BlockError(w, kErrLengthMismatch);
    }
    while (p.LogicalBytesLeft() >= 2) {
        uint32_t code = 0;
        uint32_t length = 0;
        if (!w.PrintBitFields(&p, 1, "Option", kDumpLevelAll, kOptionGroups, {&code})) {
            return BlockError(w, kErrUnexpectedEnd);
        }
        const bool deeper = w.Shows(kDumpLevelAll);
        if (deeper) w.RaiseIndent();
        if (!w.PrintField8(&p, "Length", kDumpLevelAll, &length) || p.LogicalBytesLeft() < length) {
            return BlockError(w, kErrUnexpectedEnd);
        }
        const int printed = PrintOptionValue(p, w, code, length);
        if (printed != 1) return BlockError(w, printed);
        if (deeper) w.LowerIndent();
    }
    return p.LogicalBytesLeft() == 0 ? kDumpResultComplete : BlockError(w, kErrUnexpectedEnd);
}

}  // namespace

// ---------------------------------------------------------------------------
// Info functions

int info_ES_IS(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    uint8_t type = 0;
    if (!p.Reader().Has(kFixedPart) || !p.Reader().PeekU8(kTypeOffset, type) ||
        type >= kTypeCount || !g_pdus[type].name) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerNetwork);
        return 0;
    }
    const omDecodeDataElem& pdu = g_pdus[type];
    if (!StoreLayer(p, kLayerNetwork, &pdu)) return 0;
    p.Advance(kFixedPart);
    return pdu.info ? pdu.info(&p) : 1;
}

int info_ES_IS___ES_Hello(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    uint8_t count = 0;
    if (!in.ReadU8(count) || count == 0 || !TakeSourceNsap(p, in)) return 0;
    for (uint8_t i = 1; i < count; ++i) {
        CAddrInfo* skipped = nullptr;
        if (!OsiFields::ReadNsap(in, nullptr, skipped)) return 0;
    }
    p.Commit(in);
    return 1;
}

int info_ES_IS___IS_Hello(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    if (!TakeSourceNsap(p, in)) return 0;
    p.Commit(in);
    return 1;
}

int info_ES_IS___Redirect(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    CAddrInfo* destination = nullptr;
    uint8_t snpaLength = 0;
    uint8_t netLength = 0;
    if (!OsiFields::ReadNsap(in, nullptr, destination) || !in.ReadU8(snpaLength) ||
        !in.Skip(snpaLength) || !in.PeekU8(0, netLength)) {
        return 0;
    }
    if (netLength == 0) return 1;
    if (!TakeSourceNsap(p, in)) return 0;
    p.Commit(in);
    return 1;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_ES_IS(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint8_t type = 0;
    if (!p.Reader().Has(kFixedPart) || !p.Reader().PeekU8(kTypeOffset, type)) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    if (type >= kTypeCount) return kDumpResultError;
    const omDecodeDataElem& pdu = g_pdus[type];
    if (!pdu.name) {
        w.PrintTitle("ES-IS (ISO 9542) - Unknown PDU type code: " + std::to_string(type),
                     RtfColorBlack);
        return kDumpResultError;
    }
    w.PrintTitle(std::string(pdu.name) + "  (ISO 9542)", RtfColorBlack);
    w.RaiseIndent();
    const int result = w.HandOver(&p, &pdu);
    if (result != kDumpResultError) w.LowerIndent();
    return result;
}

int dump_ES_IS___ES_Hello(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader header;
    if (const int printed = PrintFixedHeader(p, w, header); printed != 1) {
        return BlockError(w, printed);
    }
    uint32_t count = 0;
    if (!w.PrintField8(&p, "Source Addresses", kDumpLevelAll, &count)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    const bool deeper = w.Shows(kDumpLevelAll);
    if (deeper) w.RaiseIndent();
    for (uint32_t i = 0; i < count; ++i) {
        if (!OsiFields::PrintNsapField(p, w, OsiFields::kNsapSrc, kDumpLevelMinimum)) {
            return kDumpResultError;
        }
    }
    if (deeper) w.LowerIndent();
    return PrintOptions(p, w, header);
}

int dump_ES_IS___IS_Hello(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader header;
    if (const int printed = PrintFixedHeader(p, w, header); printed != 1) {
        return BlockError(w, printed);
    }
    if (!OsiFields::PrintNsapField(p, w, OsiFields::kNsapNetSrc, kDumpLevelMinimum)) {
        return kDumpResultError;
    }
    return PrintOptions(p, w, header);
}

int dump_ES_IS___Redirect(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader header;
    if (const int printed = PrintFixedHeader(p, w, header); printed != 1) {
        return BlockError(w, printed);
    }
    w.PrintTitle("Send NPDUs directed to:");
    w.RaiseIndent();
    if (!OsiFields::PrintNsapField(p, w, OsiFields::kNsapDest, kDumpLevelMinimum)) {
        return kDumpResultError;
    }
    w.LowerIndent();
    w.PrintTitle("via the SNPA:");
    w.RaiseIndent();
    if (!OsiFields::PrintSnpaField(p, w, OsiFields::kSnpaLabelled, kDumpLevelMinimum)) {
        return kDumpResultError;
    }
    w.LowerIndent();
    uint8_t netLength = 0;
    if (!p.Reader().PeekU8(0, netLength)) return BlockError(w, kErrUnexpectedEnd);
    if (netLength != 0) {
        if (!OsiFields::PrintNsapField(p, w, OsiFields::kNsapNetSrc, kDumpLevelMinimum)) {
            return kDumpResultError;
        }
    } else if (!w.PrintField8(&p, "NET Length", kDumpLevelAll)) {
        return BlockError(w, kErrUnexpectedEnd);
    }
    return PrintOptions(p, w, header);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kEsIsLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray(PduArray(kLibraryName));
    g_sysIdFilter = manager->GetOsiSysIdFilter();
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray(PduArray(kEsIsName));
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kEsIsProtocols[] = {
    {kEsIsName, info_ES_IS, dump_ES_IS},
    {"ES-IS - ES Hello", info_ES_IS___ES_Hello, dump_ES_IS___ES_Hello},
    {"ES-IS - IS Hello", info_ES_IS___IS_Hello, dump_ES_IS___IS_Hello},
    {"ES-IS - Redirect", info_ES_IS___Redirect, dump_ES_IS___Redirect},
};

}  // namespace
}  // namespace DecodeIso9542

const omDecodeLibInfo kEsIsLibInfo{"#DecodeIso9542", "ISO 9542", "2003-08-01"};
const omDecodeLibFuncs kEsIsLibFuncs{
    DecodeIso9542::init_lib, DecodeIso9542::get_lib_info, DecodeIso9542::event_call,
    static_cast<uint32_t>(std::size(DecodeIso9542::kEsIsProtocols)), DecodeIso9542::kEsIsProtocols};
