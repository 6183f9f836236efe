#include "decode/libraries/text.h"

#include <iterator>
#include <span>
#include <string_view>

#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"

namespace DecodeText {
namespace {

// ---------------------------------------------------------------------------
// Line parameters and protocols

// How a protocol's text is cut into lines: a line longer than `width`
// characters is broken after the last break character among its last
// `lookBack` characters. With `tabContinuation` a tab ends a line, and the
// lines after it stand one level deeper until a CR or LF.
struct LineParams {
    size_t width;
    size_t lookBack;
    std::string_view breaks;
    bool tabContinuation;
};

constexpr LineParams kCommandLines{85, 20, " \t,;/", false};
constexpr LineParams kNewsLines{85, 20, " \t,;/", true};
constexpr LineParams kDiscoveryLines{85, 70, " \t>;,)]+", false};
constexpr LineParams kHttpLines{80, 20, " \t>;,:)]+/=", false};

struct TextProtocol {
    const char* title;
    const LineParams& lines;
};

constexpr TextProtocol kFtp{"FTP - File Transfer Protocol (Control)", kCommandLines};
constexpr TextProtocol kSsdp{"SSDP - Simple Service Discovery Protocol (Univ PnP)", kCommandLines};
constexpr TextProtocol kMsnp{"MSNP - MSN Messenger Protocol", kCommandLines};
constexpr TextProtocol kIcslap{"ICSLAP - Internet Connection Sharing", kCommandLines};
constexpr TextProtocol kNntp{"NNTP - Network News Transfer Protocol", kNewsLines};
constexpr TextProtocol kSmtp{"SMTP - Simple Mail Transport Protocol", kCommandLines};
constexpr TextProtocol kPop2{"POP2 - Post Office Protocol v2", kCommandLines};
constexpr TextProtocol kPop3{"POP3 - Post Office Protocol v3", kCommandLines};
constexpr TextProtocol kImap3{"IMAP3 - Internet Message Access Protocol v3", kCommandLines};
constexpr TextProtocol kImap{"IMAP - Internet Message Access Protocol", kCommandLines};
constexpr TextProtocol kWsDiscovery{"ws-discovery - Web Service Discovery", kDiscoveryLines};
constexpr TextProtocol kHttp{"HTTP - Hyper-Text Transfer Protocol", kHttpLines};

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr uint8_t kTab = '\t';

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// ---------------------------------------------------------------------------
// Text lines

// Where the next line ends: its bytes (terminators included), the bytes of
// its text, and what it does to a tab continuation.
struct LineEnd {
    size_t length = 0;
    size_t textLength = 0;
    bool closesContinuation = false;  // ended by CR or LF
    bool endsAtTab = false;
};

LineEnd FindLineEnd(std::span<const uint8_t> bytes, const LineParams& params) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = bytes[i];
        if (c == kCr) {
            const bool lf = i + 1 < bytes.size() && bytes[i + 1] == kLf;
            return {i + 1 + (lf ? 1 : 0), i, true, false};
        }
        if (c == kLf) return {i + 1, i, true, false};
        if (c == kTab && params.tabContinuation) return {i + 1, i + 1, false, true};
        const size_t count = i + 1;
        if (count == params.width + 1) {
            // Break after the nearest break character among the last
            // look-back characters, this one included.
            const size_t first = count - params.lookBack;
            for (size_t j = count; j-- > first;) {
                if (params.breaks.find(static_cast<char>(bytes[j])) != std::string_view::npos) {
                    return {j + 1, j + 1, false, false};
                }
            }
            return {count, count, false, false};
        }
    }
    return {bytes.size(), bytes.size(), false, false};
}

// Prints the next line among the `limit` bytes at the cursor and returns the
// bytes it took: the offset prefix over all of them, the text without its
// CR or LF, the hex bytes.
class LinePrinter {
  public:
    LinePrinter(CPacket& packet, CDumpWriter& writer, const LineParams& params)
        : p_(packet), w_(writer), params_(params) {}
    ~LinePrinter() {
        if (continuation_) w_.LowerIndent();
    }
    LinePrinter(const LinePrinter&) = delete;
    LinePrinter& operator=(const LinePrinter&) = delete;

    size_t PrintLine(size_t limit) {
        const std::span<const uint8_t> bytes = p_.Reader().Sub(limit).Rest();
        if (bytes.empty()) return 0;
        const LineEnd end = FindLineEnd(bytes, params_);
        w_.PrintOffset(end.length, true);
        CDumpWriter::EscapeTextKeepTabs(w_.TextPane(), bytes.first(end.textLength));
        w_.PrintHexBytes(&p_, end.length, true);
        w_.EndLine();
        if (end.closesContinuation && continuation_) {
            w_.LowerIndent();
            continuation_ = false;
        } else if (end.endsAtTab && !continuation_) {
            w_.RaiseIndent();
            continuation_ = true;
        }
        return end.length;
    }

    // Lines until the `length` bytes at the cursor are used.
    void PrintLines(size_t length) {
        while (length > 0) {
            const size_t taken = PrintLine(length);
            if (taken == 0) return;
            length -= taken;
        }
    }

  private:
    CPacket& p_;
    CDumpWriter& w_;
    const LineParams& params_;
    bool continuation_ = false;
};

// ---------------------------------------------------------------------------
// HTTP chunks

// A run of bytes shown as hex followed by a run shown as text lines.
struct Chunk {
    size_t binary = 0;
    size_t text = 0;
};

constexpr std::string_view kEndStream = "endstream";

bool StartsWithEndStream(std::span<const uint8_t> bytes) {
    if (bytes.size() < kEndStream.size()) return false;
    for (size_t i = 0; i < kEndStream.size(); ++i) {
        const uint8_t c = bytes[i];
        const auto lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower != kEndStream[i]) return false;
    }
    return true;
}

// A text run grows over printable bytes and tabs and ends a chunk at a line
// end; binary bytes, and line ends and short text inside binary data, join
// the binary run, until a text run of 16 bytes or more meets a binary byte.
Chunk ScanChunk(std::span<const uint8_t> bytes) {
    constexpr size_t kLongText = 15;
    constexpr size_t kShortestTailText = 4;
    size_t textStart = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = bytes[i];
        if (IsPrintable(c) || c == kTab) continue;
        if (c == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf) {
            return {textStart, i + 2 - textStart};
        }
        if (c == kCr || c == kLf) {
            if (textStart == 0 || StartsWithEndStream(bytes.subspan(i + 1))) {
                return {textStart, i + 1 - textStart};
            }
        } else if (i - textStart > kLongText) {
            return {textStart, i - textStart};
        }
        textStart = i + 1;
    }
    if (bytes.size() - textStart < kShortestTailText) textStart = bytes.size();
    return {textStart, bytes.size() - textStart};
}

// ---------------------------------------------------------------------------
// Dumps

int DumpText(CPacket& p, CDumpWriter& w, const TextProtocol& protocol) {
    const size_t length = p.LogicalBytesLeft();
    if (length == 0) return kDumpResultComplete;
    w.PrintTitle(protocol.title, RtfColorBlack);
    w.RaiseIndent();
    LinePrinter(p, w, protocol.lines).PrintLines(length);
    w.LowerIndent();
    return kDumpResultComplete;
}

}  // namespace

int dump_FTP(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kFtp); }
int dump_SSDP(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kSsdp); }
int dump_MSNP(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kMsnp); }
int dump_ICSLAP(CPacket* packet, CDumpWriter* writer) {
    return DumpText(*packet, *writer, kIcslap);
}
int dump_NNTP(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kNntp); }
int dump_SMTP(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kSmtp); }
int dump_POP2(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kPop2); }
int dump_POP3(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kPop3); }
int dump_IMAP3(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kImap3); }
int dump_IMAP(CPacket* packet, CDumpWriter* writer) { return DumpText(*packet, *writer, kImap); }
int dump_ws_discovery(CPacket* packet, CDumpWriter* writer) {
    return DumpText(*packet, *writer, kWsDiscovery);
}

// HTTP: headers as text lines, bodies that are not text as hex blocks.
int dump_HTTP(CPacket* packet, CDumpWriter* writer) {
    CPacket& p = *packet;
    CDumpWriter& w = *writer;
    size_t left = p.LogicalBytesLeft();
    if (left == 0) return kDumpResultComplete;
    w.PrintTitle(kHttp.title, RtfColorBlack);
    w.RaiseIndent();
    {
        LinePrinter lines(p, w, kHttp.lines);
        while (left > 0) {
            const Chunk chunk = ScanChunk(p.LogicalReader().Rest().first(left));
            if (chunk.binary > 0 && !w.DumpBytes(kDumpLevelMinimum, &p, chunk.binary,
                                                 kDumpBytesPerLine, kDumpGroupsPerLine)) {
                break;
            }
            lines.PrintLines(chunk.text);
            left -= chunk.binary + chunk.text;
        }
    }
    w.LowerIndent();
    return kDumpResultComplete;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kTextLibInfo; }

// The text protocols need nothing of the manager: they have no tables.
int init_lib(IF_DecodeModuleManager* /*manager*/) { return 1; }

namespace {

constexpr omDecodeProtocolEntry kTextProtocols[] = {
    {"FTP", nullptr, dump_FTP},
    {"SSDP", nullptr, dump_SSDP},
    {"MSNP", nullptr, dump_MSNP},
    {"ICSLAP", nullptr, dump_ICSLAP},
    {"NNTP", nullptr, dump_NNTP},
    {"SMTP", nullptr, dump_SMTP},
    {"POP2", nullptr, dump_POP2},
    {"POP3", nullptr, dump_POP3},
    {"IMAP3", nullptr, dump_IMAP3},
    {"IMAP", nullptr, dump_IMAP},
    {"ws-discovery", nullptr, dump_ws_discovery},
    {"HTTP", nullptr, dump_HTTP},
};

}  // namespace
}  // namespace DecodeText

const omDecodeLibInfo kTextLibInfo{"#DecodeText", "Text", "2008-03-01"};
const omDecodeLibFuncs kTextLibFuncs{DecodeText::init_lib, DecodeText::get_lib_info, nullptr,
                                     static_cast<uint32_t>(std::size(DecodeText::kTextProtocols)),
                                     DecodeText::kTextProtocols};
