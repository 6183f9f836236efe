/*
 * Decodes and dumps PPPoE frames in two stages. The discovery dump prints the six-byte header and
 * then walks the tag list. The session info and dump functions read the same header and pass the
 * rest of the frame to the single PPP descriptor in g_ppp. init_lib stores the manager and
 * registers that descriptor; event_call needs the stored manager and later places the descriptor
 * under the session protocol, so session payloads continue into PPP.
 */
#include "decode/libraries/pppoe.h"

#include <iterator>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodePPPoE {
namespace {

// ---------------------------------------------------------------------------
// Header layout

// Version and type (4 bits each), code, session id, payload length; the
// discovery stage's payload is a list of tags: type (2), length (2), value.
constexpr size_t kPppoeHeader = 6;
// A tag takes these four bytes plus its value length from the payload: a tag of length 6 uses 10
// bytes.
constexpr size_t kTagHeader = 4;

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "PPPoE";
// The same constant names the session entry in kPppoeProtocols and the parent given to g_ppp in
// event_call.
constexpr const char kSessionName[] = "PPPoE Session";

// The payload of a session packet, bound by name to the PPP library.
omDecodeDataElem g_ppp[1] = {{"PPP", "PPP"}};

// ---------------------------------------------------------------------------
// Dump tables

constexpr BitGroup kVersionTypeGroups[] = {
    {.label = "Version", .bitWidth = 4, .level = 10, .flags = kGroupDecimal},
    {.label = "Type", .bitWidth = 4, .level = 10, .flags = kGroupDecimal},
};

// Looked up with the header's code byte in PrintHeader and printed in hex at the level the caller
// chooses.
constexpr ValueNameRow kCodes[] = {
    {0x00, "Session"},
    {0x07, "PAD Offer"},
    {0x09, "PAD Initiation"},
    {0x19, "PAD Request"},
    {0x65, "PAD Session-Confirmation"},
    {0xA7, "PAD Terminate"},
    kDefaultNameFollows,
    {0, "Unknown Code"},
    {},
};

// Looked up with each tag's two-byte type in PrintTag.
constexpr ValueNameRow kTagTypes[] = {
    {0x0000, "End-Of-List"},
    {0x0101, "Service-Name"},
    {0x0102, "AC-Name"},
    {0x0103, "Host-Uniq"},
    {0x0104, "AC-Cookie"},
    {0x0105, "Vendor-Specific"},
    {0x0110, "Relay-Session-Id"},
    {0x0201, "Service-Name-Error"},
    {0x0202, "AC-System-Error"},
    {0x0203, "Generic-Error"},
    kDefaultNameFollows,
    {0, "Unknown Tag Type"},
    {},
};

// Tags whose value is text.
bool IsTextTag(uint32_t type) {
    // Service-Name, AC-Name and the three error tags 0x0201 to 0x0203 print as strings; every
    // other type, Host-Uniq and AC-Cookie included, prints as bytes.
    return type == 0x0101 || type == 0x0102 || (type >= 0x0201 && type <= 0x0203);
}

// Used for errors raised after the title and indent are printed; errors before that call
// PrintError with the code alone.
int PrintBlockError(CDumpWriter& w, int code) { return w.PrintError(code, {}, true); }

// The PPPoE header at the cursor, with the code at `codeLevel`; the logical
// end becomes the end of the payload when the length lies within the frame.
// False when the header is not captured.
bool PrintHeader(CPacket& packet, CDumpWriter& w, uint32_t codeLevel, uint32_t& length) {
    // The first byte splits into two 4-bit groups. Each print consumes its bytes, so the fields
    // are read in wire order and the payload length is the last value taken.
    if (!w.PrintBitFields(&packet, 1, "Ver/Type", kDumpLevelAll, kVersionTypeGroups) ||
        !w.PrintMaskedField(
            &packet,
            {.width = 1, .format = kDumpHex | codeLevel, .label = "Code", .names = kCodes}) ||
        !w.PrintField16(&packet, "Session ID", kDumpLevelAll) ||
        !w.PrintField16(&packet, "Length", kDumpLevelAll, &length)) {
        return false;
    }
    // Reached only when all four fields printed, so a truncated header leaves the logical length
    // unchanged.
    packet.SetLogicalLength(length);
    return true;
}

// One tag at the cursor, `left` payload bytes remaining; false when it does
// not fit, which ends the walk.
bool PrintTag(CPacket& packet, CDumpWriter& w, size_t& left) {
    uint16_t type = 0;
    uint16_t length = 0;
    // Only peeks here, so the cursor stays on the tag and the prints below read the same type and
    // length again.
    const BoundedReader at = packet.Reader();
    // left is tested before left - kTagHeader is taken, so the unsigned subtraction cannot wrap.
    // Example: left 10 and length 6 passes and leaves 0; length 7 exceeds 6 and stops the walk
    // with 10 left.
    if (left < kTagHeader || !at.PeekU16(0, type) || !at.PeekU16(2, length) ||
        length > left - kTagHeader || !at.Has(kTagHeader + length)) {
        return false;
    }
    if (!w.PrintMaskedField(&packet, {.width = 2,
                                      .format = kDumpHex | kDumpLevelMinimum,
                                      .label = "TAG Type",
                                      .names = kTagTypes})) {
        return false;
    }
    w.RaiseIndent();
    // A zero-length tag prints only its type and length.
    bool printed = w.PrintField16(&packet, "Length", kDumpLevelAll) != 0;
    if (printed && length > 0) {
        printed = IsTextTag(type) ? w.PrintString(&packet, length, kDumpLevelCommon) != 0
                                  : w.DumpBytes(kDumpLevelCommon, &packet, length, 16, 2) != 0;
    }
    w.LowerIndent();
    // left drops by the whole tag size even when the value failed to print; the return value alone
    // tells the caller to stop.
    left -= kTagHeader + length;
    return printed;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_PPPoE_Session(CPacket* packet) {
    CPacket& p = *packet;
    // Without decodeInfo there is nowhere to record layers, so nothing is decoded.
    if (!p.decodeInfo) return 0;
    if (!p.Reader().Has(kPppoeHeader)) {
        // A frame shorter than the six-byte header marks the link layer and every layer after it
        // unknown.
        p.decodeInfo->MarkLayersUnknownFrom(kLayerLink);
        return 0;
    }
    // The PPP descriptor is stored as the link layer before the cursor moves past the header.
    if (!StoreLayer(p, kLayerLink, &g_ppp[0])) return 0;
    p.Advance(kPppoeHeader);
    // PPP's info function then reads from the first payload byte; with no info function set, the
    // frame still counts as decoded.
    return g_ppp[0].info ? g_ppp[0].info(&p) : 1;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_PPPoE_Discovery(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Tested before the title, so a frame shorter than the header prints only an error.
    if (!p.Reader().Has(kPppoeHeader)) return w.PrintError(kErrUnexpectedEnd);

    w.PrintTitle("PPPoE - Discovery Stage", RtfColorBlack);
    w.RaiseIndent();
    uint32_t length = 0;
    // The code byte shows even at the minimum level here, unlike in the session dump.
    if (!PrintHeader(p, w, kDumpLevelMinimum, length)) return PrintBlockError(w, kErrUnexpectedEnd);
    // The whole payload must be captured before any tag is printed.
    if (!p.Reader().Has(length)) return PrintBlockError(w, kErrUnexpectedEnd);
    size_t left = length;
    while (left > 0) {
        if (!PrintTag(p, w, left)) break;
    }
    w.LowerIndent();
    // Complete only when the tags used up exactly the payload length; a tag that does not fit
    // leaves bytes over and gives an error result.
    return left == 0 ? kDumpResultComplete : kDumpResultError;
}

int dump_PPPoE_Session(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    if (!p.Reader().Has(kPppoeHeader)) return w.PrintError(kErrUnexpectedEnd);

    w.PrintTitle("PPPoE - Session Stage", RtfColorBlack);
    w.RaiseIndent();
    uint32_t length = 0;
    if (!PrintHeader(p, w, kDumpLevelAll, length)) return PrintBlockError(w, kErrUnexpectedEnd);
    w.LowerIndent();
    w.EndLine();
    // The cursor now stands after the six-byte header, and the PPP library dumps the rest.
    return w.HandOver(&p, &g_ppp[0]);
}

// ---------------------------------------------------------------------------
// Library entry points

namespace {

IF_DecodeModuleManager* g_manager = nullptr;

}  // namespace

const omDecodeLibInfo* get_lib_info() { return &kPppoeLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    // A null manager fails and leaves g_manager null, so event_call later does nothing.
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), g_ppp});
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    // Only the libraries-ready event is handled, and only once init_lib has stored a manager; any
    // other event returns 0.
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray({kSessionName, 1, sizeof(omDecodeDataElem), g_ppp});
    return 1;
}

namespace {

// Discovery frames are only dumped, while session frames also have an info function. The entry
// count in kPppoeLibFuncs comes from this array's size.
constexpr omDecodeProtocolEntry kPppoeProtocols[] = {
    {"PPPoE Discovery", nullptr, dump_PPPoE_Discovery},
    {kSessionName, info_PPPoE_Session, dump_PPPoE_Session},
};

}  // namespace
}  // namespace DecodePPPoE

const omDecodeLibInfo kPppoeLibInfo{"#DecodePPPoE", "PPPoE", "2003-08-01"};
const omDecodeLibFuncs kPppoeLibFuncs{
    DecodePPPoE::init_lib, DecodePPPoE::get_lib_info, DecodePPPoE::event_call,
    static_cast<uint32_t>(std::size(DecodePPPoE::kPppoeProtocols)), DecodePPPoE::kPppoeProtocols};
