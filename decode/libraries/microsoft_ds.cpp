#include "decode/libraries/microsoft_ds.h"

#include <iterator>

#include "decode/bounded_reader.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodeMicrosoftDS {
namespace {

// ---------------------------------------------------------------------------
// Message layout

// Zero (1), length of the SMB message (3), then the message, which starts
// with the signature 0xFF "SMB".
constexpr size_t kLengthHeaderBytes = 4;
constexpr size_t kSignatureBytes = 4;
constexpr uint32_t kSmbSignature = 0xFF534D42;

// True when a length header and the SMB signature stand at the cursor.
bool SignatureFollows(const CPacket& p) {
    uint32_t signature = 0;
    return p.LogicalReader().PeekU32(kLengthHeaderBytes, signature) && signature == kSmbSignature;
}

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "Microsoft-DS";

enum SegmentKind { kData, kEmpty, kSegmentKindCount };

omDecodeDataElem g_segments[kSegmentKindCount] = {
    {"Microsoft-DS - Data", "Microsoft-DS - Data"},
    {"Microsoft-DS - Empty", "Microsoft-DS - Empty"},
};
// Bound by name to the SMB library.
omDecodeDataElem g_smb{"SMB", "SMB"};

omDecodeDataElemArray SegmentArray() {
    return {kLibraryName, kSegmentKindCount, sizeof(omDecodeDataElem), g_segments};
}

// A descriptor that lost its name (never one of ours) is not stored.
int StoreHigher(CPacket& p, const omDecodeDataElem& elem) {
    if (!elem.name) return 1;
    return StoreLayer(p, kLayerHigher, &elem) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_Microsoft_DS(CPacket* packet) {
    CPacket& p = *packet;
    if (SignatureFollows(p)) {
        if (!g_smb.name) return 1;
        // The SMB library expects the cursor behind the signature.
        if (!p.Advance(kLengthHeaderBytes + kSignatureBytes)) return 1;
        return HandOverInfo(p, kLayerHigher, &g_smb);
    }
    return StoreHigher(p, g_segments[p.LogicalBytesLeft() > 0 ? kData : kEmpty]);
}

// ---------------------------------------------------------------------------
// Dump function

int dump_Microsoft_DS(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    w.PrintTitle("Microsoft-DS", RtfColorBlack);
    if (!SignatureFollows(p)) return kDumpResultUserData;
    w.RaiseIndent();
    if (!w.PrintField8(&p, "Zero", kDumpLevelAll) || !w.PrintField24(&p, "Length", kDumpLevelAll)) {
        return w.PrintBlockError(kErrUnexpectedEnd);
    }
    w.LowerIndent();
    if (!g_smb.dump) return kDumpResultUserData;
    w.EndLine();
    // The SMB dump starts on the signature.
    return w.HandOver(&p, &g_smb);
}

// ---------------------------------------------------------------------------
// Library entry points

namespace {

IF_DecodeModuleManager* g_manager = nullptr;

}  // namespace

const omDecodeLibInfo* get_lib_info() { return &kMicrosoftDsLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray(SegmentArray());
    manager->RegisterProtocolArray({kLibraryName, 1, sizeof(omDecodeDataElem), &g_smb});
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray(SegmentArray());
    return 1;
}

namespace {

constexpr omDecodeProtocolEntry kMicrosoftDsProtocols[] = {
    {"Microsoft-DS", info_Microsoft_DS, dump_Microsoft_DS},
};

}  // namespace
}  // namespace DecodeMicrosoftDS

const omDecodeLibInfo kMicrosoftDsLibInfo{"#DecodeMicrosoftDS", "Microsoft-DS", "2003-08-01"};
const omDecodeLibFuncs kMicrosoftDsLibFuncs{
    DecodeMicrosoftDS::init_lib, DecodeMicrosoftDS::get_lib_info, DecodeMicrosoftDS::event_call,
    static_cast<uint32_t>(std::size(DecodeMicrosoftDS::kMicrosoftDsProtocols)),
    DecodeMicrosoftDS::kMicrosoftDsProtocols};
