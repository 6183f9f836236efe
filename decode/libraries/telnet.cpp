#include "decode/libraries/telnet.h"

#include <array>
#include <iterator>
#include <span>
#include <string_view>

#include "decode/bounded_reader.h"
#include "decode/dump_writer.h"
#include "decode/packet.h"
#include "decode/value_name_table.h"

namespace DecodeTelnet {
namespace {

// ---------------------------------------------------------------------------
// Bytes of the Telnet stream (RFC 854) and its option numbers

enum TelnetByte : uint8_t {
    kLineFeed = 10,
    kSubnegotiationEnd = 240,
    kSubnegotiationBegin = 250,
    kWill = 251,
    kWont = 252,
    kDo = 253,
    kDont = 254,
    kIac = 255,
};

enum TelnetOption : uint8_t {
    kOptionStatus = 5,
    kOptionTerminalType = 24,
    kOptionWindowSize = 31,
    kOptionTerminalSpeed = 32,
    kOptionFlowControl = 33,
    kOptionXDisplay = 35,
    kOptionEnvironment = 36,
    kOptionNewEnvironment = 39,
};

// The variable list of the environment options (RFC 1408, RFC 1572).
enum EnvironmentByte : uint8_t {
    kEnvVar = 0,
    kEnvValue = 1,
    kEnvEscape = 2,
    kEnvUserVar = 3,
};

// Control characters shown as tokens; a line feed also ends the line.
constexpr ValueNameRow kControlTokens[] = {
    {0, "<NUL>"}, {7, "<BEL>"}, {8, "<BS>"},  {9, "<TAB>"},
    {10, "<LF>"}, {12, "<FF>"}, {13, "<CR>"}, {},
};

constexpr ValueNameRow kCommands[] = {
    {240, "<Subnegotiation End>"},
    {241, "<NOP>"},
    {242, "<Data Mark>"},
    {243, "<Break>"},
    {244, "<Interupt Process>"},
    {245, "<Abort Output>"},
    {246, "<Are You There>"},
    {247, "<Erase Character>"},
    {248, "<Erease Line>"},
    {249, "<Go Ahead>"},
    {250, "<Subnegotiation Begin>"},
    {251, "<WILL>"},
    {252, "<WON'T>"},
    {253, "<DO>"},
    {254, "<DON'T>"},
    {},
};
constexpr const char* kUnknownCommand = "<?>";

constexpr ValueNameRow kOptionNames[] = {
    {0, "Binary Transmission"},
    {1, "Echo"},
    {2, "Reconnection"},
    {3, "Suppress Go Ahead"},
    {4, "Approx Message Size Negotiation"},
    {5, "Status"},
    {6, "Timing Mark"},
    {7, "Remote Controlled Trans and Echo"},
    {8, "Output Line Width"},
    {9, "Output Page Size"},
    {10, "Output Carriage-Return Disposition"},
    {11, "Output Horizontal Tab Stops"},
    {12, "Output Horizontal Tab Disposition"},
    {13, "Output Formfeed Disposition"},
    {14, "Output Vertical Tabstops"},
    {15, "Output Vertical Tab Disposition"},
    {16, "Output Linefeed Disposition"},
    {17, "Extended ASCII"},
    {18, "Logout"},
    {19, "Byte Macro"},
    {20, "Data Entry Terminal"},
    {21, "SUPDUP"},
    {22, "SUPDUP Output"},
    {23, "Send Location"},
    {24, "Terminal Type"},
    {25, "End of Record"},
    {26, "TACACS User Identification"},
    {27, "Output Marking"},
    {28, "Terminal Location Number"},
    {29, "Telnet 3270 Regime"},
    {30, "X.3 PAD"},
    {31, "Negotiate About Window Size"},
    {32, "Terminal Speed"},
    {33, "Remote Flow Control"},
    {34, "Linemode"},
    {35, "X Display Location"},
    {36, "Environment Option"},
    {37, "Authentication Option"},
    {38, "Encryption Option"},
    {39, "New Environment Option"},
    {40, "TN3270E"},
    {41, "XAUTH"},
    {42, "CHARSET"},
    {43, "Telnet Remote Serial Port (RSP)"},
    {44, "Com Port Control Option"},
    {45, "Telnet Suppress Local Echo"},
    {46, "Telnet Start TLS"},
    {47, "KERMIT"},
    {48, "SEND-URL"},
    {49, "FORWARD_X"},
    {138, "TELOPT PRAGMA LOGON"},
    {139, "TELOPT SSPI LOGON"},
    {140, "TELOPT PRAGMA HEARTBEAT"},
    {255, "Extended-Options-List"},
    {},
};
constexpr const char* kUnknownOption = "?";

// The first byte of a subnegotiation, by option.
constexpr ValueNameRow kIsSend[] = {{0, "IS "}, {1, "SEND"}, kDefaultNameFollows, {0, "?"}, {}};
constexpr ValueNameRow kFlowControl[] = {
    {0, "OFF"}, {1, "ON"}, {2, "RESTART-ANY"}, {3, "RESTART-XON"}, kDefaultNameFollows,
    {0, "?"},   {},
};
constexpr ValueNameRow kEnvironmentCommands[] = {
    {0, "IS"}, {1, "SEND"}, {2, "INFO"}, kDefaultNameFollows, {0, "?"}, {},
};
constexpr ValueNameRow kEnvironmentTypes[] = {
    {kEnvVar, "VAR: "},
    {kEnvValue, "VALUE: "},
    {kEnvUserVar, "USERVAR: "},
    {},
};

std::string_view NameOf(std::span<const ValueNameRow> table, uint32_t value) {
    return LookupValueName(table, value).value_or(std::string_view());
}

// A table of byte values as an array indexed by the byte (null: no name),
// so that the walk over every byte of a stream looks its names up at once.
template <size_t N>
constexpr std::array<const char*, 256> ByByte(const ValueNameRow (&rows)[N]) {
    std::array<const char*, 256> names{};
    for (const ValueNameRow& row : rows) {
        if (row.name && row.value < names.size()) names[row.value] = row.name;
    }
    return names;
}

constexpr auto kTokenOf = ByByte(kControlTokens);
constexpr auto kCommandOf = ByByte(kCommands);
constexpr auto kOptionOf = ByByte(kOptionNames);

bool IsTokenByte(uint8_t b) { return kTokenOf[b] != nullptr; }

// ---------------------------------------------------------------------------
// Printer

// Walks the stream and builds its output lines. The text of a line goes to the
// text pane as its bytes are walked; when the line ends, its offset prefix and
// hex bytes follow over every byte it took, and the packet's cursor moves on.
class TelnetPrinter {
  public:
    TelnetPrinter(CPacket& packet, CDumpWriter& writer)
        : p_(packet), w_(writer), in_(packet.LogicalReader()), outerIndent_(writer.Indentation()) {}

    void Run() {
        uint8_t b = 0;
        while (in_.PeekU8(0, b)) {
            if (b == kIac) {
                Command();
            } else if (IsTokenByte(b)) {
                Consume(1);
                Token(kTokenOf[b]);
                if (b == kLineFeed) EndLine();
            } else {
                PlainRun();
            }
        }
        EndLine();
        // A subnegotiation left open by the data does not reach past it.
        w_.SetIndentation(outerIndent_);
    }

  private:
    void Consume(size_t n) {
        if (in_.Skip(n)) pending_ += n;
    }
    void Open() {
        if (open_) return;
        w_.Indent();
        open_ = true;
    }
    void EndLine() {
        if (!open_ && pending_ == 0) return;
        Open();
        Plain();
        w_.PrintOffset(pending_, false);
        w_.PrintHexBytes(&p_, pending_, true);
        w_.EndLine();
        pending_ = 0;
        open_ = false;
    }
    // Tokens side by side share one bold run.
    void Token(std::string_view token) {
        Open();
        if (!bold_) w_.TextPane() << "\\b ";
        bold_ = true;
        w_.TextPane() << token;
    }
    // Opens the line for text that is not a token.
    void Plain() {
        Open();
        if (bold_) w_.TextPane() << "\\b0 ";
        bold_ = false;
    }
    void Text(std::string_view text) {
        Plain();
        CDumpWriter::WriteText(w_.TextPane(), text);
    }
    // One data byte as a character ("." unless printable).
    void Shown(uint8_t b) {
        Plain();
        CDumpWriter::EscapeText(w_.TextPane(), std::span<const uint8_t>(&b, 1));
    }
    // Ordinary bytes up to the next control character or IAC.
    void PlainRun() {
        const std::span<const uint8_t> rest = in_.Rest();
        size_t n = 0;
        while (n < rest.size() && rest[n] != kIac && !IsTokenByte(rest[n])) ++n;
        Plain();
        CDumpWriter::EscapeText(w_.TextPane(), rest.first(n));
        Consume(n);
    }
    // IAC IAC is one data byte; true when it stands at the position.
    bool EscapedIac() {
        uint8_t first = 0;
        uint8_t second = 0;
        if (!in_.PeekU8(0, first) || !in_.PeekU8(1, second) || first != kIac || second != kIac) {
            return false;
        }
        Consume(2);
        Shown(kIac);
        return true;
    }

    // An IAC and its command on a line of their own.
    void Command() {
        if (EscapedIac()) return;
        EndLine();
        uint8_t command = 0;
        const bool hasCommand = in_.PeekU8(1, command);
        // The end of a subnegotiation stands at the level outside it.
        if (hasCommand && command == kSubnegotiationEnd && inSubnegotiation_) {
            inSubnegotiation_ = false;
            w_.LowerIndent();
        }
        Consume(1);
        Token("<IAC>");
        if (!hasCommand) return EndLine();
        Consume(1);
        Token(kCommandOf[command] ? kCommandOf[command] : kUnknownCommand);
        uint8_t option = 0;
        const bool negotiates = command == kWill || command == kWont || command == kDo ||
                                command == kDont || command == kSubnegotiationBegin;
        if (negotiates && in_.PeekU8(0, option)) {
            Consume(1);
            Text(" ");
            Text(OptionName(option));
        }
        EndLine();
        if (command == kSubnegotiationBegin) {
            // Subnegotiations do not nest: a beginning inside an open one
            // (never sent by a sound peer) keeps its level, so a stream of
            // unended ones cannot indent without bound.
            if (!inSubnegotiation_) w_.RaiseIndent();
            inSubnegotiation_ = true;
            Subnegotiation(option);
        }
    }

    // The subnegotiation's first byte named from `table`, unless the data ends
    // or an IAC stands there.
    bool Subcommand(std::span<const ValueNameRow> table) {
        uint8_t b = 0;
        if (!in_.PeekU8(0, b) || b == kIac) return false;
        Consume(1);
        Text(NameOf(table, b));
        return true;
    }

    void Subnegotiation(uint8_t option) {
        switch (option) {
            case kOptionStatus:
            case kOptionTerminalType:
            case kOptionTerminalSpeed:
            case kOptionXDisplay:
                (void)Subcommand(kIsSend);
                return;
            case kOptionWindowSize:
                WindowSize();
                return;
            case kOptionFlowControl:
                (void)Subcommand(kFlowControl);
                return;
            case kOptionEnvironment:
            case kOptionNewEnvironment:
                if (Subcommand(kEnvironmentCommands)) VariableList();
                return;
            default:
                return;
        }
    }

    // Width and height, each 16 bits in which a doubled 255 counts once.
    void WindowSize() {
        if (w_.PrintField16(&p_, "Width", kDumpLevelMinimum | kDumpTelnet)) {
            (void)w_.PrintField16(&p_, "Height", kDumpLevelMinimum | kDumpTelnet);
        }
        in_ = p_.LogicalReader();
    }

    // VAR, VALUE and USERVAR each start a line; ESC shows "." and takes the
    // next byte as it is; an IAC other than IAC IAC ends the list.
    void VariableList() {
        uint8_t b = 0;
        while (in_.PeekU8(0, b)) {
            if (b == kIac) {
                if (EscapedIac()) continue;
                return;
            }
            Consume(1);
            if (const auto type = LookupValueName(kEnvironmentTypes, b)) {
                EndLine();
                Text(*type);
            } else if (b == kEnvEscape) {
                Shown(b);
                uint8_t escaped = 0;
                if (in_.PeekU8(0, escaped)) {
                    Consume(1);
                    Shown(escaped);
                }
            } else {
                Shown(b);
            }
        }
    }

    CPacket& p_;
    CDumpWriter& w_;
    BoundedReader in_;  // ahead of the packet's cursor by the bytes of the open line
    size_t pending_ = 0;
    bool open_ = false;
    bool bold_ = false;
    bool inSubnegotiation_ = false;
    const int outerIndent_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Dump function

const char* OptionName(uint8_t option) {
    return kOptionOf[option] ? kOptionOf[option] : kUnknownOption;
}

int dump_Telnet(CPacket* packet, CDumpWriter* writer) {
    TelnetPrinter(*packet, *writer).Run();
    return kDumpResultNoDecoder;
}

// ---------------------------------------------------------------------------
// Library entry points

const omDecodeLibInfo* get_lib_info() { return &kTelnetLibInfo; }

// Telnet needs nothing of the manager: it has no tables.
int init_lib(IF_DecodeModuleManager* /*manager*/) { return 1; }

namespace {

constexpr omDecodeProtocolEntry kTelnetProtocols[] = {
    {"Telnet", nullptr, dump_Telnet},
};

}  // namespace
}  // namespace DecodeTelnet

const omDecodeLibInfo kTelnetLibInfo{"#DecodeTelnet", "Telnet", "2003-08-01"};
const omDecodeLibFuncs kTelnetLibFuncs{
    DecodeTelnet::init_lib, DecodeTelnet::get_lib_info, nullptr,
    static_cast<uint32_t>(std::size(DecodeTelnet::kTelnetProtocols)),
    DecodeTelnet::kTelnetProtocols};
