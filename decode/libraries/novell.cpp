/*
 * Decodes Novell IPX and IPX RIP in a classification pass and a dump pass. info_IPX reads the
 * 30-byte IPX header and records the IPX addresses in the packet record, applying the Novell
 * address filter. It then picks the next descriptor by destination socket, source socket or packet
 * type, stores it as the transport layer and calls its info function under a per-thread nesting
 * bound. dump_IPX prints the same header, sets the logical length from its length field and hands
 * over by the same choice, and dump_IPX_RIP prints RIP operations and route entries within that
 * length. init_lib fills the packet-type and socket maps once and sets the manager and filter that
 * the info pass reads.
 */
#include "decode/libraries/novell.h"

#include <iterator>
#include <span>
#include <string_view>

#include "addressdb/addr_filter_mask.h"
#include "addressdb/address_info.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem_map.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodeNovell {
namespace {

// ---------------------------------------------------------------------------
// Header layout

constexpr size_t kIpxHeader = 30;
// Each address is read as one 10-byte span, so the header totals 2+2+1+1+10+2+10+2 = 30 bytes.
constexpr size_t kIpxAddress = 10;  // network (4) and node (6)
// dump_IPX shows a checksum of 0xFFFF as "not present".
constexpr uint16_t kNoChecksum = 0xFFFF;

// Checksum, length, transport control, packet type, destination network,
// node and socket, source network, node and socket.
struct IpxHeader {
    uint16_t checksum = 0;
    uint16_t length = 0;
    uint8_t transportControl = 0;
    uint8_t packetType = 0;
    std::span<const uint8_t> destination;
    uint16_t destinationSocket = 0;
    std::span<const uint8_t> source;
    uint16_t sourceSocket = 0;

    // Reads in wire order and stops at the first field that runs out of bytes, leaving later
    // fields at their defaults; the packet itself does not move until the caller commits the
    // reader.
    bool Read(BoundedReader& in) {
        return in.ReadU16(checksum) && in.ReadU16(length) && in.ReadU8(transportControl) &&
               in.ReadU8(packetType) && in.ReadBytes(kIpxAddress, destination) &&
               in.ReadU16(destinationSocket) && in.ReadBytes(kIpxAddress, source) &&
               in.ReadU16(sourceSocket);
    }
};

// IPX RIP: operation (2); update operations add version (1) and three more
// bytes; then entries of network (4), hops (2) and ticks (2).
constexpr size_t kRipMinimum = 10;
// Version (1) plus three bytes, filled either by a 24-bit zero or by a flush byte and a 16-bit
// zero.
constexpr size_t kRipUpdateFields = 4;
// One route entry is network 4, hops 2 and ticks 2 bytes; kRipMinimum is the 2-byte operation plus
// one such entry.
constexpr size_t kRipEntry = 8;

// Values of the RIP operation field; 9 to 11 are the update operations, which dump_IPX_RIP tests
// as a range.
enum RipOperation : uint32_t {
    kRipRequest = 1,
    kRipResponse = 2,
    kRipUpdateRequest = 9,
    kRipUpdateResponse = 10,
    kRipUpdateAcknowledge = 11,
};

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "Novell";
constexpr const char kSocketsFile[] = "ipx.sockets";
// Bucket counts of the two maps; init_lib passes kSocketBuckets again when loading the sockets
// file.
constexpr uint32_t kPacketTypeBuckets = 19;
constexpr uint32_t kSocketBuckets = 47;

struct ProtocolRow {
    uint32_t number;
    const char* name;
    const char* description = nullptr;  // the name when absent
};

constexpr ProtocolRow kPacketTypeRows[] = {
    {1, "IPX-RIP"},
    {2, "IPX-Echo"},
    {3, "IPX-Error"},
    {4, "IPX"},
    {5, "SPX"},
    {17, "NCP", "Netware Core Protocol"},
    {20, "NetBIOS-NSX", "NETBIOS Name Service"},
    {104, "NDS-NCP"},
};

// Keyed by the IPX packet-type byte and filled from kPacketTypeRows.
omDecodeDataElemMap g_packetTypes(kPacketTypeBuckets);
// Keyed by 16-bit socket number and filled from kSocketsFile through the manager.
omDecodeDataElemMap g_sockets(kSocketBuckets);

// Never registered: its colour is fixed.
const omDecodeDataElem g_ipxCorrupted("IPX (corrupted)", "IPX (corrupted)", kRed);

// entryLevel is the dump level at which an entry's hops and ticks appear: requests show them only
// at the full level, responses already at the common level.
struct RipOperationRow {
    uint32_t operation;
    const char* name;
    uint32_t entryLevel;
};

constexpr RipOperationRow kRipOperations[] = {
    {kRipRequest, "Request", kDumpLevelAll},
    {kRipResponse, "Response", kDumpLevelCommon},
    {kRipUpdateRequest, "Update Request", kDumpLevelAll},
    {kRipUpdateResponse, "Update Response", kDumpLevelCommon},
    {kRipUpdateAcknowledge, "Update Acknowledge", kDumpLevelAll},
};
// Returned for any operation not in the table, so its name is "Unknown" and its entries print at
// the common level.
constexpr RipOperationRow kRipUnknown{0, "Unknown", kDumpLevelCommon};

const RipOperationRow& RipOperationOf(uint32_t operation) {
    for (const RipOperationRow& row : kRipOperations) {
        if (row.operation == operation) return row;
    }
    return kRipUnknown;
}

// ---------------------------------------------------------------------------
// What the library keeps of the manager (set by init_lib before capture
// starts, read by the info functions on every capture thread).

struct NovellLibraryState {
    // Stays null until init_lib runs; StoreIpxAddresses then stores nothing and filters nothing.
    IF_DecodeModuleManager* manager = nullptr;
    // Taken again on every init_lib call; while null, no address filtering is done.
    CAddrFilterMask* filter = nullptr;
    // Keeps repeated init_lib calls from adding the packet-type rows and socket file twice.
    bool tablesFilled = false;
};
NovellLibraryState g_novell;

// ---------------------------------------------------------------------------
// Classification

// A sockets file that names "IPX" would hand over to IPX again; a crafted
// frame could then nest hundreds of headers. Beyond this many nested headers
// classification ends with what is stored so far.
constexpr int kMaxNesting = 16;
// Each capture thread keeps its own depth, so nested calls are counted without locking.
thread_local int t_nesting = 0;

// Packet type 4 is the plain IPX packet: only its sockets say what it
// carries. Its packet-type entry names the type, not a further header.
constexpr uint8_t kPacketTypePlainIpx = 4;

// The socket's protocol, else the other socket's, else the packet type's.
const omDecodeDataElem* NextProtocol(const IpxHeader& header) {
    // When both sockets are known, the destination socket decides.
    if (const omDecodeDataElem* next = g_sockets.Find(header.destinationSocket)) return next;
    if (const omDecodeDataElem* next = g_sockets.Find(header.sourceSocket)) return next;
    // For type 4, unknown sockets end classification instead of naming IPX as its own payload.
    if (header.packetType == kPacketTypePlainIpx) return nullptr;
    return g_packetTypes.Find(header.packetType);
}

// The outermost network addresses stay in the record: a pair is stored only
// while both slots are empty.
bool StoreIpxAddresses(CPacket& packet, const IpxHeader& header) {
    // Without a manager, classification goes on with no addresses stored and no filtering.
    if (!g_novell.manager) return true;
    CAddrInfo* destination =
        g_novell.manager->FindNovellAddrInfo(header.destination.first<kIpxAddress>());
    CAddrInfo* source = g_novell.manager->FindNovellAddrInfo(header.source.first<kIpxAddress>());
    if (g_novell.filter) {
        // The filter result is ANDed into the packet's mask; once no wanted bit remains, the
        // packet is rejected and info_IPX returns 0.
        packet.filterMask &= g_novell.filter->Match(*destination, *source);
        if ((packet.filterMask & packet.wantedBits) == 0) return false;
    }
    CPacketDecodeInfo& record = *packet.decodeInfo;
    if (!record.l3Destination && !record.l3Source) {
        record.l3Destination = destination;
        record.l3Source = source;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Dump helpers

int PrintBlockError(CDumpWriter& w, int code) { return w.PrintError(code, {}, true); }

// A socket number and, when the socket table knows it, its description.
bool PrintSocketField(CPacket& packet, CDumpWriter& w, const char* label) {
    uint32_t socket = 0;
    // Reads the 16-bit socket into socket and leaves the line open for the table note.
    if (!w.PrintField16(&packet, label, kDumpLevelMinimum | kDumpNoLineEnd, &socket)) return false;
    if (const omDecodeDataElem* entry = g_sockets.Find(socket)) {
        w.AppendNoteAt(kDumpLevelMinimum, omDecodeDataElem::DescriptionOf(entry));
    }
    w.EndLineAt(kDumpLevelMinimum);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_IPX(CPacket* packet) {
    CPacket& p = *packet;
    if (!p.decodeInfo) return 0;
    BoundedReader in = p.Reader();
    IpxHeader header;
    // A short header stores the red corrupted descriptor at the network layer instead of
    // classifying further.
    if (!header.Read(in)) return StoreDamagedLayer(p, kLayerNetwork, &g_ipxCorrupted);
    // Moves the packet past the header, so the next info function starts at the IPX payload.
    p.Commit(in);
    if (!StoreIpxAddresses(p, header)) return 0;

    const omDecodeDataElem* next = NextProtocol(header);
    // With no known next protocol, IPX stays the last stored layer and the packet is kept.
    if (!next) return 1;
    // A refused transport-layer store drops the packet.
    if (!StoreLayer(p, kLayerTransport, next)) return 0;
    // Protocols without an info function, such as IPX-RIP, and the nesting limit both end
    // classification with success.
    if (!next->info || t_nesting >= kMaxNesting) return 1;
    ++t_nesting;
    const int result = next->info(&p);
    // Restoring the depth after the call lets the next packet on this thread start from the same
    // level.
    --t_nesting;
    return result;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_IPX(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    BoundedReader in = p.Reader();
    IpxHeader header;
    // The header is read from a copy of the reader only to learn checksum, length, type and
    // sockets in advance; the printers below read the same bytes again from the packet.
    if (!header.Read(in)) return w.PrintError(kErrUnexpectedEnd);

    const BoundedReader headerStart = p.Reader();
    w.PrintTitle("Novell IPX", RtfColorBlack);
    w.RaiseIndent();
    if (!w.PrintField16(&p, "Checksum", kDumpHex | kDumpLevelAll | kDumpNoLineEnd)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    if (header.checksum == kNoChecksum) w.AppendNoteAt(kDumpLevelAll, "not present");
    w.EndLineAt(kDumpLevelAll);
    if (!w.PrintField16(&p, "Length", kDumpLevelAll)) return PrintBlockError(w, kErrUnexpectedEnd);
    // The datagram ends length bytes after the header's first byte.
    const BoundedReader afterLength = p.Reader();
    // The logical length is set with the packet moved back to the header start, then forward past
    // the length field again; a length of 40 leaves 40 - 30 = 10 payload bytes, enough for a RIP
    // operation and one entry.
    p.Commit(headerStart);
    p.SetLogicalLength(header.length);
    p.Commit(afterLength);

    if (!w.PrintField8(&p, "Transport Ctrl", kDumpLevelCommon) ||
        !w.PrintField8(&p, "Type", kDumpLevelCommon | kDumpNoLineEnd)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    if (const omDecodeDataElem* type = g_packetTypes.Find(header.packetType)) {
        w.AppendNoteAt(kDumpLevelCommon, omDecodeDataElem::DescriptionOf(type));
    }
    w.EndLineAt(kDumpLevelCommon);
    using Kind = CDumpWriter::NetworkAddress;
    if (!w.PrintL3DestAddress(&p, Kind::Novell, SelectDestColor) ||
        !PrintSocketField(p, w, "Dest Socket") ||
        !w.PrintL3SrcAddress(&p, Kind::Novell, SelectSrcColor) ||
        !PrintSocketField(p, w, "Src Socket")) {
        // Restores the panes' colour from the address colours on the error path as well.
        w.ApplyToPanes(RtfColorBlack);
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    w.ApplyToPanes(RtfColorBlack);
    w.LowerIndent();
    w.EndLine();
    // Chooses the next descriptor by the same socket-then-type rule as info_IPX.
    return w.HandOver(&p, NextProtocol(header));
}

int dump_IPX_RIP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Operation plus one entry must be present before anything is printed, so a too-short RIP
    // packet yields only the error.
    if (!p.Reader().Has(kRipMinimum)) return w.PrintError(kErrUnexpectedEnd);

    w.PrintTitle("IPX-RIP", RtfColorBlack);
    w.RaiseIndent();
    uint32_t operation = 0;
    if (!w.PrintField16(&p, "Operation", kDumpLevelMinimum | kDumpNoLineEnd, &operation)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    const RipOperationRow& row = RipOperationOf(operation);
    w.AppendNoteAt(kDumpLevelMinimum, row.name);
    w.EndLineAt(kDumpLevelMinimum);

    // Only operations 9, 10 and 11 carry the 4 extra bytes, whose presence is checked before any
    // of them is printed.
    if (operation >= kRipUpdateRequest && operation <= kRipUpdateAcknowledge) {
        if (!p.Reader().Has(kRipUpdateFields) || !w.PrintField8(&p, "Version", kDumpLevelCommon)) {
            return PrintBlockError(w, kErrUnexpectedEnd);
        }
        const bool printed = operation == kRipUpdateRequest
                                 ? w.PrintField24(&p, "Zero", kDumpLevelAll)
                                 : w.PrintField8(&p, "Flush", kDumpLevelMinimum | kDumpTrueFalse) &&
                                       w.PrintField16(&p, "Zero", kDumpLevelAll);
        if (!printed) return PrintBlockError(w, kErrUnexpectedEnd);
    }

    // Entries are bounded by the logical length from dump_IPX, not the captured bytes, so padding
    // past the IPX length is not printed as routes.
    while (p.LogicalBytesLeft() >= kRipEntry) {
        if (!w.PrintField32(&p, "Net ID", kDumpHex | kDumpLevelMinimum)) {
            return PrintBlockError(w, kErrUnexpectedEnd);
        }
        w.RaiseIndent();
        const bool printed = w.PrintField16(&p, "Hops", row.entryLevel) &&
                             w.PrintField16(&p, "Ticks", row.entryLevel);
        w.LowerIndent();
        if (!printed) return PrintBlockError(w, kErrUnexpectedEnd);
    }
    w.LowerIndent();
    // A remainder that is not a whole entry is reported; 21 logical bytes after the operation give
    // two entries and 5 bytes over.
    if (p.LogicalBytesLeft() != 0) return PrintBlockError(w, kErrLengthMismatch);
    return kDumpResultComplete;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kNovellLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    // A null manager fails initialisation and leaves the state untouched.
    if (!manager) return 0;
    g_novell.manager = manager;
    if (!g_novell.tablesFilled) {
        for (const ProtocolRow& row : kPacketTypeRows) {
            g_packetTypes.Add(row.number, row.name, row.description);
        }
        manager->LoadNameTable(kSocketsFile, g_sockets, kSocketBuckets);
        g_novell.tablesFilled = true;
    }
    // Both maps are registered on every call, under the same library name.
    manager->RegisterProtocolMap(kLibraryName, g_packetTypes);
    manager->RegisterProtocolMap(kLibraryName, g_sockets);
    g_novell.filter = manager->GetNovellAddrFilter();
    return 1;
}

// The library handles no event and always returns 0.
int event_call(int /*event*/, const char** /*parentPairs*/) { return 0; }

namespace {

// IPX-RIP has only a dump function, so info_IPX stops after storing it as the transport layer.
constexpr omDecodeProtocolEntry kNovellProtocols[] = {
    {"IPX", info_IPX, dump_IPX},
    {"IPX-RIP", nullptr, dump_IPX_RIP},
};

}  // namespace
}  // namespace DecodeNovell

const omDecodeLibInfo kNovellLibInfo{"#DecodeNovell", "Novell", "2003-08-01"};
// The protocol count comes from the array with std::size, so it follows the table when rows are
// added.
const omDecodeLibFuncs kNovellLibFuncs{
    DecodeNovell::init_lib, DecodeNovell::get_lib_info, DecodeNovell::event_call,
    static_cast<uint32_t>(std::size(DecodeNovell::kNovellProtocols)),
    DecodeNovell::kNovellProtocols};
