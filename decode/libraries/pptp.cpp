/*
 * Decodes and dumps the PPTP control connection. info_PPTP and dump_PPTP read the common header:
 * length, message type, magic cookie and, for control messages, the control message type, which
 * selects one of the fifteen descriptors in g_messages. That descriptor's dump runs through
 * DumpMessage, which picks a MessageLayout by type and prints its FieldRow runs one row at a time
 * through PrintFieldRow, so each message's fields are described by tables. init_lib registers the
 * descriptors, and event_call, which depends on the manager init_lib stored, then puts them under
 * the PPTP protocol.
 */
#include "decode/libraries/pptp.h"

#include <iterator>
#include <span>
#include <string_view>

#include "decode/bit_group.h"
#include "decode/bounded_reader.h"
#include "decode/decode_data_elem.h"
#include "decode/dump_writer.h"
#include "decode/info_step.h"
#include "decode/packet.h"

namespace DecodePPTP {
namespace {

// ---------------------------------------------------------------------------
// Header layout

// Length (2), message type (2: 1 control, 2 management), magic cookie (4),
// control message type (2), reserved (2), then the message's fields.
constexpr size_t kMessageTypeLowByte = 3;
// The control message type follows length (2), message type (2) and cookie (4), at offset 8.
constexpr size_t kControlTypeOffset = 8;
// info needs the header up to and including the control message type: 8 + 2 = 10 bytes.
constexpr size_t kInfoMinimum = 10;
// dump needs only length and message type, 4 bytes, before it prints anything.
constexpr size_t kDumpMinimum = 4;
// Cookie (4), control message type (2) and reserved (2) must all be captured after the message
// type before a control message is dumped.
constexpr size_t kCookieAndControlHeader = 8;
// info_PPTP compares this with the single byte at offset 3, while dump_PPTP compares it with the
// whole 16-bit field.
constexpr uint8_t kControlMessage = 1;
constexpr uint32_t kManagementMessage = 2;

// Numbering starts at 1, which is why every index into the tables subtracts kStartCCRQ.
enum ControlType : uint16_t {
    kStartCCRQ = 1,
    kStartCCRP,
    kStopCCRQ,
    kStopCCRP,
    kEchoRQ,
    kEchoRP,
    kOCallRQ,
    kOCallRP,
    kICallRQ,
    kICallRP,
    kICallCN,
    kCallClRQ,
    kCallDisNf,
    kWANErrNf,
    kSetLnkInf,
    // Equals 15 because the values run from 1 to 15; it sizes g_messages and the layout table.
    kControlTypeCount = kSetLnkInf,
};

// Guards the uses of MessageOf outside DumpMessage; MessageOf and LayoutOf index by type - 1
// without checking.
bool IsControlType(uint32_t type) { return type >= kStartCCRQ && type <= kSetLnkInf; }

// ---------------------------------------------------------------------------
// Descriptors

constexpr const char kLibraryName[] = "PPTP";

// The control messages in type order (type 1 first).
omDecodeDataElem g_messages[kControlTypeCount] = {
    {"PPTP - StartCCRQ", "PPTP - Start-Control-Connection-Request"},
    {"PPTP - StartCCRP", "PPTP - Start-Control-Connection-Reply"},
    {"PPTP - StopCCRQ", "PPTP - Stop-Control-Connection-Request"},
    {"PPTP - StopCCRP", "PPTP - Stop-Control-Connection-Reply"},
    {"PPTP - EchoRQ", "PPTP - Echo-Request"},
    {"PPTP - EchoRP", "PPTP - Echo-Reply"},
    {"PPTP - OCallRQ", "PPTP - Outgoing-Call-Request"},
    {"PPTP - OCallRP", "PPTP - Outgoing-Call-Reply"},
    {"PPTP - ICallRQ", "PPTP - Incoming-Call-Request"},
    {"PPTP - ICallRP", "PPTP - Incoming-Call-Reply"},
    {"PPTP - ICallCN", "PPTP - Incoming-Call-Connected"},
    {"PPTP - CallClRQ", "PPTP - Call-Clear-Request"},
    {"PPTP - CallDisNf", "PPTP - Call-Disconnect-Notify"},
    {"PPTP - WANErrNf", "PPTP - WAN-Error-Notify"},
    {"PPTP - SetLnkInf", "PPTP - Set-Link-Info"},
};

// Type 5 gives index 4, the Echo-Request descriptor; the type must be one that IsControlType
// accepts.
omDecodeDataElem& MessageOf(uint32_t type) { return g_messages[type - kStartCCRQ]; }

// ---------------------------------------------------------------------------
// Message layouts

constexpr ValueNameRow kErrorCodes[] = {
    {0, "No Error"},     {2, "Not Connected"}, {3, "Bad Format"},
    {4, "No Resource"},  {5, "Bad Call ID"},   {6, "PAC Error"},
    kDefaultNameFollows, {0, "Unknown error"}, {},
};
constexpr ValueNameRow kStartResults[] = {
    {1, "Successful channel establishment"},
    {2, "General error"},
    {3, "Command channel already exists"},
    {4, "Requester is not authorized to establish a command channel"},
    {5, "The protocol version of the requester is not supported"},
    kDefaultNameFollows,
    {0, "Unknown code"},
    {},
};
constexpr ValueNameRow kStopReasons[] = {
    {1, "None"},           {2, "Protocol version not supported"},
    {3, "Local Shutdown"}, kDefaultNameFollows,
    {0, "Unknown Reason"}, {},
};
// Shared by Stop-Control-Connection-Reply and the Echo-Reply tail.
constexpr ValueNameRow kGeneralResults[] = {
    {1, "OK"}, {2, "General error"}, kDefaultNameFollows, {0, "Unknown code"}, {},
};
constexpr ValueNameRow kOutgoingCallResults[] = {
    {1, "Connected"},     {2, "General error"},
    {3, "No Carrier"},    {4, "Busy"},
    {5, "No Dial Tone"},  {6, "Time-out"},
    {7, "Do Not Accept"}, kDefaultNameFollows,
    {0, "Unknown code"},  {},
};
constexpr ValueNameRow kIncomingCallResults[] = {
    {1, "Connected"},    {2, "General error"}, {3, "Do Not Accept"},
    kDefaultNameFollows, {0, "Unknown code"},  {},
};
// Result codes of Call-Disconnect-Notify.
constexpr ValueNameRow kDisconnectResults[] = {
    {1, "Lost Carrier"},
    {2, "General error"},
    {3, "Admin Shutdown"},
    {4, "Request"},
    kDefaultNameFollows,
    {0, "Unknown code"},
    {},
};
constexpr ValueNameRow kBearerTypes[] = {
    {1, "Analog Channel"}, {2, "Digital Channel"}, {3, "Any Type of Channel"},
    kDefaultNameFollows,   {0, "Unknown type"},    {},
};
// Incoming-Call-Request uses this list, which lacks the value 3 for either channel that
// kBearerTypes gives Outgoing-Call-Request.
constexpr ValueNameRow kCallBearerTypes[] = {
    {1, "Analog Channel"}, {2, "Digital Channel"}, kDefaultNameFollows, {0, "Unknown type"}, {},
};
constexpr ValueNameRow kFramingTypes[] = {
    {1, "Asynchronous Framing"},
    {2, "Synchronous Framing"},
    {3, "Asynchronous or Synchronous Framing"},
    kDefaultNameFollows,
    {0, "Unknown type"},
    {},
};
// Incoming-Call-Connected uses this list, which lacks the value 3 for either framing that
// kFramingTypes gives Outgoing-Call-Request.
constexpr ValueNameRow kConnectedFramingTypes[] = {
    {1, "Asynchronous Framing"},
    {2, "Synchronous Framing"},
    kDefaultNameFollows,
    {0, "Unknown type"},
    {},
};

constexpr NameList kSupportedNames = PackedNames("not\0 ");

// A one-bit group printed between the capability's name and "supported", with its names taken from
// kSupportedNames.
constexpr BitGroup SupportedGroup(const char* what) {
    return {.bitWidth = 1,
            .level = 10,
            .prefix = what,
            .names = kSupportedNames,
            .suffix = "supported"};
}

// 30 unnamed bits plus two one-bit flags make 32 bits, the four bytes Bits gives each capability
// row.
constexpr BitGroup kFramingCapability[] = {
    {.bitWidth = 30, .level = 10},
    SupportedGroup("Synchronous Framing"),
    SupportedGroup("Asynchronous Framing "),
};
constexpr BitGroup kBearerCapability[] = {
    {.bitWidth = 30, .level = 10},
    SupportedGroup("Digital access"),
    SupportedGroup("Analog access"),
};

// Selects the writer call in PrintFieldRow.
enum class FieldKind { Number, Named, Bits, Text };

// One field of a message: label, width in bytes, level; a named field's
// names, a bit field's groups; a text field stands as a line of its own
// with the text one level deeper.
struct FieldRow {
    // Printed as the field's name, and for a Text row as the line of its own that precedes the
    // string.
    const char* label;
    // Bytes the field takes; for a Text row, the fixed size of the string area.
    unsigned width;
    // Dump level; a Named row passes it as the whole format of PrintMaskedField.
    uint32_t level;
    FieldKind kind = FieldKind::Number;
    // Used only by Named rows; the other kinds leave it empty.
    std::span<const ValueNameRow> names = {};
    // Used only by Bits rows.
    std::span<const BitGroup> groups = {};
};

// Sets kind Named and fills names by position, leaving groups empty.
constexpr FieldRow Named(const char* label, unsigned width, uint32_t level,
                         std::span<const ValueNameRow> names) {
    return {label, width, level, FieldKind::Named, names};
}
// Text rows always print at the common level.
constexpr FieldRow Text(const char* label, unsigned width) {
    return {label, width, kDumpLevelCommon, FieldKind::Text};
}
// Bit rows are always four bytes at the all level, matching the 32-bit group tables.
constexpr FieldRow Bits(const char* label, std::span<const BitGroup> groups) {
    return {label, 4, kDumpLevelAll, FieldKind::Bits, {}, groups};
}

// Shared rows, reused across layouts so each message lists only its own order of fields.
constexpr FieldRow kErrorCode = Named("Error Code", 1, kDumpLevelMinimum, kErrorCodes);
constexpr FieldRow kReserved16 = {"Reserved", 2, kDumpLevelAll};
constexpr FieldRow kCallId = {"Call ID", 2, kDumpLevelMinimum};
constexpr FieldRow kPeerCallId = {"Peer's Call ID", 2, kDumpLevelMinimum};
constexpr FieldRow kWindowSize = {"Packet Recv. Window Size", 2, kDumpLevelCommon};
constexpr FieldRow kProcessingDelay = {"Packet Processing Delay [1/10 sec]", 2, kDumpLevelCommon};
constexpr FieldRow kConnectSpeed = {"Connect Speed [bps]", 4, kDumpLevelMinimum};
constexpr FieldRow kPhysicalChannel = {"Physical Channel ID", 4, kDumpLevelCommon};
constexpr FieldRow kCallSerial = {"Call Serial No", 2, kDumpLevelCommon};

// Both Start messages share these version bytes and the closing kStartEnd run; only the two middle
// bytes differ, reserved in the request and result plus error code in the reply.
constexpr FieldRow kStartVersion[] = {
    {"Protocol Version", 1, kDumpLevelAll},
    {"Protocol Revision", 1, kDumpLevelAll},
};
constexpr FieldRow kStartRequestMiddle[] = {kReserved16};
constexpr FieldRow kStartReplyMiddle[] = {Named("Result Code", 1, kDumpLevelMinimum, kStartResults),
                                          kErrorCode};
constexpr FieldRow kStartEnd[] = {
    Bits("Framing Capability", kFramingCapability),
    Bits("Bearer Capability", kBearerCapability),
    {"Maximum Channels", 2, kDumpLevelCommon},
    {"Firmware Revision", 2, kDumpLevelAll},
    Text("Host Name", 64),
    Text("Vendor Name", 64),
};
// Reason (1), reserved (1) and reserved (2) make four bytes after the control header, giving the
// minimum of 8.
constexpr FieldRow kStopRequest[] = {
    Named("Reason", 1, kDumpLevelMinimum, kStopReasons),
    {"Reserved", 1, kDumpLevelAll},
    kReserved16,
};
constexpr FieldRow kStopReply[] = {Named("Result Code", 1, kDumpLevelMinimum, kGeneralResults),
                                   kErrorCode, kReserved16};
// Both Echo messages start with this row; the reply's extra bytes come from kEchoReplyTail,
// printed separately in DumpMessage.
constexpr FieldRow kEcho[] = {{"Identifier", 4, kDumpLevelMinimum}};
// Result code (1), error code (1) and reserved (2): the four bytes counted by kEchoReplyTailBytes.
constexpr FieldRow kEchoReplyTail[] = {Named("Result Code", 1, kDumpLevelMinimum, kGeneralResults),
                                       kErrorCode, kReserved16};
// The widths add up to 156, and with the four-byte control header that gives the layout minimum of
// 160.
constexpr FieldRow kOutgoingCallRequest[] = {
    kCallId,
    kCallSerial,
    {"Minimum BPS", 4, kDumpLevelCommon},
    {"Maximum BPS", 4, kDumpLevelCommon},
    Named("Bearer Type", 4, kDumpLevelMinimum, kBearerTypes),
    Named("Framing Type", 4, kDumpLevelMinimum, kFramingTypes),
    kWindowSize,
    kProcessingDelay,
    {"Phone Number Length", 2, kDumpLevelAll},
    kReserved16,
    Text("Phone Number", 64),
    Text("Subaddress", 64),
};
constexpr FieldRow kOutgoingCallReply[] = {
    kCallId,
    kPeerCallId,
    Named("Result Code", 1, kDumpLevelMinimum, kOutgoingCallResults),
    kErrorCode,
    {"Cause Code", 2, kDumpLevelCommon},
    kConnectSpeed,
    kWindowSize,
    kProcessingDelay,
    kPhysicalChannel,
};
// 2+2+4+4+2+2 fixed bytes and three 64-byte texts make 208, plus 4 for the control header gives
// 212.
constexpr FieldRow kIncomingCallRequest[] = {
    kCallId,
    kCallSerial,
    Named("Call Bearer Type", 4, kDumpLevelMinimum, kCallBearerTypes),
    kPhysicalChannel,
    {"Dialed Number Length", 2, kDumpLevelAll},
    {"Dialing Number Length", 2, kDumpLevelAll},
    Text("Dialed Number", 64),
    Text("Dialing Number", 64),
    Text("Subaddress", 64),
};
constexpr FieldRow kIncomingCallReply[] = {
    kCallId,     kPeerCallId, Named("Result Code", 1, kDumpLevelMinimum, kIncomingCallResults),
    kErrorCode,  kWindowSize, kProcessingDelay,
    kReserved16,
};
constexpr FieldRow kIncomingCallConnected[] = {
    kPeerCallId,      kReserved16,
    kConnectSpeed,    kWindowSize,
    kProcessingDelay, Named("Framing Type", 4, kDumpLevelMinimum, kConnectedFramingTypes),
};
constexpr FieldRow kCallClearRequest[] = {kCallId, kReserved16};
// Ends with a 128-byte text, so the minimum is 4 + 2+1+1+2+2 + 128 = 140.
constexpr FieldRow kCallDisconnectNotify[] = {
    kCallId,     Named("Result Code", 1, kDumpLevelMinimum, kDisconnectResults),
    kErrorCode,  {"Cause Code", 2, kDumpLevelCommon},
    kReserved16, Text("Call Statistics", 128),
};
// Six four-byte counters after four bytes of call id and reserved: 4 + 4 + 24 = 32 with the
// control header.
constexpr FieldRow kWanErrorNotify[] = {
    kPeerCallId,
    kReserved16,
    {"CRC Errors", 4, kDumpLevelMinimum},
    {"Framing Errors", 4, kDumpLevelMinimum},
    {"Hardware Overruns", 4, kDumpLevelMinimum},
    {"Buffer Overruns", 4, kDumpLevelMinimum},
    {"Time-out Errors", 4, kDumpLevelMinimum},
    {"Alignment Errors", 4, kDumpLevelMinimum},
};
constexpr FieldRow kSetLinkInfo[] = {
    kPeerCallId,
    kReserved16,
    {"Send ACCM", 4, kDumpLevelMinimum},
    {"Receive ACCM", 4, kDumpLevelMinimum},
};

// A message's layout: the bytes it needs from the control message type on,
// then its field rows in up to three runs.
struct MessageLayout {
    // Counts the control message type and reserved field too, since the cursor stands on the
    // control message type when DumpMessage tests it. Start-Control-Connection-Request: 4 + 1+1 +
    // 2 + 4+4+2+2 + 64+64 = 148.
    size_t minimum;
    // Unused runs stay empty and print nothing; only the Start messages fill all three.
    std::span<const FieldRow> runs[3] = {};
};

// Control header (4) plus the four-byte identifier.
constexpr size_t kEchoMinimum = 8;
constexpr size_t kEchoReplyTailBytes = 4;

const MessageLayout& LayoutOf(uint32_t type) {
    // Indexed by type - 1 in the same order as ControlType and g_messages; each minimum equals 4
    // plus the widths of its rows.
    static const MessageLayout kLayouts[kControlTypeCount] = {
        {148, {kStartVersion, kStartRequestMiddle, kStartEnd}},
        {148, {kStartVersion, kStartReplyMiddle, kStartEnd}},
        {8, {kStopRequest}},
        {8, {kStopReply}},
        {kEchoMinimum, {kEcho}},
        {kEchoMinimum, {kEcho}},
        {160, {kOutgoingCallRequest}},
        {24, {kOutgoingCallReply}},
        {212, {kIncomingCallRequest}},
        {16, {kIncomingCallReply}},
        {20, {kIncomingCallConnected}},
        {8, {kCallClearRequest}},
        {140, {kCallDisconnectNotify}},
        {32, {kWanErrorNotify}},
        {16, {kSetLinkInfo}},
    };
    // DumpMessage passes only ownType or pairedType here, both values of ControlType.
    return kLayouts[type - kStartCCRQ];
}

// ---------------------------------------------------------------------------
// Dump helpers

int PrintBlockError(CDumpWriter& w, int code) { return w.PrintError(code, {}, true); }

// Rows are read in wire order with no offsets, so each printed row must move the cursor by its
// width for the next row to line up.
bool PrintFieldRow(CPacket& packet, CDumpWriter& w, const FieldRow& row) {
    switch (row.kind) {
        case FieldKind::Number:
            return w.PrintField(&packet, row.width, row.label, row.level) != 0;
        case FieldKind::Named:
            return w.PrintMaskedField(&packet, {.width = row.width,
                                                .format = row.level,
                                                .label = row.label,
                                                .names = row.names}) != 0;
        case FieldKind::Bits:
            return w.PrintBitFields(&packet, row.width, row.label, row.level, row.groups) != 0;
        case FieldKind::Text: {
            // The whole fixed-size text must be captured before its label prints, so a cut-off
            // string leaves no label without a value.
            if (!packet.Reader().Has(row.width)) return false;
            w.PrintText(row.level, row.label);
            w.RaiseIndent();
            const bool printed = w.PrintString(&packet, row.width, row.level) != 0;
            w.LowerIndent();
            return printed;
        }
    }
    // Reached only for a kind outside the enum.
    return false;
}

// Stops at the first row that fails, leaving the rest unprinted.
bool PrintFieldRows(CPacket& packet, CDumpWriter& w, std::span<const FieldRow> rows) {
    for (const FieldRow& row : rows) {
        if (!PrintFieldRow(packet, w, row)) return false;
    }
    return true;
}

// "Control Msg Type" with its long description, and "Reserved".
bool PrintControlHeader(CPacket& packet, CDumpWriter& w) {
    uint32_t type = 0;
    // Printed without a line end so the description lands on the same line.
    if (!w.PrintField16(&packet, "Control Msg Type", kDumpLevelMinimum | kDumpNoLineEnd, &type)) {
        return false;
    }
    // Unknown types get a note instead, and MessageOf is called only for known ones.
    w.AppendNoteAt(kDumpLevelMinimum,
                   IsControlType(type) ? MessageOf(type).description : "Unknown Type");
    w.EndLineAt(kDumpLevelMinimum);
    return w.PrintField16(&packet, "Reserved", kDumpLevelAll) != 0;
}

// A message whose dump serves `ownType` and, where they share it, the reply
// `pairedType`; the type at the cursor chooses between them.
int DumpMessage(CPacket& packet, CDumpWriter& w, uint16_t ownType, uint16_t pairedType) {
    // Peeks rather than reads, because PrintControlHeader prints the same two bytes next.
    uint16_t type = 0;
    if (!packet.Reader().PeekU16(0, type)) return w.PrintError(kErrUnexpectedEnd);
    // Any type other than the paired reply falls back to ownType. With ownType 5 and pairedType 6,
    // type 6 uses the Echo-Reply layout and tail, while 5 or an unexpected value uses
    // Echo-Request. Where both are equal, ownType is always used.
    if (type != pairedType) type = ownType;
    const MessageLayout& layout = LayoutOf(type);
    // Tested before anything is printed, so a short message yields a plain error and no partial
    // fields.
    if (!packet.Reader().Has(layout.minimum)) return w.PrintError(kErrUnexpectedEnd);

    w.RaiseIndent();
    if (!PrintControlHeader(packet, w)) return PrintBlockError(w, kErrUnexpectedEnd);
    // Empty runs iterate zero times.
    for (const std::span<const FieldRow> run : layout.runs) {
        if (!PrintFieldRows(packet, w, run)) return PrintBlockError(w, kErrUnexpectedEnd);
    }
    // Echo-Reply is Echo-Request plus four bytes that the minimum of 8 does not cover, so they are
    // tested here.
    if (type == kEchoRP) {
        if (!packet.Reader().Has(kEchoReplyTailBytes) ||
            !PrintFieldRows(packet, w, kEchoReplyTail)) {
            return PrintBlockError(w, kErrUnexpectedEnd);
        }
    }
    w.LowerIndent();
    return kDumpResultError;
}

}  // namespace

// ---------------------------------------------------------------------------
// Info function

int info_PPTP(CPacket* packet) {
    CPacket& p = *packet;
    // info only peeks, so the cursor does not move.
    const BoundedReader in = p.Reader();
    uint8_t messageType = 0;
    uint16_t controlType = 0;
    // Non-control messages, short packets and unknown control types return 1 with no higher layer
    // stored; 0 comes only from a failed StoreLayer.
    if (!in.Has(kInfoMinimum) || !in.PeekU8(kMessageTypeLowByte, messageType) ||
        messageType != kControlMessage || !in.PeekU16(kControlTypeOffset, controlType) ||
        !IsControlType(controlType)) {
        return 1;
    }
    // Type 5, for example, stores the Echo-Request descriptor as the higher layer.
    return StoreLayer(p, kLayerHigher, &MessageOf(controlType)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Dump functions

int dump_PPTP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    // Short data returns an error result before the title is printed.
    if (p.LogicalBytesLeft() < kDumpMinimum) return kDumpResultError;

    w.PrintTitle("PPTP - Point to Point Tunneling Protocol", RtfColorBlack);
    w.RaiseIndent();
    uint32_t messageType = 0;
    // Length is only printed; Message Type is also captured to choose the note and the next step.
    if (!w.PrintField16(&p, "Length", kDumpLevelAll) ||
        !w.PrintField16(&p, "Message Type", kDumpLevelCommon | kDumpNoLineEnd, &messageType)) {
        return PrintBlockError(w, kErrUnexpectedEnd);
    }
    w.AppendNoteAt(kDumpLevelCommon, messageType == kControlMessage      ? "Control Message"
                                     : messageType == kManagementMessage ? "Management Message"
                                                                         : "Unknown Message Type");
    w.EndLineAt(kDumpLevelCommon);
    const omDecodeDataElem* next = nullptr;
    // Only control messages go further; management and unknown types end after the message type.
    if (messageType == kControlMessage) {
        uint16_t controlType = 0;
        // All eight bytes are tested first, so the cookie is not printed when the header after it
        // is cut off. The control type is then peeked, not read, so the message dump handed over
        // to prints it through PrintControlHeader.
        if (!p.Reader().Has(kCookieAndControlHeader) ||
            !w.PrintField32(&p, "Magic Cookie", kDumpHex | kDumpLevelAll) ||
            !p.Reader().PeekU16(0, controlType)) {
            return PrintBlockError(w, kErrUnexpectedEnd);
        }
        // Known types hand over to their descriptor; an unknown type has none, so its control
        // header is printed here and the dump ends.
        if (IsControlType(controlType)) {
            next = &MessageOf(controlType);
        } else if (!PrintControlHeader(p, w)) {
            return PrintBlockError(w, kErrUnexpectedEnd);
        }
    }
    w.LowerIndent();
    // The chosen message's dump starts with the cursor on the control message type.
    return next ? w.HandOver(&p, next) : kDumpResultError;
}

// Serves Start-Control-Connection-Request and its reply, which differ only in their middle run.
int dump_PPTP___StartCCRQ(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kStartCCRQ, kStartCCRP);
}
int dump_PPTP___StopCCRQ(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kStopCCRQ, kStopCCRP);
}
int dump_PPTP___EchoRQ(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kEchoRQ, kEchoRP);
}
int dump_PPTP___OCallRQ(CPacket* packet, CDumpWriter* writer) {
    // Outgoing and incoming call messages pass the same type twice, so the peeked type never
    // changes their layout.
    return DumpMessage(*packet, *writer, kOCallRQ, kOCallRQ);
}
int dump_PPTP___OCallRP(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kOCallRP, kOCallRP);
}
int dump_PPTP___ICallRQ(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kICallRQ, kICallRQ);
}
int dump_PPTP___ICallRP(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kICallRP, kICallRP);
}
int dump_PPTP___ICallCN(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kICallCN, kICallCN);
}
int dump_PPTP___CallClRQ(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kCallClRQ, kCallClRQ);
}
int dump_PPTP___CallDisNf(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kCallDisNf, kCallDisNf);
}
int dump_PPTP___WANErrNf(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kWANErrNf, kWANErrNf);
}
int dump_PPTP___SetLnkInf(CPacket* packet, CDumpWriter* writer) {
    return DumpMessage(*packet, *writer, kSetLnkInf, kSetLnkInf);
}

// ---------------------------------------------------------------------------
// Library entry points

namespace {

IF_DecodeModuleManager* g_manager = nullptr;

}  // namespace

const omDecodeLibInfo* get_lib_info() { return &kPptpLibInfo; }

int init_lib(IF_DecodeModuleManager* manager) {
    // A null manager fails and leaves g_manager null, so event_call later does nothing.
    if (!manager) return 0;
    g_manager = manager;
    // All 15 descriptors go in one array under the library name.
    manager->RegisterProtocolArray(
        {kLibraryName, kControlTypeCount, sizeof(omDecodeDataElem), g_messages});
    return 1;
}

int event_call(int event, const char** /*parentPairs*/) {
    // Only the libraries-ready event is handled, and only once init_lib has stored a manager.
    if (event != kDecodeEventLibrariesReady || !g_manager) return 0;
    g_manager->SetParentOfArray(
        {kLibraryName, kControlTypeCount, sizeof(omDecodeDataElem), g_messages});
    return 1;
}

namespace {

// The first entry handles the common header. Each reply reuses its request's dump where the two
// form a DumpMessage pair, and the entry names repeat the descriptor names in g_messages. The
// entry count in kPptpLibFuncs is this array's size, 16.
constexpr omDecodeProtocolEntry kPptpProtocols[] = {
    {"PPTP", info_PPTP, dump_PPTP},
    {"PPTP - StartCCRQ", nullptr, dump_PPTP___StartCCRQ},
    {"PPTP - StartCCRP", nullptr, dump_PPTP___StartCCRQ},
    {"PPTP - StopCCRQ", nullptr, dump_PPTP___StopCCRQ},
    {"PPTP - StopCCRP", nullptr, dump_PPTP___StopCCRQ},
    {"PPTP - EchoRQ", nullptr, dump_PPTP___EchoRQ},
    {"PPTP - EchoRP", nullptr, dump_PPTP___EchoRQ},
    {"PPTP - OCallRQ", nullptr, dump_PPTP___OCallRQ},
    {"PPTP - OCallRP", nullptr, dump_PPTP___OCallRP},
    {"PPTP - ICallRQ", nullptr, dump_PPTP___ICallRQ},
    {"PPTP - ICallRP", nullptr, dump_PPTP___ICallRP},
    {"PPTP - ICallCN", nullptr, dump_PPTP___ICallCN},
    {"PPTP - CallClRQ", nullptr, dump_PPTP___CallClRQ},
    {"PPTP - CallDisNf", nullptr, dump_PPTP___CallDisNf},
    {"PPTP - WANErrNf", nullptr, dump_PPTP___WANErrNf},
    {"PPTP - SetLnkInf", nullptr, dump_PPTP___SetLnkInf},
};

}  // namespace
}  // namespace DecodePPTP

const omDecodeLibInfo kPptpLibInfo{"#DecodePPTP", "PPTP", "2008-04-01"};
const omDecodeLibFuncs kPptpLibFuncs{
    DecodePPTP::init_lib, DecodePPTP::get_lib_info, DecodePPTP::event_call,
    static_cast<uint32_t>(std::size(DecodePPTP::kPptpProtocols)), DecodePPTP::kPptpProtocols};
