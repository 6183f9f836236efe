/*
 * Tests the TCP/UDP library through a TestDecodeManager that loads it together with the DNS
 * library. It covers how info_TCP and info_UDP pick transport and application layer names from the
 * ports, and the rejection of short or damaged headers. It also checks the descriptor parenting
 * done on the libraries-ready event, and exact text and hex dumps including options and the
 * hand-over to DNS. Tcp and Udp write the headers as hex strings.
 */
#include "decode/libraries/tcp_udp.h"

#include <gtest/gtest.h>

#include <string>

#include "decode/libraries/dns.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

// Each entry pairs a library's info block with its function table; building the manager from both
// makes the DNS descriptor available for hand-over.
const omDecodeLibEntry kTcpUdp{&kTcpUdpLibInfo, &kTcpUdpLibFuncs};
const omDecodeLibEntry kDns{&kDnsLibInfo, &kDnsLibFuncs};

// A TCP header without options from `source` to `destination` (hex ports)
// with the given offset-and-flags word.
std::string Tcp(const std::string& source, const std::string& destination,
                const std::string& offsetAndFlags = "5010") {
    // 20 bytes: ports, sequence 1, acknowledgement 2, offset-and-flags, window 0x2000, zero
    // checksum and zero urgent pointer. The default 5010 is data offset 5 (20 bytes) with ACK;
    // 5002 is SYN and 5005 is FIN plus RST.
    return source + destination + "00000001 00000002" + offsetAndFlags + "2000 0000 0000";
}

std::string Udp(const std::string& source, const std::string& destination) {
    // Eight bytes: ports, length 8 and a zero checksum.
    return source + destination + "0008 0000";
}

// The ports the shipped port files name: TCP 80 HTTP, 1863 MSNP, 443 HTTPS;
// UDP 53 DNS, 69 TFTP, 1900 SSDP; neither file names 4000 or 5000.
class TcpUdpLibrary : public ::testing::Test {
  protected:
    // Each test starts with both libraries loaded.
    void SetUp() override { manager_.Load(); }

    TestDecodeManager manager_{{&kTcpUdp, &kDns}};
    // The panes carry the manager so a dump can hand over to a loaded library.
    DumpPanes panes_{&manager_};
};

struct PortCase {
    const char* what;
    omInfoFunc info;
    std::string header;
    const char* transport;  // "" when the library leaves IP's descriptor
    const char* higher;
};

// Ports are hex: 0406 is 1030, 0050 is 80, 0747 is 1863, 0FA0 is 4000, 1388 is 5000, 0035 is 53,
// 0045 is 69 and 076C is 1900. For TCP, port 80 beats 1863 on either side; otherwise the
// destination's entry is used, then the source's. For UDP the destination's UDP entry wins even
// over a server source port, and TCP-file names are used as well. UDP leaves the transport name
// empty, while the TCP flags name the transport layer.
TEST_F(TcpUdpLibrary, ChoosesTheApplicationByPort) {
    using DecodeTCP_UDP::info_TCP;
    using DecodeTCP_UDP::info_UDP;
    const PortCase cases[] = {
        {"SYN from a client port to 80", info_TCP, Tcp("0406", "0050", "5002"), "TCP - Synch",
         "HTTP"},
        {"FIN wins over RST", info_TCP, Tcp("0406", "0050", "5005"), "TCP - Final", "HTTP"},
        {"RST alone", info_TCP, Tcp("0406", "0050", "5004"), "TCP - Reset", "HTTP"},
        {"server reply: the well-known source port wins", info_TCP, Tcp("0050", "0747"),
         "TCP - Data", "HTTP"},
        {"client to server: the destination wins", info_TCP, Tcp("0747", "0050"), "TCP - Data",
         "HTTP"},
        {"source port when the destination has no entry", info_TCP, Tcp("0747", "0FA0"),
         "TCP - Data", "MSNP"},
        {"no entry for either port", info_TCP, Tcp("0FA0", "1388"), "TCP - Data",
         "TCP - Other Ports"},
        {"UDP entry of the destination", info_UDP, Udp("1388", "0045"), "", "TFTP"},
        {"UDP destination entry wins over a server source port", info_UDP, Udp("0035", "076C"), "",
         "SSDP"},
        {"TCP name of the destination port", info_UDP, Udp("1388", "0050"), "", "HTTP"},
        {"server reply named in the TCP file", info_UDP, Udp("0050", "1388"), "", "HTTP"},
        {"UDP entry of the source port", info_UDP, Udp("076C", "1388"), "", "SSDP"},
        {"no entry for either port", info_UDP, Udp("0FA0", "1388"), "", "UDP - Other Ports"},
    };
    for (const PortCase& c : cases) {
        TestPacket packet(Bytes(c.header));
        EXPECT_EQ(c.info(packet.get()), 1) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerHigher), c.higher) << c.what;
    }
}

// A data offset below 5, a 19-byte header (38 hex digits) and a 7-byte UDP header each make info
// return 0 and set both layers to "?".
TEST_F(TcpUdpLibrary, ShortOrDamagedHeadersMarkTheTransportUnknown) {
    const PortCase cases[] = {
        {"TCP data offset 4", DecodeTCP_UDP::info_TCP, Tcp("0406", "0050", "4010"), "?", "?"},
        {"TCP header of 19 bytes", DecodeTCP_UDP::info_TCP, Tcp("0406", "0050").substr(0, 38), "?",
         "?"},
        {"UDP header of 7 bytes", DecodeTCP_UDP::info_UDP, "0035 0035 0008 00", "?", "?"},
    };
    for (const PortCase& c : cases) {
        TestPacket packet(Bytes(c.header));
        EXPECT_EQ(c.info(packet.get()), 0) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerHigher), c.higher) << c.what;
    }
}

// Options cut off by the capture: the cursor stops at the frame end and the
// ports still classify.
TEST_F(TcpUdpLibrary, OptionsBeyondTheCaptureStillClassifyByPort) {
    // F010 claims 60 header bytes but only 24 exist; info still returns 1 and picks HTTP, and the
    // cursor stops at the frame end.
    TestPacket packet(Bytes(Tcp("0406", "0050", "F010") + "020405B4"));
    EXPECT_EQ(DecodeTCP_UDP::info_TCP(packet.get()), 1);
    EXPECT_EQ(packet.LayerName(kLayerHigher), "HTTP");
    EXPECT_EQ(packet->BytesLeft(), 0u);
}

TEST_F(TcpUdpLibrary, LoadingParentsTheSegmentDescriptors) {
    // Without the IP library there is no "TCP" descriptor to parent them to.
    EXPECT_EQ(manager_.FindProtocol("TCP - Data")->parent, nullptr);
    // These stand for IP's TCP and UDP entries. After the event the segment descriptors hang under
    // them, tcp.info becomes info_TCP and the DNS descriptor gets info_DNS, while event number 2
    // returns 0.
    omDecodeDataElem tcp("TCP", "TCP");
    omDecodeDataElem udp("UDP", "UDP");
    manager_.RegisterProtocolArray({"IP", 1, sizeof(omDecodeDataElem), &tcp});
    manager_.RegisterProtocolArray({"IP", 1, sizeof(omDecodeDataElem), &udp});
    DecodeTCP_UDP::event_call(kDecodeEventLibrariesReady, nullptr);
    EXPECT_EQ(manager_.FindProtocol("TCP - Synch")->parent, &tcp);
    EXPECT_EQ(manager_.FindProtocol("TCP - Other Ports")->parent, &tcp);
    EXPECT_EQ(manager_.FindProtocol("UDP - Other Ports")->parent, &udp);
    EXPECT_EQ(tcp.info, DecodeTCP_UDP::info_TCP);
    EXPECT_EQ(manager_.FindProtocol("DNS")->info, DecodeDNS::info_DNS);
    EXPECT_EQ(DecodeTCP_UDP::event_call(2, nullptr), 0);
}

TEST_F(TcpUdpLibrary, TcpDumpWithOptions) {
    // From 80 to 1030, F012 gives data offset 15 (60 bytes) with SYN and ACK, and checksum 1234
    // prints as 4660. The 40 option bytes are MSS 05B4 = 1460, NOP, window scale 7, SACK
    // permitted, a 10-byte timestamp, NOP, option 19 of length 18 with 16 signature bytes, and end
    // of list. 41 42 has no HTTP decoder and shows as remaining data.
    TestPacket packet(
        Bytes("0050 0406 00000001 00000002 F012 FFFF 1234 0000"
              "020405B4 01 030307 0402 080A 00000001 00000000 01"
              "1312 0102030405060708090A0B0C0D0E0F10 00"
              "4142"));
    DecodeTCP_UDP::info_TCP(packet.get());
    EXPECT_EQ(panes_.Run(*packet, DecodeTCP_UDP::dump_TCP), 1);
    EXPECT_EQ(panes_.Text(),
              "TCP - Transmission Control Protocol\n"
              "\tSrc Port 80  (HTTP - Hyper-Text Transfer Protocol)\n"
              "\tDest Port 1030\n"
              "\tSeq Number 1\n"
              "\tAck Number 2\n"
              "\tOffset and Flags 61458\n"
              "\t\tData Offset 15  (60 bytes)  (Not urgent | Ack on | Push off)\n"
              "\t\tReset off | Synch on | Final off\n"
              "\tWindow Size 65535\n"
              "\tChecksum 4660\n"
              "\tUrgent Pointer 0\n"
              "\tOptions:\n"
              "\t\t2 Maximum Segment Size 1460\n"
              "\t\t1 No operation\n"
              "\t\t3 Window Scale Factor 7\n"
              "\t\t4 SACK permitted\n"
              "\t\t8 Timestamp\n"
              "\t\t\tTimestamp Value 1\n"
              "\t\t\tTimestamp Echo Reply 0\n"
              "\t\t1 No operation\n"
              "\t\t19 MD5 Signature\n"
              "\t\t\t..........  ......\n"
              "\t\t0 End of option list\n"
              "\n"
              "No decoder available  (HTTP)\n"
              "\n"
              "Remaining Data\n"
              "AB\n"
              "\n"
              "\n");
    // Hex pane offsets are decimal (0018 plus two bytes gives 0020), and every text line, empty
    // ones too, has a matching hex line.
    EXPECT_EQ(panes_.Hex(),
              "\n"
              "0000: 00 50\n"
              "0002: 04 06\n"
              "0004: 00 00 00 01\n"
              "0008: 00 00 00 02\n"
              "0012: F0 12\n"
              "\n"
              "\n"
              "0014: FF FF\n"
              "0016: 12 34\n"
              "0018: 00 00\n"
              "\n"
              "0020: 02 04 05 B4\n"
              "0024: 01\n"
              "0025: 03 03 07\n"
              "0028: 04 02\n"
              "0030: 08 0A\n"
              "0032: 00 00 00 01\n"
              "0036: 00 00 00 00\n"
              "0040: 01\n"
              "0041: 13 12\n"
              "0043: 01 02 03 04 05 06 07 08 09 0A   0B 0C 0D 0E 0F 10\n"
              "0059: 00\n"
              "\n"
              "\n"
              "\n"
              "\n"
              "0060: 41 42\n"
              "\n"
              "\n");
}

TEST_F(TcpUdpLibrary, TcpOptionThatCannotBePrintedEndsTheDump) {
    // No operation, then a Maximum Segment Size of length 5.
    TestPacket packet(Bytes(Tcp("0406", "0050", "7010") + "01 020505B4 00 0000"));
    // Data offset 7 leaves 8 option bytes. The MSS with length 5 cannot be printed, so the dump
    // returns 0, reports the TCP options error and shows the seven bytes from that option on as
    // remaining data.
    EXPECT_EQ(panes_.Run(*packet, DecodeTCP_UDP::dump_TCP), 0);
    EXPECT_EQ(panes_.Text(),
              "TCP - Transmission Control Protocol\n"
              "\tSrc Port 1030\n"
              "\tDest Port 80  (HTTP - Hyper-Text Transfer Protocol)\n"
              "\tSeq Number 1\n"
              "\tAck Number 2\n"
              "\tOffset and Flags 28688\n"
              "\t\tData Offset 7  (28 bytes)  (Not urgent | Ack on | Push off)\n"
              "\t\tReset off | Synch off | Final off\n"
              "\tWindow Size 8192\n"
              "\tChecksum 0\n"
              "\tUrgent Pointer 0\n"
              "\tOptions:\n"
              "\t\t1 No operation\n"
              "\n"
              "ERROR - Decode error - TCP options\n"
              "\n"
              "Remaining Data\n"
              ".......\n"
              "\n"
              "\n");
}

TEST_F(TcpUdpLibrary, UdpDumpHandsOverToTheServerPort) {
    // From DNS port 53 to SSDP port 1900: classified by 1900, printed as 53.
    TestPacket packet(Bytes(Udp("0035", "076C") + "1234 8180 0000 0000 0000 0000"));
    // Info classifies by the destination's UDP entry (1900), but the dump hands over to DNS by
    // source port 53. At the common level, only the header and "DNS Response" of the 12-byte
    // message are printed.
    DecodeTCP_UDP::info_UDP(packet.get());
    EXPECT_EQ(packet.LayerName(kLayerHigher), "SSDP");
    panes_.writer.SetDetailLevel(kDumpLevelCommon);
    panes_.Run(*packet, DecodeTCP_UDP::dump_UDP);
    EXPECT_EQ(panes_.Text(),
              "UDP - User Datagram Protocol\n"
              "\tSrc Port 53  (DNS - Domain Name System)\n"
              "\tDest Port 1900  (SSDP - Simple Service Discovery)\n"
              "\n"
              "DNS - Domain Name System\n"
              "\tDNS Response\n"
              "\n"
              "\n");
}

}  // namespace
