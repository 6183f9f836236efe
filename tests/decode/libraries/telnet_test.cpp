/*
 * Tests the Telnet detail decode. Dump runs dump_Telnet over hex bytes and checks that both panes
 * have equal line counts and the cursor reached the frame end. Lines splits a pane into lines and
 * drops the trailing empty ones. The tests compare those lines for commands, data and
 * subnegotiations, check the bold runs of the RTF pane, and look up entries in the option name
 * table.
 */
#include "decode/libraries/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestPacket;

// The dump of a Telnet payload: its result, the text pane and the hex pane.
struct TelnetDump {
    int result;
    std::string text;
    std::string hex;
};

TelnetDump Dump(const std::string& bytes) {
    TestPacket packet(Bytes(bytes));
    DumpPanes panes;
    const int result = panes.Run(*packet, DecodeTelnet::dump_Telnet);
    EXPECT_EQ(panes.TextLines(), panes.HexLines());
    // Every byte has to be consumed, even for cut or odd input.
    EXPECT_EQ(packet->Cursor(), packet->FrameEnd());
    return {result, panes.Text(), panes.Hex()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // start moves past each newline, so consecutive newlines give empty lines.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    // A last line without a newline is still kept.
    if (start < text.size()) lines.push_back(text.substr(start));
    // The detail decode ends with empty lines of its own.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(TelnetLibrary, WindowSizeSubnegotiationStandsOneLevelDeeper) {
    // FF FA 1F opens a window-size subnegotiation, 00 50 and 00 18 are width 80 and height 24, and
    // FF F0 closes it; each field gets its own hex line, at offsets 3 and 5.
    const TelnetDump d = Dump("FFFA1F 0050 0018 FFF0");
    EXPECT_EQ(d.result, 1);
    const std::vector<std::string> lines = Lines(d.text);
    ASSERT_GE(lines.size(), 4u) << d.text;
    EXPECT_EQ(lines[0], "<IAC><Subnegotiation Begin> Negotiate About Window Size");
    EXPECT_EQ(lines[1], "\tWidth 80");
    EXPECT_EQ(lines[2], "\tHeight 24");
    EXPECT_EQ(lines[3], "<IAC><Subnegotiation End>");
    const std::vector<std::string> hex = Lines(d.hex);
    ASSERT_GE(hex.size(), 4u) << d.hex;
    EXPECT_EQ(hex[0], "0000: FF FA 1F");
    EXPECT_EQ(hex[1], "0003: 00 50");
    EXPECT_EQ(hex[2], "0005: 00 18");
    EXPECT_EQ(hex[3], "0007: FF F0");
}

// Each case: the bytes and the text lines they give, in order.
TEST(TelnetLibrary, PrintsDataCommandsAndSubnegotiations) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Option 0x99 has no name and prints "?". Control bytes print as bracketed names and 7F as a
    // dot, and a CR alone does not end a line. In the new-environment case, 02 escapes the
    // following 01 so it stays inside the value instead of opening a new VALUE line, and FF FF is
    // one byte.
    const Case cases[] = {
        {"negotiation, one command a line",
         "FFFB01 FFFD03 FFFE2A FFFC99",
         {"<IAC><WILL> Echo", "<IAC><DO> Suppress Go Ahead", "<IAC><DON'T> CHARSET",
          "<IAC><WON'T> ?"}},
        {"a line feed ends a data line, a carriage return does not",
         "6C6F67696E3A200D0A 7573 00 07 08 09 0C 7F",
         {"login: <CR><LF>", "us<NUL><BEL><BS><TAB><FF>."}},
        {"an IAC ends the pending line; IAC IAC is one data byte",
         "61FFFF62 FFF1 63",
         {"a.b", "<IAC><NOP>", "c"}},
        {"unknown command, and an IAC at the very end", "FF10 FF", {"<IAC><?>", "<IAC>"}},
        {"negotiation cut after its command", "FFFB", {"<IAC><WILL>"}},
        {"terminal type is sent",
         "FFFA1800 565431303020 FFF0",
         {"<IAC><Subnegotiation Begin> Terminal Type", "\tIS VT100 ", "<IAC><Subnegotiation End>"}},
        {"remote flow control",
         "FFFA2102 FFF0",
         {"<IAC><Subnegotiation Begin> Remote Flow Control", "\tRESTART-ANY",
          "<IAC><Subnegotiation End>"}},
        {"new environment: variables, an escape and IAC IAC",
         "FFFA2700 00 55534552 01 6A02016F FFFF 03 58 FFF0",
         {"<IAC><Subnegotiation Begin> New Environment Option", "\tIS", "\tVAR: USER",
          "\tVALUE: j..o.", "\tUSERVAR: X", "<IAC><Subnegotiation End>"}},
        {"an unanswered subnegotiation ends with the data",
         "FFFA1801",
         {"<IAC><Subnegotiation Begin> Terminal Type", "\tSEND"}},
        {"a subnegotiation end without a beginning", "FFF0 41", {"<IAC><Subnegotiation End>", "A"}},
        {"a beginning inside an open subnegotiation keeps its level",
         "FFFA1801 FFFA2000 FFF0 41",
         {"<IAC><Subnegotiation Begin> Terminal Type", "\tSEND",
          "\t<IAC><Subnegotiation Begin> Terminal Speed", "\tIS ", "<IAC><Subnegotiation End>",
          "A"}},
    };
    for (const Case& c : cases) {
        const TelnetDump d = Dump(c.bytes);
        EXPECT_EQ(d.result, 1) << c.what;
        EXPECT_EQ(Lines(d.text), c.lines) << c.what << "\n" << d.text;
    }
}

// A window size whose bytes hold a doubled 255 reads it once; one cut short
// leaves its bytes as data.
TEST(TelnetLibrary, WindowSizeFieldsAreTelnetEscaped) {
    // 00 FF FF is one width field of 255 whose three bytes share a hex line. Later, "FFFA1F 00" is
    // too short for a field, so its 00 is printed as data.
    TelnetDump d = Dump("FFFA1F 00FFFF 0018 FFF0");
    EXPECT_NE(d.text.find("Width 255"), std::string::npos) << d.text;
    EXPECT_NE(d.text.find("Height 24"), std::string::npos) << d.text;
    EXPECT_NE(d.hex.find("0003: 00 FF FF"), std::string::npos) << d.hex;

    d = Dump("FFFA1F 00");
    EXPECT_EQ(d.text.find("Width"), std::string::npos) << d.text;
    EXPECT_NE(d.text.find("<NUL>"), std::string::npos) << d.text;
}

// Tokens side by side stand in one bold run; data and option names do not.
TEST(TelnetLibrary, TokensAreBold) {
    // Adjacent tokens share one \b ... \b0 run; the option name and the letter A stay outside it,
    // and the line ends with \par.
    TestPacket packet(Bytes("FFFB01 410D0A"));
    DumpPanes panes;
    EXPECT_EQ(DecodeTelnet::dump_Telnet(packet.get(), &panes.writer), 1);
    const std::string_view rtf = panes.writer.TextPane().Text();
    EXPECT_NE(rtf.find("\\b <IAC><WILL>\\b0  Echo"), std::string_view::npos) << rtf;
    EXPECT_NE(rtf.find("A\\b <CR><LF>\\b0 \\par"), std::string_view::npos) << rtf;
}

TEST(TelnetLibrary, NamesOptions) {
    // Names are looked up by option number: 50 gives "?", while 140 and 255 are named again, so
    // the table has gaps.
    EXPECT_STREQ(DecodeTelnet::OptionName(0), "Binary Transmission");
    EXPECT_STREQ(DecodeTelnet::OptionName(49), "FORWARD_X");
    EXPECT_STREQ(DecodeTelnet::OptionName(50), "?");
    EXPECT_STREQ(DecodeTelnet::OptionName(140), "TELOPT PRAGMA HEARTBEAT");
    EXPECT_STREQ(DecodeTelnet::OptionName(255), "Extended-Options-List");
}

}  // namespace
