/*
 * Tests CDumpWriter, which prints each decoded field twice: a label and value line on a text pane,
 * and, on the facing line of a hex pane, the field's decimal offset and raw bytes, both as RTF.
 * The fixture copies each frame behind a 16-byte zeroed record header into a buffer of exact size
 * and wraps it in a CLanPacket. It reads each pane back by parsing its RTF to plain text. A small
 * Ethernet, IPv4 and TCP chain of dump functions, linked through omDecodeDataElem and HandOver,
 * checks offsets across layers. The remaining tests cover field formats, bit groups, strings,
 * escaping, durations, address names and tags, errors, detail levels and pane alignment.
 */
#include "decode/dump_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "addressdb/addr_info_dummy.h"
#include "addressdb/family_addr_infos.h"
#include "decode/address_line_tag.h"
#include "decode/address_lookup.h"
#include "decode/decode_data_elem.h"
#include "decode/duration_text.h"
#include "decode/packet.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_run_control.h"

namespace {

struct PacketDeleter {
    void operator()(CLanPacket* p) const { delete p; }
};
struct InfoDeleter {
    void operator()(CAddrInfo* info) const { delete info; }
};
using InfoPtr = std::unique_ptr<CAddrInfo, InfoDeleter>;

// Creates an address info of the given type holding the three names. The InfoPtr owns it, so any
// raw pointer handed to a lookup or packet must not outlive the InfoPtr.
template <typename Info>
InfoPtr MakeInfo(std::string_view raw, std::string_view system, std::string_view user) {
    InfoPtr info(new Info);
    info->SetRawText(raw);
    info->SetSystemName(system);
    info->SetUserName(user);
    return info;
}

// Splits on newlines and always returns at least one element. Text ending in a newline yields a
// trailing empty string, so "a\nb\n" gives {"a", "b", ""}, and several expected line counts
// include that entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// One fixed answer per family, counting the lookups.
class FakeLookup : public AddressLookup {
  public:
    // Every lookup answers with the same answer pointer; the counters are mutable because the
    // overridden lookups are const.
    IF_AddressInfo* LookupMacAddr(std::span<const uint8_t, 6>) const override { return Hit(); }
    IF_AddressInfo* LookupIp4Addr(std::span<const uint8_t, 4>) const override { return Hit(); }
    IF_AddressInfo* LookupIp6Addr(std::span<const uint8_t, 16>) const override { return Hit(); }
    IF_AddressInfo* LookupVLanId(uint16_t tagControl) const override {
        // Kept so a test can check which tag control value FindVLanInfoAt passed in.
        lastTag = tagControl;
        return Hit();
    }
    IF_AddressInfo* answer = nullptr;
    mutable int lookups = 0;
    mutable uint16_t lastTag = 0;

  private:
    // Counts every lookup, including those that return null.
    IF_AddressInfo* Hit() const {
        ++lookups;
        return answer;
    }
};

class DumpWriterTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so both controls exist before the streams
    // bound to them, and both streams before the writer.
    DumpWriterTest() : text_(&textControl_), hex_(&hexControl_), writer_(text_, hex_) {}

    // The record holds exactly the frame, so that AddressSanitizer catches
    // any read past its end.
    CPacket& Load(std::vector<uint8_t> frame) {
        // The old packet is destroyed before its buffer is replaced, and any CPacket reference
        // returned by an earlier Load dangles from here on.
        packet_.reset();
        record_ = std::make_unique<uint8_t[]>(16 + frame.size());
        std::fill_n(record_.get(), 16, 0);
        std::copy(frame.begin(), frame.end(), record_.get() + 16);
        packet_.reset(
            CLanPacket::Create(record_.get(), static_cast<uint32_t>(16 + frame.size()), nullptr));
        return *packet_;
    }

    // Plain text of each pane as written so far.
    std::string Text() const { return ParseRtf(text_.Document()).PlainText(); }
    std::string Hex() const { return ParseRtf(hex_.Document()).PlainText(); }

    RtfRunControl textControl_;
    RtfRunControl hexControl_;
    rtfctrlstream text_;
    rtfctrlstream hex_;
    CDumpWriter writer_;
    std::unique_ptr<uint8_t[]> record_;
    std::unique_ptr<CLanPacket, PacketDeleter> packet_;
};

// --- A small Ethernet / IPv4 / TCP chain, as the libraries will print it ---

omDecodeDataElem g_ipv4("IPv4", "IPv4");
// Protocol elements for the chain. Their dump functions are assigned by g_chainSetup, and UDP
// keeps none, so handing over to it takes the no-decoder path.
omDecodeDataElem g_tcp("TCP", "TCP");
omDecodeDataElem g_udp("UDP", "UDP");  // no dump function

// Splits the first IPv4 byte into two nibbles: for 0x45 that is Ver 4 and Header Length 5, which
// the byte-count flag also shows as 20 bytes. The second group stays on the first group's line,
// and the empty entry ends the table.
constexpr BitGroup kVerIhl[] = {
    {"Ver", 4, 10, kGroupDecimal},
    {"Header Length", 4, 10, kGroupDecimal | kGroupContinueLine | kGroupByteCount},
    {}};

// Refuses fewer than 20 bytes with an error, whose return value is 0, before reading anything.
// Otherwise it prints the fixed header and returns kDumpResultUserData, so the bytes after it
// count as payload.
int DumpTcp(CPacket* p, CDumpWriter* w) {
    if (p->BytesLeft() < 20) return w->PrintError(kErrUnexpectedEnd);
    w->PrintTitle("TCP - Transmission Control Protocol");
    w->RaiseIndent();
    // The small numbers OR'd into these format words are detail levels: a field whose level
    // exceeds the writer's level is hidden, as the hidden-field tests below show.
    EXPECT_TRUE(w->PrintField16(p, "Source Port", 0));
    EXPECT_TRUE(w->PrintField16(p, "Destination Port", 0));
    EXPECT_TRUE(w->PrintField32(p, "Sequence Number", 5));
    EXPECT_TRUE(w->PrintField32(p, "Ack Number", 5));
    EXPECT_TRUE(w->PrintField16(p, "Flags", 10 | kDumpHex));
    EXPECT_TRUE(w->PrintField16(p, "Window", 5));
    EXPECT_TRUE(w->PrintField16(p, "Checksum", 10 | kDumpHex));
    EXPECT_TRUE(w->PrintField16(p, "Urgent Pointer", 10));
    w->LowerIndent();
    return kDumpResultUserData;
}

int DumpIpv4(CPacket* p, CDumpWriter* w) {
    if (p->BytesLeft() < 20) return w->PrintError(kErrUnexpectedEnd);
    w->PrintTitle("IP - Internet Protocol");
    w->RaiseIndent();
    EXPECT_TRUE(w->PrintBitFields(p, 1, "Ver/IHL", 10, kVerIhl));
    EXPECT_TRUE(w->PrintField8(p, "Type of Service", 10 | kDumpHex));
    uint32_t total = 0;
    EXPECT_TRUE(w->PrintField16(p, "Total Length", 5, &total));
    // With 3 payload bytes Total Length is 43. The cursor sits at frame offset 18, so a logical
    // length of 39 ends at 57, exactly the frame's end.
    p->SetLogicalLength(total - 4);  // the datagram began 4 bytes before the cursor
    EXPECT_TRUE(w->PrintField16(p, "Identification", 10));
    EXPECT_TRUE(w->PrintField16(p, "Fragmentation", 10 | kDumpHex));
    EXPECT_TRUE(w->PrintField8(p, "Time to Live", 5));
    uint32_t protocol = 0;
    EXPECT_TRUE(w->PrintField8(p, "Protocol", 5, &protocol));
    EXPECT_TRUE(w->PrintField16(p, "Checksum", 10 | kDumpHex));
    EXPECT_TRUE(w->PrintIp4Address(p, "Src", kDumpLabelInline | kDumpLabelTab, SelectSrcColor));
    EXPECT_TRUE(w->PrintIp4Address(p, "Dest", kDumpLabelInline | kDumpLabelTab, SelectDestColor));
    // Brings the panes back to black after the coloured address lines.
    w->ApplyToPanes(RtfColorBlack);
    w->LowerIndent();
    // Protocol 6 goes to TCP, 17 to UDP, which has no dump function, and anything else to no
    // element.
    return w->HandOver(p, protocol == 6 ? &g_tcp : protocol == 17 ? &g_udp : nullptr);
}

int DumpEthernet(CPacket* p, CDumpWriter* w) {
    if (p->BytesLeft() < 14) return w->PrintError(kErrUnexpectedEnd);
    w->PrintTitle("Ethernet II");
    w->RaiseIndent();
    // Each MAC address line goes through a colour selector; 6 is the address length in bytes.
    EXPECT_TRUE(w->PrintL2DestAddress(p, 6, SelectDestColor));
    EXPECT_TRUE(w->PrintL2SrcAddress(p, 6, SelectSrcColor));
    w->ApplyToPanes(RtfColorBlack);
    uint32_t type = 0;
    EXPECT_TRUE(w->PrintField16(p, "Type", kDumpHex, &type));
    w->LowerIndent();
    // Only type 0x0800 continues into IPv4. The type prints as four hex digits, here 0800.
    return w->HandOver(p, type == 0x0800 ? &g_ipv4 : nullptr);
}

// Runs during static initialisation. Defined after g_ipv4 and g_tcp in this file, it is
// constructed after them, so the dump pointers it sets are in place before any test runs.
struct ChainSetup {
    ChainSetup() {
        g_ipv4.dump = DumpIpv4;
        g_tcp.dump = DumpTcp;
    }
} g_chainSetup;

// Builds a 14-byte Ethernet header, then a 20-byte IPv4 header with the given protocol at frame
// offset 23. A 20-byte TCP header and payload letters cycling from a to z follow.
std::vector<uint8_t> EthernetIpTcpFrame(uint8_t protocol, size_t payload) {
    std::vector<uint8_t> f = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x0C, 0x29, 0x01,
                              0x02, 0x03, 0x08, 0x00,  // Ethernet
                              0x45, 0x00, 0x00, 0x00, 0x12, 0x34, 0x40, 0x00, 0x40, protocol,
                              0xAB, 0xCD, 192,  168,  0,    1,    10,   0,    0,    2};  // IPv4
    const size_t total = 20 + 20 + payload;
    // Total Length is written big-endian at frame offsets 16 and 17; a payload of 3 gives 43,
    // stored as 0x00 0x2B.
    f[16] = static_cast<uint8_t>(total >> 8);
    f[17] = static_cast<uint8_t>(total);
    // Ports 1024 and 80, sequence 1, ack 2, then 0x50 0x18, window 0xFFFF, checksum 0x1234 and
    // urgent pointer 0.
    const std::vector<uint8_t> tcp = {0x04, 0x00, 0x00, 0x50, 0,    0,    0,    1,    0, 0,
                                      0,    2,    0x50, 0x18, 0xFF, 0xFF, 0x12, 0x34, 0, 0};
    f.insert(f.end(), tcp.begin(), tcp.end());
    for (size_t i = 0; i < payload; ++i) f.push_back(static_cast<uint8_t>('a' + i % 26));
    return f;
}

TEST_F(DumpWriterTest, EthernetIpTcpChainKeepsTrueOffsetsOnAlignedLines) {
    CPacket& p = Load(EthernetIpTcpFrame(6, 3));
    EXPECT_EQ(DumpEthernet(&p, &writer_), kDumpResultUserData);
    const std::vector<std::string> text = Lines(Text());
    const std::vector<std::string> hex = Lines(Hex());
    // Every text line must have a facing hex line before any label can be matched to hex by index.
    ASSERT_EQ(text.size(), hex.size());
    // Each field's line on the text pane faces its offset and bytes.
    auto hexOf = [&](std::string_view label) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i].find(label) != std::string::npos) return hex[i];
        }
        return std::string("<none>");
    };
    // Offsets are decimal frame offsets: IPv4 starts at 14, its TTL 8 bytes in at 22, TCP starts
    // at 34, and its urgent pointer 18 bytes later at 52.
    EXPECT_EQ(hexOf("Dest"), "0000: 00 11 22 33 44 55");
    EXPECT_EQ(hexOf("Ver/IHL"), "0014: 45");
    EXPECT_EQ(hexOf("Time to Live"), "0022: 40");
    EXPECT_EQ(hexOf("Source Port"), "0034: 04 00");
    EXPECT_EQ(hexOf("Urgent Pointer"), "0052: 00 00");
    // The Ver/IHL groups share one indented line, IPv4 addresses print dotted, and the Ethernet
    // type prints in hex.
    EXPECT_NE(Text().find("\tVer 4   Header Length 5  (20 bytes)"), std::string::npos);
    EXPECT_NE(Text().find("\tSrc\t192.168.0.1"), std::string::npos);
    EXPECT_NE(Text().find("\tType 0800"), std::string::npos);
    // The chain stops after the 54 header bytes, leaving the 3 payload bytes inside the logical
    // length that IPv4 set.
    EXPECT_EQ(p.CursorOffset(), 54u);
    EXPECT_EQ(p.LogicalBytesLeft(), 3u);
}

// Every line that shows a MAC or IP address carries a tag with the address's
// family and bytes, on the line the text pane shows it; a hidden address
// shows no line and gets none.
TEST_F(DumpWriterTest, AddressLinesAreTaggedWithTheirAddress) {
    CPacket& p = Load(EthernetIpTcpFrame(6, 3));
    EXPECT_EQ(DumpEthernet(&p, &writer_), kDumpResultUserData);
    // An IPv6 address whose label stands on a line of its own.
    std::vector<uint8_t> ip6(16, 0);
    ip6[0] = 0x20;
    ip6[1] = 0x01;
    ip6[15] = 0x01;
    // This Load replaces the packet p referred to. The writer keeps its tags across loads, so the
    // Ethernet and IPv4 tags remain.
    CPacket& q = Load(ip6);
    EXPECT_TRUE(writer_.PrintIp6Address(&q, "Target", 0));
    // At detail level 5, a field at level 10 is hidden, so the Hidden address is consumed without
    // a line or a tag.
    writer_.SetDetailLevel(5);
    CPacket& hidden = Load({10, 0, 0, 9});
    EXPECT_TRUE(writer_.PrintIp4Address(&hidden, "Hidden", 10));

    const std::vector<std::string> text = Lines(Text());
    struct Expected {
        std::string line;
        TaggedAddress family;
        std::vector<uint8_t> bytes;
    };
    // The tags come in printing order. The IPv6 label stands alone on the line above, so its tag
    // sits on the tab-indented address line.
    const Expected expected[] = {
        {"\tDest\t001122334455", TaggedAddress::Mac, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"\tSrc\t000C29010203", TaggedAddress::Mac, {0x00, 0x0C, 0x29, 0x01, 0x02, 0x03}},
        {"\tSrc\t192.168.0.1", TaggedAddress::Ip4, {192, 168, 0, 1}},
        {"\tDest\t10.0.0.2", TaggedAddress::Ip4, {10, 0, 0, 2}},
        {"\t2001::1", TaggedAddress::Ip6, ip6},
    };
    const std::vector<RtfLineTag>& tags = text_.LineTags();
    ASSERT_EQ(tags.size(), std::size(expected));
    for (size_t i = 0; i < tags.size(); ++i) {
        const Expected& e = expected[i];
        // A tag's line index must point into the text pane.
        ASSERT_LT(static_cast<size_t>(tags[i].line), text.size());
        EXPECT_EQ(text[static_cast<size_t>(tags[i].line)].substr(0, e.line.size()), e.line);
        EXPECT_EQ(tags[i].kind, static_cast<uint32_t>(e.family)) << e.line;
        EXPECT_EQ(std::vector<uint8_t>(tags[i].Data().begin(), tags[i].Data().end()), e.bytes)
            << e.line;
    }
    EXPECT_EQ(Text().find("Hidden"), std::string::npos);

    // A tag names the database entry of its bytes; placeholders have no menu.
    FakeLookup lookup;
    const InfoPtr entry = MakeInfo<CIp4AddrInfo>("10.0.0.2", "10.0.0.2", "router");
    lookup.answer = entry.get();
    // tags[3] is the IPv4 destination 10.0.0.2. A real entry from the lookup is passed on, whereas
    // a placeholder dummy entry and an unknown kind both give null.
    EXPECT_EQ(FindTaggedAddress(lookup, tags[3]), entry.get());
    CIp4AddrInfoDummy placeholder;
    lookup.answer = &placeholder;
    EXPECT_EQ(FindTaggedAddress(lookup, tags[3]), nullptr);
    RtfLineTag other = tags[3];
    other.kind = 99;
    EXPECT_EQ(FindTaggedAddress(lookup, other), nullptr);

    // A new dump starts without tags.
    writer_.Reset();
    EXPECT_TRUE(text_.LineTags().empty());
}

TEST_F(DumpWriterTest, HandOverWithoutDecoderNamesTheProtocol) {
    CPacket& p = Load(EthernetIpTcpFrame(17, 0));
    EXPECT_EQ(DumpEthernet(&p, &writer_), kDumpResultNoDecoder);
    EXPECT_NE(Text().find("No decoder available  (UDP)\n"), std::string::npos);
    writer_.Reset();
    // Without an element the line names no protocol, and HandOver returns 1.
    EXPECT_EQ(writer_.HandOver(&p, nullptr), 1);
    EXPECT_EQ(Lines(Text())[0], "No decoder available");
}

int DumpLoop(CPacket* p, CDumpWriter* w);
omDecodeDataElem g_loop("Loop", "Loop");
// Hands the same element back without consuming a byte, so only a nesting limit in HandOver can
// end the recursion.
int DumpLoop(CPacket* p, CDumpWriter* w) { return w->HandOver(p, &g_loop); }

TEST_F(DumpWriterTest, HandOverStopsAProtocolLoopThatConsumesNothing) {
    g_loop.dump = DumpLoop;
    CPacket& p = Load({1, 2, 3});
    // The loop ends with a result of 0 and an error line instead of unbounded recursion.
    EXPECT_EQ(writer_.HandOver(&p, &g_loop), 0);
    EXPECT_NE(Text().find("ERROR - Decode error - Too many nested protocols"), std::string::npos);
}

TEST_F(DumpWriterTest, ShortHeaderPrintsUnexpectedEnd) {
    // A 54-byte frame holds exactly the three headers. Cuts from 0 to 13 fail in Ethernet, 14 to
    // 33 in IPv4 and 34 to 53 in TCP. Each layer checks its length before reading, so every cut
    // must end in the error and a result of 0.
    for (size_t n = 0; n < 54; ++n) {
        std::vector<uint8_t> frame = EthernetIpTcpFrame(6, 0);
        frame.resize(n);
        CPacket& p = Load(frame);
        // Reset clears the previous cut's output, so each find looks only at this cut's lines.
        writer_.Reset();
        EXPECT_EQ(DumpEthernet(&p, &writer_), 0) << n;
        EXPECT_NE(Text().find("ERROR - Unexpected end of packet"), std::string::npos) << n;
    }
}

TEST_F(DumpWriterTest, HiddenFieldIsConsumedAndTheNextPrefixShowsTheGap) {
    // Level 5 hides the checksum field, whose level is 10.
    writer_.SetDetailLevel(5);
    CPacket& p = Load({0xAA, 0xBB, 0x07, 0x08});
    uint32_t hidden = 0;
    // A hidden field still returns 1, fills the output and advances both the cursor and the
    // writer's offset by two.
    EXPECT_EQ(writer_.PrintField16(&p, "Checksum", 10, &hidden), 1);
    EXPECT_EQ(hidden, 0xAABBu);
    EXPECT_EQ(p.CursorOffset(), 2u);
    EXPECT_EQ(writer_.Offset(), 2);
    EXPECT_TRUE(writer_.PrintField8(&p, "Shown", 0));
    EXPECT_TRUE(writer_.PrintField8(&p, "Next", 0));
    EXPECT_EQ(Text().find("Checksum"), std::string::npos);
    // The first line printed after the hidden field shows 0002 rather than 0000, so the skipped
    // bytes remain visible as a gap.
    EXPECT_EQ(Lines(Hex())[0], "0002: 07");
    EXPECT_EQ(Lines(Hex())[1], "0003: 08");
    // The raw RTF holds the colour codes that plain text drops.
    const std::string body(hex_.Text());
    EXPECT_NE(body.find("\\cf9 0002: \\cf0 07"), std::string::npos);  // purple
    EXPECT_NE(body.find("\\par 0003: 08"), std::string::npos);        // black again
}

struct FieldCase {
    std::vector<uint8_t> bytes;
    unsigned width;
    uint32_t format;
    std::string text;
    std::string hex;
    size_t consumed;
};

TEST_F(DumpWriterTest, IntegerFieldsShowTheirValuesAsAsked) {
    // Hex output pads to two digits per byte, so 0x0A in two bytes shows as 000A, and 01 02 03
    // big-endian is 65536 + 512 + 3 = 66051. Under kDumpTelnet a doubled 0xFF stands for one 255
    // byte. So a one-byte field consumes two bytes, and a two-byte field reading FF41 consumes
    // three.
    const FieldCase cases[] = {
        {{0x34, 0x12}, 2, kDumpLittleEndian | kDumpHex, "F 1234", "0000: 34 12", 2},
        {{0x00, 0x0A}, 2, kDumpHex, "F 000A", "0000: 00 0A", 2},
        {{0xFF}, 1, kDumpSigned, "F -1", "0000: FF", 1},
        {{0xFF, 0xFE}, 2, 0, "F 65534", "0000: FF FE", 2},
        {{0xFE, 0xFF}, 2, kDumpSigned | kDumpLittleEndian, "F -2", "0000: FE FF", 2},
        {{1, 2, 3}, 3, 0, "F 66051", "0000: 01 02 03", 3},
        {{0, 1}, 2, kDumpTrueFalse, "F True", "0000: 00 01", 2},
        {{0, 0}, 2, kDumpTrueFalse, "F False", "0000: 00 00", 2},
        {{7}, 1, kDumpLabelAfter, "7 F", "0000: 07", 1},
        {{7}, 1, kDumpNoValue, "F ", "0000: 07", 1},
        {{7}, 1, kDumpNoOffset, "F 7", "07", 1},
        {{0xFF, 0xFF, 0x41}, 1, kDumpTelnet, "F 255", "0000: FF FF", 2},
        {{0xFF, 0xFF, 0x41}, 2, kDumpTelnet | kDumpHex, "F FF41", "0000: FF FF 41", 3},
    };
    for (const FieldCase& c : cases) {
        writer_.Reset();
        // Each case raises the indent after Reset, so every expected text line starts with one
        // tab.
        writer_.RaiseIndent();
        CPacket& p = Load(c.bytes);
        // PrintField returns 1 for every listed case.
        EXPECT_EQ(writer_.PrintField(&p, c.width, "F", c.format), 1);
        EXPECT_EQ(Lines(Text())[0], "\t" + c.text) << c.text;
        EXPECT_EQ(Lines(Hex())[0], c.hex) << c.text;
        EXPECT_EQ(p.CursorOffset(), c.consumed) << c.text;
    }
    writer_.Reset();
    // 0x80 followed by seven zero bytes is the most negative 64-bit value, and the five 0xFF bytes
    // after it form a 40-bit number.
    CPacket& p = Load({0x80, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_TRUE(writer_.PrintField64(&p, "S", kDumpSigned));
    uint64_t value = 0;
    EXPECT_TRUE(writer_.PrintNumber64(&p, 5, "U", kDumpHex, &value));
    EXPECT_EQ(value, 0xFFFFFFFFFFull);
    EXPECT_EQ(Lines(Text())[0], "S -9223372036854775808");
    EXPECT_EQ(Lines(Text())[1], "U FFFFFFFFFF");
    // The value is written in font 1, the same font the byte dumps use.
    EXPECT_NE(std::string(text_.Text()).find("\\f1 FFFFFFFFFF\\f0 "), std::string::npos);
}

TEST_F(DumpWriterTest, FieldThatDoesNotFitPrintsNothingAndKeepsTheCursor) {
    CPacket& p = Load({1, 2, 3});
    // Two bytes remain after this step, too few for every request below.
    p.Advance(1);
    const std::string text(text_.Text());
    const std::string hex(hex_.Text());
    uint32_t out = 77;
    uint64_t out64 = 77;
    constexpr BitGroup kGroups[] = {{"A", 32, 0, kGroupDecimal}, {}};
    EXPECT_EQ(writer_.PrintField32(&p, "F", 0, &out), 0);
    // A hidden level does not let the field skip the length check.
    EXPECT_EQ(writer_.PrintField24(&p, "F", 10, &out), 0);  // hidden or not
    EXPECT_EQ(writer_.PrintField(&p, 5, "F", 0, &out), 0);  // no such width
    EXPECT_EQ(writer_.PrintField64(&p, "F", 0, &out64), 0);
    // The single 32-bit group needs four bytes.
    EXPECT_EQ(writer_.PrintBitFields(&p, 4, "F", 0, kGroups, {&out}), 0);
    // The duration word asks for a 4-byte field.
    EXPECT_EQ(writer_.PrintDurationField(&p, "F", 0, DurationWord(4, kUnitSeconds), &out64), 0);
    EXPECT_EQ(writer_.PrintMaskedField(&p, {4, 0, 0xFF, "F", {}}, &out), 0);
    EXPECT_EQ(writer_.PrintIp4Address(&p, "F", 0), 0);
    EXPECT_EQ(writer_.PrintIp6Address(&p, "F", 0), 0);
    EXPECT_EQ(writer_.PrintBytes(&p, "F", 6, 0), 0);
    EXPECT_EQ(writer_.PrintString(&p, 3, 0), 0);
    EXPECT_EQ(writer_.PrintUnicodeString(&p, 3, 0), 0);
    EXPECT_EQ(writer_.PrintAddress(&p, "Dest", nullptr, 6), 0);
    EXPECT_EQ(writer_.PrintL3SrcAddress(&p, CDumpWriter::NetworkAddress::Novell), 0);
    // DumpBytes is asked for 3 bytes.
    EXPECT_EQ(writer_.DumpBytes(0, &p, 3, 16, 2), 0);
    EXPECT_EQ(writer_.DumpBytesLine(0, &p, 3), 0);
    EXPECT_FALSE(writer_.Skip(&p, 3));
    EXPECT_EQ(p.CursorOffset(), 1u);
    // The writer's offset is still 0, because Advance moves only the packet cursor.
    EXPECT_EQ(writer_.Offset(), 0);
    // Failed calls leave the output variables at their prior values.
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(out64, 77u);
    EXPECT_EQ(text_.Text(), text);
    EXPECT_EQ(hex_.Text(), hex);
    // Telnet-escaped: 255 255 is one byte, so two bytes hold no 16-bit field.
    CPacket& q = Load({0xFF, 0xFF});
    EXPECT_EQ(writer_.PrintField16(&q, "F", kDumpTelnet, &out), 0);
    // The same two bytes hold one 8-bit field, which consumes both and yields 255.
    EXPECT_EQ(writer_.PrintField8(&q, "F", kDumpTelnet, &out), 1);
    EXPECT_EQ(out, 255u);
    EXPECT_EQ(q.CursorOffset(), 2u);
}

// Every printer with arbitrary format words on every short frame: nothing
// reads past the frame (the sanitizers watch) and the cursor stays inside it.
TEST_F(DumpWriterTest, PrintersNeverReadPastTheFrame) {
    // A fixed seed makes every run draw the same frames, formats and widths, so a failure repeats.
    std::mt19937 random(1234);
    // The group widths 3, 9 and 20 add up to 32 bits, more than many drawn widths provide. The
    // names are packed with a zero byte between them.
    constexpr BitGroup kGroups[] = {{"A", 3, 0, kGroupHex, "p", PackedNames("x\0y"), "s"},
                                    {nullptr, 9, 0, kGroupNewLine, nullptr, PackedNames("z\0w")},
                                    {"B", 20, 0, kGroupByteCount | kGroupContinueLine},
                                    {}};
    // Lengths from 0 to 20 bytes cover the empty frame and frames shorter than most fields.
    for (size_t length = 0; length <= 20; ++length) {
        std::vector<uint8_t> frame(length);
        for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
        for (int round = 0; round < 20; ++round) {
            CPacket& p = Load(frame);
            writer_.Reset();
            // Detail levels from 0 to 10 mix shown and hidden calls.
            writer_.SetDetailLevel(static_cast<int>(random() % 11));
            // Whether a field fits does not matter here: only that nothing
            // reads past the frame and the panes stay aligned.
            for (int step = 0; step < 24; ++step) {
                // Format words keep their low 18 bits; widths run from 0 to 9.
                const uint32_t format = random() & 0x3FFFF;
                const unsigned width = random() % 10;
                // Each of the twelve printers runs twice per round, in the same order.
                switch (step % 12) {
                    case 0:
                        static_cast<void>(writer_.PrintField(&p, width, "F", format));
                        break;
                    case 1:
                        static_cast<void>(writer_.PrintNumber64(&p, width, "F", format));
                        break;
                    case 2:
                        static_cast<void>(writer_.PrintBitFields(&p, width, "F", format, kGroups));
                        break;
                    case 3:
                        static_cast<void>(
                            writer_.PrintDurationField(&p, "F", format, random() & 0xFFF));
                        break;
                    case 4:
                        static_cast<void>(writer_.PrintZString(&p, width, format));
                        break;
                    case 5:
                        static_cast<void>(writer_.PrintUnicodeZString(&p, width, format));
                        break;
                    case 6:
                        static_cast<void>(writer_.PrintUnicodeString(&p, width, format));
                        break;
                    case 7:
                        static_cast<void>(writer_.PrintBytes(&p, "F", width, format));
                        break;
                    case 8:
                        static_cast<void>(writer_.PrintIp6Address(&p, "F", format));
                        break;
                    case 9:
                        writer_.DumpBytes(format, &p, width, random() % 30, random() % 4);
                        break;
                    case 10:
                        static_cast<void>(writer_.PrintL2SrcAddress(&p, width));
                        break;
                    case 11:
                        static_cast<void>(
                            writer_.PrintMaskedField(&p, {width, format, 0xF0, "F", {}}));
                        break;
                }
                // The cursor may reach the frame end but never pass it.
                ASSERT_LE(p.Cursor(), p.FrameEnd());
            }
            // After arbitrary output, AlignPanes must still equalise the two line counts.
            writer_.AlignPanes();
            ASSERT_EQ(textControl_.LineCount(), hexControl_.LineCount());
        }
    }
}

TEST_F(DumpWriterTest, ZeroTerminatedStrings) {
    CPacket& p = Load({'a', '{', 'c', 0, 'x', 'y'});
    // The string and its terminator take four bytes. The brace shows plainly in the text but is
    // escaped in the RTF.
    EXPECT_EQ(writer_.PrintZString(&p, 10, 0), 1);
    EXPECT_EQ(p.CursorOffset(), 4u);
    EXPECT_EQ(Lines(Text())[0], "a{c");
    EXPECT_EQ(Lines(Hex())[0], "0000: 61 7B 63 00");
    EXPECT_NE(std::string(text_.Text()).find("a\\{c"), std::string::npos);

    // No terminator within the frame, or within the maximum length.
    EXPECT_EQ(writer_.PrintZString(&p, 10, 0), 0);
    EXPECT_EQ(p.CursorOffset(), 4u);
    // Moves the cursor back to the first frame byte.
    p.SetCursor(p.FrameBegin());
    // From offset 0 the zero byte sits at index 3, outside the 3-byte maximum, so this call fails
    // too.
    EXPECT_EQ(writer_.PrintZString(&p, 3, 0), 0);
    EXPECT_EQ(p.CursorOffset(), 0u);
    // Each failure prints a notice in colour 2 and gets a facing hex line, so the panes keep the
    // same length.
    EXPECT_EQ(Lines(Text())[1], "End of string not found");
    EXPECT_EQ(Lines(Text())[2], "End of string not found");
    EXPECT_NE(std::string(text_.Text()).find("\\cf2 End of string not found\\cf0 "),
              std::string::npos);
    EXPECT_EQ(Lines(Hex()).size(), Lines(Text()).size());
}

TEST_F(DumpWriterTest, SixteenBitStrings) {
    CPacket& p = Load({'a', 0, 0xE4, 0, 0x1B, 0x01, 0, 0, 'z', 0, 'q'});
    // Little-endian units a, U+00E4 and U+011B are followed by a zero unit, so 8 bytes are
    // consumed, the terminator included.
    EXPECT_EQ(writer_.PrintUnicodeZString(&p, 20, kDumpLittleEndian), 1);
    EXPECT_EQ(p.CursorOffset(), 8u);
    EXPECT_EQ(Lines(Text())[0], "a\u00E4\u011B");
    // An odd length: the last byte belongs to the field, not to the text.
    EXPECT_EQ(writer_.PrintUnicodeString(&p, 3, kDumpLittleEndian), 1);
    EXPECT_EQ(Lines(Text())[1], "z");
    // The hex line shows all three bytes, the odd one included.
    EXPECT_EQ(Lines(Hex())[1], "0008: 7A 00 71");
    EXPECT_EQ(p.BytesLeft(), 0u);
    // Big-endian without terminator.
    CPacket& q = Load({0, 'a', 0, 'b'});
    // Big-endian a and b fill the 4-byte maximum without a zero unit, so the Z form fails. The
    // counted form prints them with no line end, leaving ab as the open last line.
    EXPECT_EQ(writer_.PrintUnicodeZString(&q, 4, 0), 0);
    EXPECT_EQ(writer_.PrintUnicodeString(&q, 4, kDumpNoLineEnd), 1);
    EXPECT_EQ(Lines(Text()).back(), "ab");
}

TEST_F(DumpWriterTest, PacketBytesNeverReachThePaneRaw) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    CPacket& p = Load(all);
    // The 128 bytes cover every ASCII value. Bytes outside 0x20 to 0x7E print as dots, and
    // escaping the backslash and braces keeps the RTF in printable ASCII.
    EXPECT_TRUE(writer_.PrintString(&p, 128, 0));
    // The remaining 128 bytes, all above 0x7E, dump as dots. The first text row holds 16 of them,
    // split into two groups of eight.
    writer_.DumpBytes(0, &p, 0, 16, 2);
    for (const char c : text_.Text()) {
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << static_cast<int>(static_cast<uint8_t>(c));
    }
    std::string expected;
    // Printable ASCII stays as itself and every other byte becomes a dot.
    for (int i = 0; i < 128; ++i) expected += (i >= 0x20 && i <= 0x7E) ? char(i) : '.';
    EXPECT_EQ(Lines(Text())[0], expected);
    EXPECT_EQ(Lines(Text())[1], "........  ........");

    rtfstream s;
    const uint8_t bytes[] = {'a', '\\', '{', '}', '\t', 0, 0x7F, 0xE4};
    // Reset leaves the stream with its font-size header, which the expected text starts with.
    s.Reset();
    CDumpWriter::EscapeText(s, bytes);
    CDumpWriter::EscapeTextKeepTabs(s, bytes);
    // EscapeText turns the tab into a dot, and EscapeTextKeepTabs turns it into \tab. NUL, 0x7F
    // and 0xE4 become dots in both.
    EXPECT_EQ(s.Text(), "\\fs20 a\\\\\\{\\}....a\\\\\\{\\}\\tab ...");
}

// Escaping goes sixteen bytes at a time, or as two overlapping halves of
// eight: every length and every position of a byte that needs escaping gives
// what a byte-by-byte escape gives.
TEST_F(DumpWriterTest, EscapedTextEqualsTheByteByByteForm) {
    // Reference escape: backslash and braces gain a backslash, a tab becomes \tab only when tabs
    // are kept, and every other byte outside 0x20 to 0x7E becomes a dot.
    const auto byteByByte = [](const std::vector<uint8_t>& bytes, bool keepTabs) {
        std::string out;
        for (const uint8_t b : bytes) {
            if (b == '\\' || b == '{' || b == '}') {
                out += '\\';
                out += static_cast<char>(b);
            } else if (keepTabs && b == '\t') {
                out += "\\tab ";
            } else {
                out += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
            }
        }
        return out;
    };
    const uint8_t special[] = {'\\', '{', '}', '\t', 0x00, 0x7F, 0x80, 0xFF};
    rtfstream s;
    // Sizes up to 40 cover empty input, lengths below 8 and below 16, two full blocks of sixteen
    // and the tails after them.
    for (size_t size = 0; size <= 40; ++size) {
        std::vector<uint8_t> bytes(size);
        // The filler bytes 0x30 to 0x57 are printable and none needs escaping, so any difference
        // comes from the injected byte.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0x30 + i);
        for (size_t at = 0; at <= size; ++at) {
            for (const uint8_t c : special) {
                std::vector<uint8_t> case_ = bytes;
                // When at equals size, the filler is left unchanged.
                if (at < size) case_[at] = c;
                for (const bool keepTabs : {false, true}) {
                    s.Clear();
                    // Clear leaves a header in the stream; its length is measured so that only the
                    // escaped bytes are compared.
                    const size_t header = s.Text().size();
                    if (keepTabs) {
                        CDumpWriter::EscapeTextKeepTabs(s, case_);
                    } else {
                        CDumpWriter::EscapeText(s, case_);
                    }
                    ASSERT_EQ(s.Text().substr(header), byteByByte(case_, keepTabs))
                        << "size " << size << " at " << at << " byte " << int(c);
                }
            }
        }
    }
}

TEST_F(DumpWriterTest, ByteDumpLayout) {
    std::vector<uint8_t> frame(30);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>('A' + i);
    CPacket& p = Load(frame);
    // The logical end at 25 stops the dump before the last five frame bytes.
    p.SetLogicalLength(25);
    writer_.RaiseIndent();
    // Rows hold 20 bytes in two groups of ten, three spaces apart on the hex pane and two on the
    // text pane. Rows start at decimal offsets 0000 and 0020. With indentation 1, kDumpIndentBlock
    // puts the characters after two tabs.
    EXPECT_EQ(writer_.DumpBytes(kDumpIndentBlock, &p, 0, 20, 2), 1);
    EXPECT_EQ(p.CursorOffset(), 25u);
    const std::vector<std::string> hex = Lines(Hex());
    EXPECT_EQ(hex[0], "0000: 41 42 43 44 45 46 47 48 49 4A   4B 4C 4D 4E 4F 50 51 52 53 54");
    EXPECT_EQ(hex[1], "0020: 55 56 57 58 59");
    const std::vector<std::string> text = Lines(Text());
    EXPECT_EQ(text[0], "\t\tABCDEFGHIJ  KLMNOPQRST");
    EXPECT_EQ(text[1], "\t\tUVWXY");
    // DumpBytes leaves the indentation as it found it.
    EXPECT_EQ(writer_.Indentation(), 1);
    // The characters are written in the hex font, the text font comes back.
    EXPECT_NE(std::string(text_.Text()).find("\\f1 \\tab"), std::string::npos);
    EXPECT_EQ(text_.FontIndex(), 0);

    writer_.SetDetailLevel(5);
    p.SetLogicalLength(5);
    // At level 5 a dump at level 10 is hidden, yet it still consumes the five bytes up to the new
    // logical end.
    EXPECT_EQ(writer_.DumpBytesAtLevel(10, &p, 0), 1);  // hidden: consumed all the same
    EXPECT_EQ(p.BytesLeft(), 0u);
    // The three entries are the two dump rows and the empty string after the final newline, so the
    // hidden dump added no line.
    EXPECT_EQ(Lines(Text()).size(), 3u);
}

TEST_F(DumpWriterTest, ErrorLines) {
    writer_.RaiseIndent();
    // PrintError returns 0, so a dump function can return it directly as its result, as DumpTcp
    // does.
    EXPECT_EQ(writer_.PrintError(kErrHeaderCorrupted, "Expected 0xEFFF"), 0);
    // Code 42 has no message of its own and prints as Unknown error.
    EXPECT_EQ(writer_.PrintError(42, {}, true), 0);
    EXPECT_EQ(writer_.Indentation(), 0);
    // With errors hidden, this call prints nothing but still returns 0.
    writer_.SetErrorsShown(false);
    EXPECT_EQ(writer_.PrintError(kErrUnexpectedEnd), 0);
    // Each error follows a blank line. The first still carries the raised indent, the second has
    // none, and Indentation() is 0 after both.
    EXPECT_EQ(Text(),
              "\n\tERROR - Header corrupted - Expected 0xEFFF\n\nERROR - Unknown error\n\n");
    EXPECT_EQ(Lines(Hex()).size(), Lines(Text()).size());
    EXPECT_NE(std::string(text_.Text()).find("\\cf2 ERROR - Header"), std::string::npos);
    // The colour is back to 0 after the error lines.
    EXPECT_EQ(text_.Color(), 0);
}

TEST_F(DumpWriterTest, AlignPanesPadsTheShorterPaneFromItsStream) {
    // Three text lines against five hex lines; an escaped "\par" in packet
    // text is no line end.
    const uint8_t looksLikeALineEnd[] = {'\\', 'p', 'a', 'r', ' '};
    // EscapeText writes the backslash as \\, so these five packet bytes stay text. The two real
    // \par ends give the text pane three lines against the hex pane's five.
    CDumpWriter::EscapeText(text_, looksLikeALineEnd);
    text_ << "\\par \\par ";
    hex_ << "\\par \\par \\par \\par ";
    writer_.AlignPanes();
    EXPECT_EQ(textControl_.LineCount(), 5);
    EXPECT_EQ(hexControl_.LineCount(), 5);
    EXPECT_EQ(textControl_.PlainText(), "\\par \n\n\n\n");
    // AlignPanes also flushes both streams to their controls.
    EXPECT_TRUE(text_.Flushed());
    EXPECT_TRUE(hex_.Flushed());
}

TEST_F(DumpWriterTest, ResetStartsEveryDumpTheSameWay) {
    DumpWriterSettings settings;
    settings.textFont = "Liberation Sans";
    settings.hexFont = "Liberation Mono";
    settings.fontSize = 12;
    settings.startOffset = 100;
    settings.blackAndWhite = true;
    settings.detailLevel = 5;
    CDumpWriter w(text_, hex_, settings);
    EXPECT_EQ(w.GetDetailLevel(), 5);
    // The constructor writes the same header to both panes. RTF \fs counts half-points, so a font
    // size of 12 appears as \fs24.
    EXPECT_EQ(text_.Text(), "\\fs20 \\f0 \\fs24 \\sl288 ");
    EXPECT_EQ(hex_.Text(), "\\fs20 \\f0 \\fs24 \\sl288 ");
    // Only the text font goes into the text stream's font table.
    EXPECT_EQ(text_.FontTable(), std::vector<std::string>{"Liberation Sans"});
    // blackAndWhite turns colour output off.
    EXPECT_FALSE(text_.ColorOutput());
    w.SetSeparator(":\\tab ");
    w.RaiseIndent();
    w.SetErrorsShown(false);
    w.SetIndentOn(false);
    CPacket& p = Load({1, 2});
    EXPECT_TRUE(w.PrintField8(&p, "A", 0));
    // Reset undoes the separator, indent, error and offset changes made above, and restarts the
    // offset at startOffset.
    w.Reset();
    EXPECT_EQ(w.Offset(), 100);
    EXPECT_EQ(w.Indentation(), 0);
    EXPECT_TRUE(w.ErrorsShown());
    EXPECT_EQ(w.Separator(), " ");
    w.RaiseIndent();
    EXPECT_TRUE(w.PrintField8(&p, "B", 0));
    // The byte at frame offset 1 shows as 0100, because the writer's offset restarted at 100 and
    // does not follow the cursor.
    EXPECT_EQ(Lines(Hex())[0], "0100: 02");
    EXPECT_EQ(Lines(Text())[0], "\tB 2");

    // Only the change from 5 to 0 reports 1; the unchanged 5 and the values 11 and -1 give 0.
    EXPECT_EQ(w.SetDetailLevel(5), 0);
    EXPECT_EQ(w.SetDetailLevel(11), 0);
    EXPECT_EQ(w.SetDetailLevel(-1), 0);
    EXPECT_EQ(w.SetDetailLevel(0), 1);
    settings.offsetsShown = false;
    w.SetSettings(settings);
    w.Reset();
    EXPECT_EQ(w.GetDetailLevel(), 0);  // the writer's own since the menu chose it
    CPacket& q = Load({3});
    EXPECT_TRUE(w.PrintField8(&q, "C", 0));
    // With offsetsShown false, hex lines carry no offset prefix.
    EXPECT_EQ(Lines(Hex())[0], "03");
}

TEST_F(DumpWriterTest, TextLinesAndNotes) {
    writer_.SetDetailLevel(5);
    writer_.PrintTitle("Title {x}", RtfColorRed);
    writer_.RaiseIndent();
    // Level 10 exceeds the detail level of 5, so this line, the level-10 note and the level-10
    // line end are all dropped.
    writer_.PrintText(10, "hidden");
    // kDumpNoLineEnd leaves the line open, so the note is appended to it in parentheses after two
    // spaces.
    writer_.PrintText(5 | kDumpNoLineEnd, "Message Type");
    writer_.AppendNote("Control Message");
    writer_.AppendNoteAt(10, "hidden note");
    writer_.EndLineAt(10);
    writer_.EndLine(RtfColorBlack);
    writer_.PrintText(kDumpNoIndent, "tab\there");
    EXPECT_EQ(Text(), "Title {x}\n\tMessage Type  (Control Message)\ntab\there\n");
    // Four entries means three lines plus the trailing empty string, so the hidden calls added no
    // hex lines either.
    EXPECT_EQ(Lines(Hex()).size(), 4u);
    EXPECT_NE(std::string(text_.Text()).find("Title \\{x\\}"), std::string::npos);
}

// Value-to-name table ended by an empty row.
constexpr ValueNameRow kTypes[] = {{1, "Unique"}, {2, "Group"}, {}};

TEST_F(DumpWriterTest, MaskedFieldNamesTheMaskedValue) {
    CPacket& p = Load({0x31, 0x33});
    uint32_t out = 0;
    // The mask keeps 0x31 & 0x0F = 1, named Unique, but the line shows the whole byte as 49, while
    // out gets the masked 1.
    EXPECT_EQ(writer_.PrintMaskedField(&p, {1, 0, 0x0F, "Type", kTypes}, &out), 1);
    EXPECT_EQ(out, 1u);
    // 0x33 & 0x0F = 3 has no row, so no name follows the hex value 33; out still gets the masked
    // 3.
    EXPECT_EQ(writer_.PrintMaskedField(&p, {1, kDumpHex, 0x0F, "Type", kTypes}, &out), 1);
    EXPECT_EQ(out, 3u);
    EXPECT_EQ(Text(), "Type 49  (Unique)\nType 33\n");
}

// --- Bit groups ---

constexpr BitGroup kFragmentation[] = {
    {nullptr, 1, 10},  // reserved: no names, shows nothing
    {nullptr, 1, 5, 0, nullptr, PackedNames("may\0don't"), "fragment"},
    {nullptr, 1, 5, 0, nullptr, PackedNames("last fragment\0more fragments")},
    {"Fragment Offset", 13, 5, kGroupDecimal},
    {}};

TEST_F(DumpWriterTest, BitGroupsGatherNamesAndStartLinesForLabels) {
    // 0x4005 is 16389: reserved bit 0, the next bit 1 picking "don't" plus suffix fragment, the
    // next 0 picking "last fragment", and the 13-bit offset 5. Names are packed, zero-separated
    // and indexed by the group's value.
    CPacket& p = Load({0x40, 0x05, 0x45});
    uint32_t reserved = 9, dont = 9, more = 9, offset = 9;
    EXPECT_EQ(writer_.PrintBitFields(&p, 2, "Fragmentation", 10, kFragmentation,
                                     {&reserved, &dont, &more, &offset}),
              1);
    EXPECT_EQ(reserved, 0u);
    EXPECT_EQ(dont, 1u);
    EXPECT_EQ(more, 0u);
    EXPECT_EQ(offset, 5u);
    EXPECT_TRUE(writer_.PrintBitFields(&p, 1, "Ver/IHL", 10, kVerIhl));
    // Named groups are gathered into the field's line, and a labelled group gets an indented line
    // of its own whose facing hex line is empty.
    EXPECT_EQ(Text(),
              "Fragmentation 16389  (don't fragment | last fragment)\n"
              "\tFragment Offset 5\n"
              "Ver/IHL 69\n"
              "\tVer 4   Header Length 5  (20 bytes)\n");
    EXPECT_EQ(Lines(Hex()), (std::vector<std::string>{"0000: 40 05", "", "0002: 45", "", ""}));
}

// A 16-bit tag control: a 3-bit priority at level 5, the CFI bit at level 10 and a 12-bit ID at
// level 0.
constexpr BitGroup kVlanTag[] = {
    {"VLAN Prio", 3, 5, kGroupDecimal},
    {nullptr, 1, 10, 0, "CFI - Addressformat", PackedNames("is\0is not"), "canonical"},
    {"VLAN ID", 12, 0, kGroupDecimal},
    {}};

TEST_F(DumpWriterTest, ShownGroupsOfAHiddenFieldAreGrey) {
    writer_.SetDetailLevel(5);
    writer_.RaiseIndent();
    // In 0x6064 the top three bits give priority 3, the CFI bit is 0, and the low 12 bits 0x064
    // give ID 100.
    CPacket& p = Load({0x60, 0x64});
    // The field itself, at level 10, is hidden at detail level 5, but its groups at levels 5 and 0
    // still print, the priority in colour 11.
    EXPECT_EQ(writer_.PrintBitFields(&p, 2, "VLAN Tag", 10, kVlanTag), 1);
    EXPECT_EQ(Text(), "\tVLAN Prio 3\n\tVLAN ID 100\n");
    EXPECT_NE(std::string(text_.Text()).find("\\cf11 \\tab VLAN Prio"), std::string::npos);
    EXPECT_EQ(text_.Color(), 0);
    // The hidden field still consumed both bytes.
    EXPECT_EQ(writer_.Offset(), 2);
    // At level 0 nothing of it is shown at all.
    writer_.SetDetailLevel(0);
    CPacket& q = Load({0x60, 0x64});
    writer_.Reset();
    EXPECT_TRUE(writer_.PrintBitFields(&q, 2, "VLAN Tag", 10, kVlanTag));
    // At level 0 the level-5 priority is dropped and only the level-0 ID remains, with no tab
    // because Reset cleared the indent.
    EXPECT_EQ(Text(), "VLAN ID 100\n");
}

// Four groups over one byte: three single bits and a five-bit type.
constexpr BitGroup kFlags[] = {
    {nullptr, 1, 0, 0, nullptr, PackedNames("Request\0Response")},
    {nullptr, 1, 0, kGroupHighlightNonzero, "Conflict", PackedNames("off\0on")},
    {nullptr, 1, 0, kGroupNewLine, "Paths", PackedNames("not\0 "), "canonicalized"},
    {"Type", 5, 0, kGroupHex, nullptr, PackedNames("zero\0one")},
    {}};

TEST_F(DumpWriterTest, BitGroupNamesWithPrefixSuffixHighlightAndNewLine) {
    // 0xE1 is 1110 0001. The first bit picks Response, and the second turns Conflict on,
    // highlighted because it is nonzero. The third picks the blank name, so Paths and the suffix
    // start a new line, and the low five bits 00001 name Type one.
    CPacket& p = Load({0xE1});
    EXPECT_TRUE(writer_.PrintBitFields(&p, 1, "Flags", kDumpHex, kFlags));
    EXPECT_EQ(Text(),
              "Flags E1  (Response | Conflict on)\n"
              "\tPaths canonicalized\n"
              "\tType 01  (one)\n");
    // The highlighted name is wrapped in colour 8 and colour 0.
    EXPECT_NE(std::string(text_.Text()).find("\\cf8 Conflict on\\cf0 "), std::string::npos);
}

// --- Durations ---

TEST(DurationText, FormsAndUnits) {
    struct Case {
        uint64_t raw;
        DurationUnit unit;
        unsigned form;
        uint32_t flags;
        const char* text;
    };
    // 3661 seconds is 1 hour, 1 minute and 1 second. 90061500 ms is one day of 86400000 ms plus
    // 3661500 ms, shown as 01:01:01.500. With kDurationSigned the wrapped raw value reads as
    // negative, so it prints -5s. The largest value in days prints as a plain count.
    const Case cases[] = {
        {1800, kUnitSeconds, kDurationWords, 0, "30 minutes"},
        {3661, kUnitSeconds, kDurationWords, 0, "1 hour, 1 minute, 1 second"},
        {86400, kUnitSeconds, kDurationWords, 0, "1 day"},
        {2, kUnitDays, kDurationWords, 0, "2 days"},
        {1500, kUnitMicroseconds, kDurationWords, 0, "1.5 milliseconds"},
        {61250, kUnitMilliseconds, kDurationWords, 0, "1 minute, 1.25 seconds"},
        {7, kUnitNanoseconds, kDurationWords, 0, "7 nanoseconds"},
        {0, kUnitSeconds, kDurationWords, 0, "0 seconds"},
        {90061500, kUnitMilliseconds, kDurationClock, 0, "1 day, 01:01:01.500"},
        {3600, kUnitSeconds, kDurationClock, 0, "01:00:00"},
        {1500, kUnitMicroseconds, kDurationClock, 0, "00:00:00.001500"},
        {3725, kUnitSeconds, kDurationCompact, 0, "1h 2min 5s"},
        {250, kUnitMilliseconds, kDurationCompact, 0, "250ms"},
        {static_cast<uint64_t>(-5), kUnitSeconds, kDurationCompact, kDurationSigned, "-5s"},
        {static_cast<uint64_t>(-90), kUnitMinutes, 5, kDurationSigned, "-1 hour, 30 minutes"},
        {5, kUnitUnknown, kDurationWords, 0, "?"},
        {~0ull, kUnitDays, kDurationWords, 0, "18446744073709551615 days"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDuration(c.raw, c.unit, c.form, c.flags).View(), c.text) << c.text;
    }
}

TEST_F(DumpWriterTest, DurationFields) {
    // Five 2-byte fields and one 1-byte field, 11 bytes in all: 0x0708 is 1800, four zero fields
    // follow, and the last byte is 5 hours.
    CPacket& p = Load({0x07, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0x05});
    uint64_t out = 0;
    // kDurationShowRaw prints the raw count and unit before the words in parentheses, and the
    // decoded value goes to out.
    EXPECT_TRUE(writer_.PrintDurationField(
        &p, "Lifetime", 0, DurationWord(2, kUnitSeconds, 0, kDurationShowRaw), &out));
    EXPECT_EQ(out, 1800u);
    // A zero duration prints as the raw 0 s unless kDurationShowZero asks for the words.
    EXPECT_TRUE(writer_.PrintDurationField(&p, "Zero", 0, DurationWord(2, kUnitSeconds)));
    EXPECT_TRUE(writer_.PrintDurationField(&p, "Zero", 0,
                                           DurationWord(2, kUnitSeconds, 0, kDurationShowZero)));
    EXPECT_TRUE(writer_.PrintDurationField(
        &p, "Zero", 0, DurationWord(2, kUnitMilliseconds, 0, kDurationShowRaw)));
    // An unknown unit prints ? after the raw value.
    EXPECT_TRUE(writer_.PrintDurationField(&p, "Odd", 0, DurationWord(2, kUnitUnknown)));
    EXPECT_TRUE(
        writer_.PrintDurationField(&p, "TTL", 0, DurationWord(1, kUnitHours, kDurationClock)));
    EXPECT_EQ(Text(),
              "Lifetime 1800 s  (30 minutes)\n"
              "Zero 0 s\n"
              "Zero 0 seconds\n"
              "Zero 0 ms\n"
              "Odd 0 ?\n"
              "TTL 05:00:00\n");
    EXPECT_EQ(p.BytesLeft(), 0u);
}

// --- Addresses ---

TEST_F(DumpWriterTest, LayerAddressLinesShowWhatTheInfosHold) {
    const InfoPtr named = MakeInfo<CMacAddrInfo>("000C29010203", "VMware_01:02:03", "gateway");
    // The user name equals the system name here, and both differ from the raw text.
    const InfoPtr vendor =
        MakeInfo<CMacAddrInfo>("000C29010203", "VMware_01:02:03", "VMware_01:02:03");
    const InfoPtr plain = MakeInfo<CMacAddrInfo>("000C29010203", "000C29010203", "000C29010203");
    const InfoPtr netbios = MakeInfo<CNetBIOSAddrInfo>("raw", "SERVER{1}:20", "fileserver");
    CMacAddrInfoDummy placeholder;
    struct Case {
        IF_AddressInfo* info;
        const char* line;
    };
    // The user name is shown in parentheses whenever it differs from the raw text. A NetBIOS entry
    // shows its system name in place of the hex bytes, and placeholder or null infos leave the
    // plain hex address.
    const Case cases[] = {
        {named.get(), "Dest\t000C29010203  (gateway)"},
        {vendor.get(), "Dest\t000C29010203  (VMware_01:02:03)"},
        {plain.get(), "Dest\t000C29010203"},
        {netbios.get(), "Dest\tSERVER{1}:20  (fileserver)"},
        {&placeholder, "Dest\t000C29010203"},
        {nullptr, "Dest\t000C29010203"},
    };
    for (const Case& c : cases) {
        CPacket& p = Load({0x00, 0x0C, 0x29, 0x01, 0x02, 0x03});
        // The writer takes the layer-2 destination name from the packet's decode info; it is set
        // back to null after each case.
        p.decodeInfo->l2Destination = c.info;
        writer_.Reset();
        EXPECT_EQ(writer_.PrintL2DestAddress(&p, 6, SelectDestColor), 1);
        EXPECT_EQ(Lines(Text())[0], c.line);
        EXPECT_EQ(Lines(Hex())[0], "0000: 00 0C 29 01 02 03");
        EXPECT_EQ(p.BytesLeft(), 0u);
        p.decodeInfo->l2Destination = nullptr;
    }
    // The style comes first, the offset prefix stays black.
    EXPECT_EQ(hex_.Text().substr(hex_.Text().find("\\cf6 ")),
              "\\cf6 \\cf0 0000: \\cf6 00 0C 29 01 02 03\\par ");
}

TEST_F(DumpWriterTest, NetworkAddressesTakeTheirNamesFromTheDatabase) {
    const InfoPtr router = MakeInfo<CIp4AddrInfo>("192.168.0.1", "192.168.0.1", "router");
    const InfoPtr same = MakeInfo<CIp4AddrInfo>("192.168.0.1", "192.168.0.1", "192.168.0.1");
    CIp4AddrInfoDummy placeholder;
    FakeLookup lookup;
    // The writer asks this lookup for network-address names, so every address below gets the
    // current answer.
    writer_.SetAddressLookup(&lookup);
    const std::vector<uint8_t> ip = {192, 168, 0, 1};

    lookup.answer = router.get();
    CPacket& p = Load(ip);
    EXPECT_TRUE(writer_.PrintIp4Address(&p, "Gateway", 0));
    // Without kDumpLabelInline the label takes a line of its own and the address follows indented.
    // The hex pane therefore shows an empty line, the bytes, and the trailing empty entry.
    EXPECT_EQ(Text(), "Gateway\n\t192.168.0.1  (router)\n");
    EXPECT_EQ(Lines(Hex()), (std::vector<std::string>{"", "0000: C0 A8 00 01", ""}));

    struct Case {
        IF_AddressInfo* answer;
        uint32_t format;
        const char* text;
    };
    // kDumpLabelTab puts a tab after the label and kDumpNoAddrName drops the name. A name equal to
    // the address, a placeholder or null shows no name.
    const Case cases[] = {
        {router.get(), kDumpLabelInline, "Gateway 192.168.0.1  (router)"},
        {router.get(), kDumpLabelInline | kDumpLabelTab, "Gateway\t192.168.0.1  (router)"},
        {router.get(), kDumpLabelInline | kDumpNoAddrName, "Gateway 192.168.0.1"},
        {same.get(), kDumpLabelInline, "Gateway 192.168.0.1"},
        {&placeholder, kDumpLabelInline, "Gateway 192.168.0.1"},
        {nullptr, kDumpLabelInline, "Gateway 192.168.0.1"},
    };
    for (const Case& c : cases) {
        lookup.answer = c.answer;
        CPacket& q = Load(ip);
        writer_.Reset();
        EXPECT_TRUE(writer_.PrintIp4Address(&q, "Gateway", c.format));
        EXPECT_EQ(Lines(Text())[0], c.text);
    }

    lookup.answer = router.get();
    CPacket& v6 = Load({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    writer_.Reset();
    EXPECT_TRUE(writer_.PrintIp6Address(&v6, "Target", kDumpLabelInline));
    // IPv6 prints in compressed form with uppercase hex digits.
    EXPECT_EQ(Lines(Text())[0], "Target 2001:DB8::1  (router)");

    const InfoPtr mac =
        MakeInfo<CMacAddrInfo>("000C29010203", "VMware_01:02:03", "VMware_01:02:03");
    lookup.answer = mac.get();
    CPacket& bytes = Load({0x00, 0x0C, 0x29, 0x01, 0x02, 0x03, 0xAA, 0xBB});
    writer_.Reset();
    // A 6-byte field is looked up as a MAC address and gets its name.
    EXPECT_TRUE(writer_.PrintBytes(&bytes, "Unit ID", 6, kDumpLabelInline));
    // Records the lookups so far, so the next call can be shown to add none.
    const int before = lookup.lookups;
    EXPECT_TRUE(writer_.PrintBytes(&bytes, "Other", 2, kDumpLabelInline));
    EXPECT_EQ(lookup.lookups, before);  // only 6-byte fields are MAC addresses
    EXPECT_EQ(Text(), "Unit ID 000C29010203  (VMware_01:02:03)\nOther AABB\n");

    CPacket& tag = Load({0x20, 0x64});
    // The two bytes at the cursor form tag control 0x2064, which is passed to LookupVLanId.
    EXPECT_EQ(writer_.FindVLanInfoAt(&tag), mac.get());
    EXPECT_EQ(lookup.lastTag, 0x2064);
    tag.Advance(1);
    // With one byte left there is no tag to read, so no info is returned.
    EXPECT_EQ(writer_.FindVLanInfoAt(&tag), nullptr);
}

}  // namespace
