/*
 * Classifies and dumps the OSI network-layer protocol identifier. Each of the two descriptors
 * reads one id byte, looks it up in its own map and passes the packet to the descriptor it names.
 * The subsequent-protocol descriptor instead sends a first byte of 3 to 63 on to the ISO transport
 * descriptor without consuming it. Info functions store the named descriptor as a layer and
 * recurse under a per-thread nesting bound, while dump functions print the id and hand over.
 * init_lib fills both maps once and registers them with the one-element transport array. The
 * OsiFields functions print NSAP, SNPA and checksum fields, naming addresses through the packet
 * record or the writer's lookups.
 */
#include "decode/libraries/osi_network.h"

#include <iterator>
#include <string_view>

#include "addressdb/address_info.h"
#include "addressdb/address_text.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem_map.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodeIsoNetwork {
namespace {

// ---------------------------------------------------------------------------
// Layout

// A first byte of 3 to 63 after a CLNP header is the length indicator of a
// transport PDU; any other byte names a network protocol.
constexpr uint8_t kFirstTransportLength = 3;
// Bytes 0 to 2 and 64 to 255 are looked up as protocol ids: 0x81 is above 63 and names CLNP, while
// 0x11 is 17 and starts a transport PDU.
constexpr uint8_t kLastTransportLength = 63;

bool IsTransportLength(uint8_t first) {
    return first >= kFirstTransportLength && first <= kLastTransportLength;
}

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "ISO Network Layer";
// Bucket count shared by both id maps.
constexpr uint32_t kMapBuckets = 29;

struct ProtocolRow {
    uint32_t number;
    const char* name;
    const char* description = nullptr;  // the name when absent
};

// Ids for the byte read by info_ISO_Network_Layer and dump_ISO_Network_Layer.
constexpr ProtocolRow kNlpidRows[] = {
    {0x00, "X.233 inactive subset"},
    {0x01, "T.70"},
    {0x03, "X.633"},
    {0x08, "Q.93x", "Q.931, Q.932, Q.933, X.36, ISO 11572, ISO 11582"},
    {0x09, "Q.2931"},
    {0x0A, "Q.2119"},
    {0x32, "X.45"},
    {0x44, "G.764"},
    {0x80, "SNAP", "IEEE 802.3 SNAP"},
    {0x81, "CLNP", "OSI CLNP - X.233"},
    {0x82, "ES-IS", "ISO 9542 ES-IS Routeing"},
    {0x83, "IS-IS", "ISO 10589 IS-IS Routeing"},
    {0x85, "ISO 10747"},
    {0x8A, "ISO 10030"},
    {0x8B, "X.273", "X.273 | ISO 11577"},
    {0x8E, "IPv6"},
    {0x8F, "Private Network Layer"},
    {0xB0, "FRF.9"},
    {0xB1, "FRF.12"},
    {0xB2, "FRF.OA&M"},
    {0xB3, "FRF.priv"},
    {0xCC, "IP"},
    {0xCF, "PPP"},
};

// Ids for the subsequent-protocol descriptor when its first byte is not a transport length;
// several values repeat from kNlpidRows.
constexpr ProtocolRow kSubsequentRows[] = {
    {0x00, "X.233 inactive subset"},
    {0x01, "X.29"},
    {0x02, "T.70"},
    {0x80, "SNAP", "IEEE 802.3 SNAP"},
    {0x81, "CLNP", "OSI CLNP - X.233"},
    {0x82, "ES-IS", "ISO 9542 ES-IS Routeing"},
    {0x83, "IS-IS", "ISO 10589 IS-IS Routeing"},
    {0x84, "ISO 8878"},
    {0x85, "ISO 10747"},
    {0x8A, "ISO 10030"},
    {0x8B, "X.273", "X.273 | ISO 11577"},
    {0x8E, "IPv6"},
    {0x8F, "Private Network Layer"},
    {0xA0, "X.37"},
    {0xA1, "X.39"},
    {0xA2, "X.634"},
    {0xA4, "X.48", "X.48 and X.49"},
    {0xA8, "X.37 FR"},
    {0xB0, "FRF.9"},
    {0xB1, "FRF.12"},
    {0xB2, "FRF.OA&M"},
    {0xB3, "FRF.priv"},
    {0xCC, "IP"},
    {0xCF, "PPP"},
};

// Filled by init_lib only while empty.
omDecodeDataElemMap g_nlpids(kMapBuckets);
omDecodeDataElemMap g_subsequent(kMapBuckets);
// Bound by name to the ISO transport library.
omDecodeDataElem g_transport[1] = {{"ISO Transport Layer", "ISO Transport Layer"}};

// Set by init_lib; until then event_call returns 0.
IF_DecodeModuleManager* g_manager = nullptr;

void FillTable(omDecodeDataElemMap& map, std::span<const ProtocolRow> rows) {
    for (const ProtocolRow& row : rows) map.Add(row.number, row.name, row.description);
}

// CLNP can carry CLNP (an encapsulated or discarded PDU) and so on; beyond
// this many nested network headers classification ends with what is stored.
constexpr int kMaxNesting = 16;
// Depth of nested info calls made by HandOverNested on this thread.
thread_local int t_nesting = 0;

// A failed store returns 0; a missing info function or 16 nested calls returns 1 with the stored
// layers kept; otherwise the result is that of the next info function.
int HandOverNested(CPacket& packet, int level, const omDecodeDataElem* next) {
    if (!StoreLayer(packet, level, next)) return 0;
    if (!next->info || t_nesting >= kMaxNesting) return 1;
    ++t_nesting;
    const int result = next->info(&packet);
    --t_nesting;
    return result;
}

// "Protocol ID" or "Subsequent Protocol ID" with the map's description.
const omDecodeDataElem* PrintProtocolId(CPacket& packet, CDumpWriter& w, const char* label,
                                        const omDecodeDataElemMap& map, bool& printed) {
    uint32_t id = 0;
    // Reads the id into id, prints it in hex at the full level and leaves the line open for the
    // description.
    printed = w.PrintField8(&packet, label, kDumpHex | kDumpLevelAll | kDumpNoLineEnd, &id) != 0;
    if (!printed) return nullptr;
    // An id missing from the map prints without a note and returns null while printed stays true.
    const omDecodeDataElem* next = map.Find(id);
    if (next) w.AppendNoteAt(kDumpLevelAll, omDecodeDataElem::DescriptionOf(next));
    w.EndLineAt(kDumpLevelAll);
    return next;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info functions

int info_ISO_Network_Layer(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    uint8_t nlpid = 0;
    // Peeks without moving; an empty payload marks the network layer and above unknown and drops
    // the packet.
    if (!p.Reader().PeekU8(0, nlpid)) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerNetwork);
        return 0;
    }
    // The id byte belongs to this header, so it is skipped before the next info function runs.
    p.Advance(1);
    const omDecodeDataElem* next = g_nlpids.Find(nlpid);
    // An unknown id ends classification with the layers stored so far and keeps the packet, unlike
    // an unknown subsequent id.
    if (!next) return 1;
    return HandOverNested(p, kLayerNetwork, next);
}

int info_ISO_Network_Subsequent_Protocol(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    uint8_t first = 0;
    if (!p.Reader().PeekU8(0, first)) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerNetwork);
        return 0;
    }
    // The packet is not advanced, so the length byte stays with the transport PDU; a first byte of
    // 0x11 is 17 and goes to the transport layer.
    if (IsTransportLength(first)) return HandOverNested(p, kLayerTransport, &g_transport[0]);
    p.Advance(1);
    const omDecodeDataElem* next = g_subsequent.Find(first);
    // An unknown subsequent id marks the network layer and above unknown and drops the packet.
    if (!next) {
        p.decodeInfo->MarkLayersUnknownFrom(kLayerNetwork);
        return 0;
    }
    return HandOverNested(p, kLayerNetwork, next);
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_ISO_Network_Layer(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // The id byte must be present before the title is printed.
    if (!p.Reader().Has(1)) return w.PrintError(kErrUnexpectedEnd);
    w.PrintText(kDumpLevelAll, "ISO Network Layer", RtfColorBlack);
    bool printed = false;
    const omDecodeDataElem* next = PrintProtocolId(p, w, "Protocol ID", g_nlpids, printed);
    if (!printed) return w.PrintError(kErrUnexpectedEnd);
    return w.HandOver(&p, next);
}

int dump_ISO_Network_Subsequent_Protocol(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    uint8_t first = 0;
    if (!p.Reader().PeekU8(0, first)) return w.PrintError(kErrUnexpectedEnd);
    // A transport PDU is handed over without printing or consuming its length byte.
    if (IsTransportLength(first)) return w.HandOver(&p, &g_transport[0]);
    w.ApplyToPanes(RtfColorBlack);
    bool printed = false;
    const omDecodeDataElem* next =
        PrintProtocolId(p, w, "Subsequent Protocol ID", g_subsequent, printed);
    if (!printed) return w.PrintError(kErrUnexpectedEnd);
    return w.HandOver(&p, next);
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kIsoNetworkLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    // The size checks keep a repeated init_lib from adding the rows twice.
    if (g_nlpids.Size() == 0) FillTable(g_nlpids, kNlpidRows);
    if (g_subsequent.Size() == 0) FillTable(g_subsequent, kSubsequentRows);
    manager->RegisterProtocolMap(kLibraryName, g_nlpids);
    manager->RegisterProtocolMap(kLibraryName, g_subsequent);
    // Registers g_transport as an array of one element of omDecodeDataElem size.
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), g_transport});
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    // Only the libraries-ready event is handled, and only after init_lib has kept a manager.
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfMap(kLibraryName, g_nlpids);
    return 1;
}

namespace {

// Names, info and dump functions of the two descriptors, counted with std::size in
// kIsoNetworkLibFuncs.
constexpr omDecodeProtocolEntry kIsoNetworkProtocols[] = {
    {"ISO Network Layer", info_ISO_Network_Layer, dump_ISO_Network_Layer},
    {"ISO Network Subsequent Protocol", info_ISO_Network_Subsequent_Protocol,
     dump_ISO_Network_Subsequent_Protocol},
};

}  // namespace
}  // namespace DecodeIsoNetwork

// ---------------------------------------------------------------------------
// Field printers of the OSI libraries

namespace OsiFields {
namespace {

// A system id is the 6 bytes that SystemIdOf takes from before an NSAP's last byte.
constexpr size_t kSystemIdLength = 6;
constexpr size_t kChecksumLength = 2;
// Both checksum sums are kept modulo 255.
constexpr uint32_t kChecksumModulus = 255;

// How PrintNsapField shows one kind: label, pane style (null means black), and whether the count
// byte gives semi-octets rather than bytes.
struct NsapKindRow {
    const char* label;
    DumpStyle style;
    bool semiOctets;
};

// Indexed by NsapKind; the row at index 4, "Address" in black, also serves any kind outside the
// checked range, and only "Address Prefix" counts semi-octets.
constexpr NsapKindRow kNsapKinds[] = {
    {"Src", SelectSrcColor, false},  {"Dest", SelectDestColor, false},
    {"Src", SelectSrcColor, false},  {"Dest", SelectDestColor, false},
    {"Address", nullptr, false},     {"NET", nullptr, false},
    {"NET", SelectSrcColor, false},  {"Area", nullptr, false},
    {"Area", SelectSrcColor, false}, {"Address Prefix", nullptr, true},
};

// The name an address shows after its bytes, or none.
std::string_view NameOf(const IF_AddressInfo* info, AddrName& keep) {
    // A null or placeholder info has no name, and the user name is preferred over the system name.
    if (!info || info->IsPlaceholder()) return {};
    keep = info->GetUserName();
    if (keep.empty()) keep = info->GetSystemName();
    // The view points into keep, so it is valid only while the caller's keep lives.
    return keep.view();
}

}  // namespace

// Returns recorded only when its raw text equals the formatted system id, so a record address
// names an NSAP only for the same system; otherwise it returns null.
const IF_AddressInfo* RecordedInfoOf(const IF_AddressInfo* recorded,
                                     std::span<const uint8_t> systemId) {
    if (!recorded || recorded->IsPlaceholder() || systemId.empty()) return nullptr;
    return recorded->GetRawText().view() == FormatOsiSysId(systemId) ? recorded : nullptr;
}

// A 20-byte NSAP gives bytes 13 to 18 (20 - 1 - 6 = 13), skipping the last byte; 2 to 6 bytes give
// all but the last, and shorter NSAPs give nothing.
std::span<const uint8_t> SystemIdOf(std::span<const uint8_t> nsap) {
    if (nsap.size() > kSystemIdLength) {
        return nsap.subspan(nsap.size() - 1 - kSystemIdLength, kSystemIdLength);
    }
    if (nsap.size() >= 2) return nsap.first(nsap.size() - 1);
    return {};
}

// Reads a length byte and that many bytes from a copy and moves in only when both reads succeed,
// so a short NSAP leaves in unchanged; info is null without a manager or system id, and nsap is
// optional.
bool ReadNsap(BoundedReader& in, IF_DecodeModuleManager* manager, CAddrInfo*& info,
              std::span<const uint8_t>* nsap) {
    BoundedReader at = in;
    uint8_t length = 0;
    std::span<const uint8_t> bytes;
    if (!at.ReadU8(length) || !at.ReadBytes(length, bytes)) return false;
    in = at;
    const std::span<const uint8_t> id = SystemIdOf(bytes);
    info = manager && !id.empty() ? manager->FindOsiSysIdInfo(id) : nullptr;
    if (nsap) *nsap = bytes;
    return true;
}

int PrintNsapField(CPacket& packet, CDumpWriter& w, NsapKind kind, uint32_t level) {
    const NsapKindRow& row = kNsapKinds[kind >= kNsapRecordSrc && kind <= kNsapPrefix ? kind : 4];
    uint8_t count = 0;
    if (!packet.Reader().PeekU8(0, count)) return w.PrintError(kErrUnexpectedEnd);
    // Semi-octet counts round up to bytes: a prefix count of 13 reads (13 + 1) / 2 = 7 bytes, and
    // a count of 0 reads none and prints "ALL NSAPs".
    const size_t length = row.semiOctets ? (count + 1u) / 2 : count;
    BoundedReader in = packet.Reader();
    std::span<const uint8_t> bytes;
    // The count byte and all its bytes must be present before anything is printed or skipped.
    if (!in.Skip(1) || !in.ReadBytes(length, bytes)) return w.PrintError(kErrUnexpectedEnd);
    // Below the shown level, the field is consumed without output and the result follows Skip.
    if (!w.Shows(level)) return w.Skip(&packet, 1 + length) ? 1 : 0;

    const IF_AddressInfo* info = nullptr;
    // The record's layer-3 source or destination names the field only when RecordedInfoOf finds
    // the same system.
    if (packet.decodeInfo && (kind == kNsapRecordSrc || kind == kNsapRecordDest)) {
        const CPacketDecodeInfo& record = *packet.decodeInfo;
        info = RecordedInfoOf(kind == kNsapRecordSrc ? record.l3Source : record.l3Destination,
                              SystemIdOf(bytes));
    }
    // The other kinds up to NET name the address by its system id.
    if (!info && kind <= kNsapNetSrc) info = w.FindOsiSysIdInfo(SystemIdOf(bytes));
    w.ApplyToPanes(row.style ? row.style : RtfColorBlack);
    w.PrintOffset(1 + length, true);
    rtfctrlstream& text = w.TextPane();
    CDumpWriter::WriteText(text, row.label);
    text << ':';
    text.Tab(1);
    if (row.semiOctets && bytes.empty()) {
        CDumpWriter::WriteText(text, "ALL NSAPs");
    } else {
        text.SetFontName(w.GetHexFont());
        CDumpWriter::EscapeText(text, bytes);
        text.SetFontName(w.GetTextFont());
    }
    AddrName keep;
    if (const std::string_view name = NameOf(info, keep); !name.empty()) w.AppendNote(name);
    // The hex pane gets the count byte and the address bytes, 1 + length in all.
    w.PrintHexBytes(&packet, 1 + length, true);
    w.EndLine(RtfColorBlack);
    return 1;
}

int PrintSnpaField(CPacket& packet, CDumpWriter& w, int kind, uint32_t level) {
    constexpr size_t kMacLength = 6;
    BoundedReader in = packet.Reader();
    uint8_t count = kMacLength;
    // The fixed-MAC kind has no count byte and always reads 6 bytes; other kinds read a count
    // first.
    const size_t lengthBytes = kind == kSnpaFixedMac ? 0 : 1;
    std::span<const uint8_t> bytes;
    if ((lengthBytes && !in.ReadU8(count)) || !in.ReadBytes(count, bytes)) {
        return w.PrintError(kErrUnexpectedEnd);
    }
    if (!w.Shows(level)) return w.Skip(&packet, lengthBytes + count) ? 1 : 0;

    const IF_AddressInfo* info = nullptr;
    const char* label = "SNPA:";
    DumpStyle style = RtfColorBlack;
    if (kind == kSnpaRecordSrc || kind == kSnpaSrc) {
        label = "Src";
        style = SelectSrcColor;
        // Record kinds name the field by the layer-2 source or destination stored in the packet
        // record.
        if (kind == kSnpaRecordSrc && packet.decodeInfo) info = packet.decodeInfo->l2Source;
    } else if (kind == kSnpaRecordDest || kind == kSnpaDest) {
        label = "Dest";
        style = SelectDestColor;
        if (kind == kSnpaRecordDest && packet.decodeInfo) info = packet.decodeInfo->l2Destination;
    }
    // Plain Src and Dest kinds look the bytes up as a MAC address, and only when exactly 6 bytes
    // were read.
    if (!info && (kind == kSnpaSrc || kind == kSnpaDest) && count == kMacLength) {
        info = w.FindMacAddrInfo(bytes.first<kMacLength>());
    }
    w.ApplyToPanes(style);
    w.PrintOffset(lengthBytes + count, true);
    rtfctrlstream& text = w.TextPane();
    CDumpWriter::WriteText(text, label);
    text.Tab(1);
    text.SetFontName(w.GetHexFont());
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const uint8_t byte : bytes) {
        // Writes two uppercase hex digits per byte, high nibble first, so 0x3A prints "3A".
        text << kDigits[byte >> 4] << kDigits[byte & 0x0F];
    }
    text.SetFontName(w.GetTextFont());
    AddrName keep;
    // A name is shown only for 6-byte addresses, whichever kind supplied it.
    if (count == kMacLength) {
        if (const std::string_view name = NameOf(info, keep); !name.empty()) w.AppendNote(name);
    }
    w.PrintHexBytes(&packet, lengthBytes + count, true);
    w.EndLine(RtfColorBlack);
    return 1;
}

// Checks data that includes the checksum field: both running sums modulo 255 must end at zero. For
// {1, 253, 1}, c0 runs 1, 254, 0 and c1 runs 1, 0, 0, so it is valid. Reducing at each step keeps
// both sums below 255 for any length.
bool ChecksumValid(std::span<const uint8_t> data) {
    uint32_t c0 = 0;
    uint32_t c1 = 0;
    for (const uint8_t byte : data) {
        c0 = (c0 + byte) % kChecksumModulus;
        c1 = (c1 + c0) % kChecksumModulus;
    }
    return c0 == 0 && c1 == 0;
}

int PrintChecksumField(CPacket& packet, CDumpWriter& w, uint32_t level, bool noFormatCheck,
                       std::span<const uint8_t> data) {
    uint16_t checksum = 0;
    // A missing 16-bit field returns 0 before anything is printed.
    if (!packet.Reader().PeekU16(0, checksum)) return 0;
    // Consumes the two checksum bytes and leaves the line open for the verdict.
    if (!w.PrintField(&packet, kChecksumLength, "Checksum", kDumpHex | level | kDumpNoLineEnd)) {
        return 0;
    }
    int result = 1;
    // Checks run only when the level is shown; otherwise the result stays 1.
    if (w.Shows(level)) {
        // True when exactly one of the two bytes is zero: 0x1200 yes, 0x0000 and 0x1234 no.
        const bool oneZeroByte = ((checksum >> 8) == 0) != ((checksum & 0xFF) == 0);
        // With format checks on, 0 means no checksum and succeeds, and a single zero byte fails
        // without looking at data.
        if (!noFormatCheck && checksum == 0) {
            w.AppendNote("not used");
        } else if (!noFormatCheck && oneZeroByte) {
            w.AppendNote("wrong format, one byte is zero", "  ", RtfColorRed);
            result = 0;
        } else if (!data.empty() && (checksum != 0 || noFormatCheck)) {
            if (ChecksumValid(data)) {
                w.AppendNote("valid");
            } else {
                w.AppendNote("invalid", "  ", RtfColorRed);
                result = 0;
            }
        }
    }
    w.EndLineAt(level, RtfColorBlack);
    return result;
}

}  // namespace OsiFields

const omDecodeLibInfo kIsoNetworkLibInfo{"#DecodeIsoNetwork", "ISO Network Layer", "2005-03-01"};
// The protocol count follows the array through std::size.
const omDecodeLibFuncs kIsoNetworkLibFuncs{
    DecodeIsoNetwork::init_lib, DecodeIsoNetwork::get_lib_info, DecodeIsoNetwork::event_call,
    static_cast<uint32_t>(std::size(DecodeIsoNetwork::kIsoNetworkProtocols)),
    DecodeIsoNetwork::kIsoNetworkProtocols};
