#include "decode/detail_decode.h"

#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kStringRemainingData = 141;
constexpr uint32_t kStringUserData = 193;

// The caption above undecoded bytes, after an empty line: user data of the
// protocol in blue, anything else in red.
void PrintCaption(CDumpWriter& writer, int result) {
    const bool userData = result == kDumpResultUserData;
    writer.EndLine();
    rtfstream& text = writer.TextPane();
    text.SetColor(userData ? kDumpBlue : kDumpRed);
    CDumpWriter::WriteText(text, LoadResString(userData ? kStringUserData : kStringRemainingData));
    writer.EndLine(RtfColorBlack);
}

}  // namespace

int RunDetailDecode(CPacket& packet, CDumpWriter& writer, omDumpFunc linkDump) {
    writer.Reset();
    // The dump starts at the frame's first byte, with the whole frame as the
    // current datagram.
    packet.SetCursor(packet.FrameBegin());
    packet.SetLogicalLength(packet.BytesLeft());

    const int result = linkDump ? linkDump(&packet, &writer) : kDumpResultError;
    if (result < kDumpResultComplete && packet.BytesLeft() > 0 && packet.LogicalBytesLeft() > 0) {
        if (result < 4) PrintCaption(writer, result);
        writer.DumpRemainingBytes(&packet, 0);
    }
    writer.EndLine();
    writer.EndLine();
    writer.AlignPanes();
    return result;
}
