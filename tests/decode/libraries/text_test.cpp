#include "decode/libraries/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_library_fixture.h"

namespace {

using decode_test::DumpPanes;
using decode_test::TestPacket;

struct TextDump {
    int result;
    std::vector<std::string> text;
    std::vector<std::string> hex;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    // The detail decode ends with empty lines of its own.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The dump of a payload given as its bytes; every byte is used.
TextDump Dump(omDumpFunc dump, const std::string& bytes) {
    const std::vector<uint8_t> frame(bytes.begin(), bytes.end());
    TestPacket packet(frame);
    DumpPanes panes;
    const int result = panes.Run(*packet, dump);
    EXPECT_EQ(panes.TextLines(), panes.HexLines());
    EXPECT_EQ(packet->Cursor(), packet->FrameEnd());
    return {result, Lines(panes.Text()), Lines(panes.Hex())};
}

TEST(TextLibrary, CutsLongLinesAfterABreakCharacter) {
    const std::string plain(120, 'x');
    std::string blank = plain;
    blank[79] = ' ';  // the 80th character
    struct Case {
        const char* what;
        omDumpFunc dump;
        std::string bytes;
        std::vector<size_t> lengths;  // characters of the text lines
    };
    const Case cases[] = {
        {"120 characters without a break", DecodeText::dump_SMTP, plain, {86, 34}},
        {"a blank at 80", DecodeText::dump_SMTP, blank, {80, 40}},
        // HTTP lines are 80 wide: cut after 81 characters or after the blank.
        {"HTTP: a blank at 80", DecodeText::dump_HTTP, blank, {80, 40}},
        {"HTTP without a break", DecodeText::dump_HTTP, plain, {81, 39}},
        // A blank 21 characters before the cut lies outside the look-back.
        {"a blank too far back",
         DecodeText::dump_FTP,
         std::string(65, 'x') + " " + plain,
         {86, 86, 14}},
        // ws-discovery looks 70 characters back.
        {"ws-discovery finds an early break",
         DecodeText::dump_ws_discovery,
         std::string(20, 'x') + ">" + plain,
         {21, 86, 34}},
    };
    for (const Case& c : cases) {
        const TextDump d = Dump(c.dump, c.bytes);
        EXPECT_EQ(d.result, 5) << c.what;
        ASSERT_EQ(d.text.size(), c.lengths.size() + 1) << c.what;
        size_t at = 0;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(d.text[i + 1], "\t" + c.bytes.substr(at, c.lengths[i])) << c.what;
            at += c.lengths[i];
        }
    }
}

TEST(TextLibrary, EndsLinesAtCrAndLf) {
    const TextDump d = Dump(DecodeText::dump_POP3, "+OK ready\r\nUSER a\nPASS\rb\\{}\x01");
    EXPECT_EQ(d.result, 5);
    const std::vector<std::string> text = {"POP3 - Post Office Protocol v3", "\t+OK ready",
                                           "\tUSER a", "\tPASS", "\tb\\{}."};
    EXPECT_EQ(d.text, text);
    ASSERT_EQ(d.hex.size(), 5u);
    EXPECT_EQ(d.hex[1], "0000: 2B 4F 4B 20 72 65 61 64 79 0D 0A");
    EXPECT_EQ(d.hex[2], "0011: 55 53 45 52 20 61 0A");
    EXPECT_EQ(d.hex[4], "0023: 62 5C 7B 7D 01");
}

// NNTP: a tab ends a line and the fields after it stand one level deeper
// until the line's end; other protocols keep tabs in the line.
TEST(TextLibrary, NntpTabsOpenAContinuation) {
    TextDump d = Dump(DecodeText::dump_NNTP, "224 ok\r\n1\tSubject\tFrom\r\n2\r\n");
    std::vector<std::string> text = {"NNTP - Network News Transfer Protocol",
                                     "\t224 ok",
                                     "\t1\t",
                                     "\t\tSubject\t",
                                     "\t\tFrom",
                                     "\t2"};
    EXPECT_EQ(d.text, text);

    d = Dump(DecodeText::dump_IMAP, "a\tb\r\n");
    text = {"IMAP - Internet Message Access Protocol", "\ta\tb"};
    EXPECT_EQ(d.text, text);
}

TEST(TextLibrary, EmptyPayloadPrintsNothing) {
    DumpPanes panes;
    TestPacket packet(std::vector<uint8_t>{});
    EXPECT_EQ(DecodeText::dump_HTTP(packet.get(), &panes.writer), 5);
    EXPECT_EQ(DecodeText::dump_SMTP(packet.get(), &panes.writer), 5);
    EXPECT_EQ(panes.writer.Offset(), 0);
}

// HTTP: header lines as text, binary runs as hex blocks of 20 bytes; a short
// printable run inside binary stays in the block, a long one is text.
TEST(TextLibrary, HttpSplitsTextFromBinary) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> text;
    };
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n";
    const std::string binary = std::string("\x89PNG", 4) + std::string("\x00\x01\x02", 3);
    const Case cases[] = {
        {"headers and a binary body",
         header + binary + "IHDRdata" + std::string("\x00\xFF", 2),
         {"\tHTTP/1.1 200 OK", "\tContent-Type: image/png", "\t", "\t.PNG...IHD  Rdata.."}},
        {"a long printable run after binary is text",
         binary + std::string("\x00", 1) + "this-is-long-text" + std::string("\x00", 1),
         {"\t.PNG....", "\tthis-is-long-text", "\t."}},
        {"a line end inside binary stays binary", binary + "\n" + binary, {"\t.PNG.....P  NG..."}},
        {"endstream after a line end ends the binary run",
         binary + "\nendstream\r\n",
         {"\t.PNG...", "\t", "\tendstream"}},
        {"a text tail of 4 bytes is text", binary + "tail", {"\t.PNG...", "\ttail"}},
    };
    for (const Case& c : cases) {
        const TextDump d = Dump(DecodeText::dump_HTTP, c.bytes);
        EXPECT_EQ(d.result, 5) << c.what;
        std::vector<std::string> expected = {"HTTP - Hyper-Text Transfer Protocol"};
        expected.insert(expected.end(), c.text.begin(), c.text.end());
        EXPECT_EQ(d.text, expected) << c.what;
    }
}

TEST(TextLibrary, HttpBinaryBlocksHoldTwentyBytesALine) {
    const std::string body(45, '\x01');
    const TextDump d = Dump(DecodeText::dump_HTTP, "\r\n" + body);
    ASSERT_EQ(d.hex.size(), 5u);
    EXPECT_EQ(d.hex[1], "0000: 0D 0A");
    EXPECT_EQ(d.hex[2].substr(0, 6), "0002: ");
    EXPECT_EQ(d.hex[3].substr(0, 6), "0022: ");
    EXPECT_EQ(d.hex[4], "0042: 01 01 01 01 01");
}

}  // namespace
