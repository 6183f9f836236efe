/*
 * Decodes TFTP datagrams. The info function peeks at the two-byte opcode and files the packet
 * under one of five descriptors, one per opcode, and the dump function prints the opcode and then
 * the fields that opcode carries. init_lib registers the descriptor array and keeps the manager
 * pointer. event_call reuses that pointer on the libraries-ready event to set the array's parent,
 * so it does nothing unless init_lib succeeded first.
 */
#include "decode/libraries/tftp.h"

#include <iterator>

#include "decode/bounded_reader.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodeTFTP {
namespace {

// ---------------------------------------------------------------------------
// Packet layout

// Opcode (2), then by opcode: RRQ and WRQ a file name and a mode, each ended
// by a zero; DATA a block number (2) and the data; ACK a block number; ERROR
// an error code (2) and a message ended by a zero.
constexpr size_t kOpcodeBytes = 2;

// Opcodes run from 1 to 5, so the last value is also the number of kinds and sizes the descriptor
// array.
enum Opcode : uint16_t {
    kReadRequest = 1,
    kWriteRequest = 2,
    kData = 3,
    kAcknowledgment = 4,
    kError = 5,
    kOpcodeCount = kError,
};

// Only 1 to 5 pass; for example 0 and 6 fail. Every PacketOf call is guarded by this check.
bool IsOpcode(uint32_t opcode) { return opcode >= kReadRequest && opcode <= kError; }

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "TFTP";

// By opcode, opcode 1 first.
omDecodeDataElem g_packets[kOpcodeCount] = {
    {"TFTP - RRQ", "TFTP - Read Request"}, {"TFTP - WRQ", "TFTP - Write Request"},
    {"TFTP - Data", "TFTP - Data"},        {"TFTP - ACK", "TFTP - Acknowledgment"},
    {"TFTP - Error", "TFTP - Error"},
};

// Precondition: IsOpcode(opcode). The index is the opcode minus one; for example, opcode 3 gives
// index 2, "TFTP - Data".
omDecodeDataElem& PacketOf(uint32_t opcode) { return g_packets[opcode - kReadRequest]; }

omDecodeDataElemArray PacketArray() {
    return {kLibraryName, kOpcodeCount, sizeof(omDecodeDataElem), g_packets};
}

constexpr ValueNameRow kErrorCodes[] = {
    {0, "Not defined, see error message"},
    {1, "File not found"},
    {2, "Access violation"},
    {3, "Disk full or allocation exceeded"},
    {4, "Illegal TFTP operation"},
    {5, "Unknown transfer ID"},
    {6, "File already exists"},
    {7, "No such user"},
    kDefaultNameFollows,
    {0, "Unknown code"},
    {},
};

constexpr MaskedField kErrorCodeField{
    .width = 2, .format = kDumpLevelMinimum, .label = "Error code", .names = kErrorCodes};

// ---------------------------------------------------------------------------
// Dump helpers

// A label and the zero-terminated text after it on the same line, searched
// for within the datagram. False when the text has no terminator there.
bool PrintLabelledText(CPacket& p, CDumpWriter& w, const char* label) {
    // kDumpNoLineEnd keeps the line open, so the text printed next with kDumpNoIndent follows the
    // label directly.
    w.PrintText(kDumpLevelMinimum | kDumpNoLineEnd, label);
    // The search is limited to the bytes left in the logical packet, so an unterminated string
    // stops at the datagram end.
    return w.PrintZString(&p, p.LogicalBytesLeft(), kDumpLevelMinimum | kDumpNoIndent) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_TFTP(CPacket* packet) {
    uint16_t opcode = 0;
    // Fewer than two bytes or an unknown opcode still returns 1, with no layer stored; only a
    // failed StoreLayer gives 0. For example, bytes 00 03 give opcode 3 and the Data descriptor.
    if (!packet->Reader().PeekU16(0, opcode) || !IsOpcode(opcode)) return 1;
    return StoreLayer(*packet, kLayerHigher, &PacketOf(opcode)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Dump function

int dump_TFTP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    w.PrintTitle("TFTP - Trivial File Transfer Protocol", RtfColorBlack);
    w.RaiseIndent();
    // Stays "no decoder" except for a Data packet whose block number printed, where the rest is
    // user data.
    int result = kDumpResultNoDecoder;
    uint32_t opcode = 0;
    if (p.LogicalBytesLeft() >= kOpcodeBytes &&
        w.PrintField16(&p, "Opcode", kDumpLevelMinimum | kDumpNoLineEnd, &opcode)) {
        w.AppendNoteAt(kDumpLevelMinimum,
                       IsOpcode(opcode) ? PacketOf(opcode).description : "Unknown opcode");
        w.EndLineAt(kDumpLevelMinimum);
        // Each kind's body needs at least two bytes: a 16-bit number, or at least one character
        // and its terminator. With one byte or none left, only the opcode line is shown.
        if (p.LogicalBytesLeft() > 1) {
            switch (opcode) {
                case kReadRequest:
                case kWriteRequest:
                    // The mode is read only after a terminated file name, since it starts right
                    // after that zero.
                    if (PrintLabelledText(p, w, "Filename:  ")) {
                        (void)PrintLabelledText(p, w, "Mode:  ");
                    }
                    break;
                case kData:
                    if (w.PrintField16(&p, "Block number", kDumpLevelCommon)) {
                        result = kDumpResultUserData;
                    }
                    break;
                case kAcknowledgment:
                    (void)w.PrintField16(&p, "Block number", kDumpLevelCommon);
                    break;
                case kError:
                    // The message is printed only if the error code printed, since it starts right
                    // after the code.
                    if (w.PrintMaskedField(&p, kErrorCodeField)) {
                        (void)PrintLabelledText(p, w, "Error message:  ");
                    }
                    break;
                default:
                    break;
            }
        }
    }
    // Reached on every path, so it balances the RaiseIndent above.
    w.LowerIndent();
    return result;
}

// ---------------------------------------------------------------------------
// Library entry points

namespace {

IF_DecodeModuleManager* g_manager = nullptr;

}  // namespace

const omDecodeLibInfo* get_lib_info() { return &kTftpLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    // A null manager leaves g_manager null, so event_call then returns 0.
    if (!manager) return 0;
    g_manager = manager;
    manager->RegisterProtocolArray(PacketArray());
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    // Any other event, or a call before a successful init_lib, returns 0 without effect.
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray(PacketArray());
    return 1;
}

namespace {

// One entry covers all five packets; its count becomes the protocol count in kTftpLibFuncs.
constexpr omDecodeProtocolEntry kTftpProtocols[] = {
    {"TFTP", info_TFTP, dump_TFTP},
};

}  // namespace
}  // namespace DecodeTFTP

const omDecodeLibInfo kTftpLibInfo{"#DecodeTFTP", "TFTP", "2003-08-01"};
const omDecodeLibFuncs kTftpLibFuncs{
    DecodeTFTP::init_lib, DecodeTFTP::get_lib_info, DecodeTFTP::event_call,
    static_cast<uint32_t>(std::size(DecodeTFTP::kTftpProtocols)), DecodeTFTP::kTftpProtocols};
