/*
 * Checks the IP, GRE, ICMP, ICMPv6 and IGMP decode libraries by building frames from hex text,
 * classifying them with the info functions, dumping them and comparing layer names, return values,
 * dump text and manager state. Most tests use the IpLibraries fixture, whose manager loads six
 * library entries. The tunnel and version tests use a built-in manager instead, because they need
 * its address entries and protocol parents. The filter test loads only LAN and IP. Damaged input
 * is checked twice: the classification must end in a "(corrupted)" name, and the dump must end
 * with an ERROR line where the bytes break.
 */
#include "decode/libraries/ip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builtin_manager_fixture.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/gre.h"
#include "decode/libraries/icmp.h"
#include "decode/libraries/icmpv6.h"
#include "decode/libraries/igmp.h"
#include "decode/libraries/lan.h"
#include "decode_library_fixture.h"
#include "ip_frames.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpCase;
using decode_test::DumpPanes;
using decode_test::ExpectDump;
using decode_test::Ip4;
using decode_test::Ip6;
using decode_test::kEthernetIp4;
using decode_test::kEthernetIp6;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

// Each entry pairs a library's info table with its function table; manager_ and the filter test
// pick which of these are loaded.
const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kIp{&kIpLibInfo, &kIpLibFuncs};
const omDecodeLibEntry kGre{&kGreLibInfo, &kGreLibFuncs};
const omDecodeLibEntry kIcmp{&kIcmpLibInfo, &kIcmpLibFuncs};
const omDecodeLibEntry kIcmpv6{&kIcmpv6LibInfo, &kIcmpv6LibFuncs};
const omDecodeLibEntry kIgmp{&kIgmpLibInfo, &kIgmpLibFuncs};

// The IPv4 total length, in hex, of a header of 20 bytes and `payload`.
std::string TotalLength(const std::string& payload) {
    // Bytes parses the hex text, so spaces don't count. For example, "0000 0800" is 4 bytes, which
    // gives 24 and the text "0018". hex holds four digits and the terminator.
    const std::vector<uint8_t> bytes = Bytes(payload);
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04zX", 20 + bytes.size());
    return hex;
}

// The echo is 12 bytes (8 of header, 4 of data), so a 20-byte IPv4 header carrying it has a total
// length of 32, written "0020".
const std::string kEcho = "0800 F7FF 0001 0001 61626364";  // ICMP echo, 4 data bytes
// GRE carrying IPv4 with the routing bit: checksum and offset, one IPv4 source
// route entry of two addresses (the second one next), the null entry.
const std::string kGreSourceRoute = "4000 0800 0000 0000 0800 04 08 C0000201 C0000202 0000 00 00 ";
// Neighbor solicitation with a source link-layer address option of length 1.
const std::string kNeighborSolicitation =
    "8700 0000 00000000 FE800000000000000000000000000002 0101 001122334455";

// gtest builds a fresh fixture for each test, so every test starts from its own manager. The
// corrupted descriptor's name is set before Load.
class IpLibraries : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCorruptedDescriptorName("Corrupted");
        manager_.Load();
    }

    // LAN is listed so that the tests can enter through info_Ethernet and reach IPv4 and IPv6 by
    // EtherType.
    TestDecodeManager manager_{{&kLan, &kIp, &kGre, &kIcmp, &kIcmpv6, &kIgmp}};
};

// ---------------------------------------------------------------------------
// Classification

struct InfoCase {
    // Label printed with each failed expectation.
    const char* what;
    std::string frame;  // from the Ethernet header
    // Expected return of info_Ethernet.
    int result;
    // Expected network and transport layer names; the damaged-header test ignores these fields and
    // checks fixed names instead.
    const char* network;
    const char* transport;
};

TEST_F(IpLibraries, ClassifiesNetworkAndTransportLayers) {
    const std::string hopByHop = "3A00 0000 00000000 ";  // next header ICMPv6, no options
    // Total lengths count the header and everything carried. IP in IP: 20 + 20 + 12 = 52 ("0034").
    // GRE source route: 20 + 24 + 32 = 76 ("004C"). Fragmentation "0010" puts the offset at 16 × 8
    // bytes, so the datagram is not a first fragment and ICMP gets no subtype. IPv6 "0028" is the
    // 8-byte hop-by-hop header plus the 32-byte neighbor solicitation.
    const InfoCase cases[] = {
        {"IPv4 carrying TCP (no decoder)", kEthernetIp4 + Ip4("0014", "06"), 1, "IPv4", "TCP"},
        {"IPv4 echo request", kEthernetIp4 + Ip4("0020", "01") + kEcho, 1, "IPv4", "ICMP - Echo"},
        {"ICMP type without a name", kEthernetIp4 + Ip4("0020", "01") + "1300 0000", 1, "IPv4",
         "L4 ?"},
        // "IP" answers 1 whatever IPv4 found.
        {"protocol 61 has no entry", kEthernetIp4 + Ip4("0014", "3D"), 1, "IPv4", "?"},
        {"IP in IP: the inner protocol",
         kEthernetIp4 + Ip4("0034", "04") + Ip4("0020", "01") + kEcho, 1, "IPv4", "ICMP - Echo"},
        {"a later fragment is not read as ICMP", kEthernetIp4 + Ip4("0020", "01", "0010") + kEcho,
         1, "IPv4", "ICMP"},
        {"IPv4 in GRE", kEthernetIp4 + Ip4("0038", "2F") + "0000 0800 " + Ip4("0020", "01") + kEcho,
         1, "IPv4", "ICMP - Echo"},
        {"IPv4 in GRE after a source route",
         kEthernetIp4 + Ip4("004C", "2F") + kGreSourceRoute + Ip4("0020", "01") + kEcho, 1, "IPv4",
         "ICMP - Echo"},
        {"IP version 5", kEthernetIp4 + "5500 0014 0000 0000 4006 0000 C0A80001 C0A80002", 1,
         "IP v?", ""},
        {"IPv6 fragment", kEthernetIp6 + Ip6("0008", "2C") + "3A00 0000 00000001", 1, "IPv6",
         "IPv6-Frag"},
        {"IPv6 hop-by-hop to ICMPv6",
         kEthernetIp6 + Ip6("0028", "00") + hopByHop + kNeighborSolicitation, 1, "IPv6",
         "ICMPv6 - Neighbor Solicitation"},
        {"hop-by-hop without a next header",
         kEthernetIp6 + Ip6("0008", "00") + "3B00 0000 00000000", 1, "IPv6", "HOPOPT"},
        {"destination options to a routing header",
         kEthernetIp6 + Ip6("0010", "3C") + "2B00 0000 00000000 3A00 0000 00000000", 1, "IPv6",
         "IPv6-Route"},
        {"ICMPv6 type without a name", kEthernetIp6 + Ip6("0004", "3A") + "0500 0000", 1, "IPv6",
         "L4 ?"},
    };
    // Each case gets its own packet, so no layer name carries over from the case before it.
    for (const InfoCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
    }
}

// Headers cut short or lying about their length stop with "IP (corrupted)"
// in the network slot and "?" above it. IPv4 is reached through "IP", which
// answers 1 whatever IPv4 found; IPv6 is reached directly.
TEST_F(IpLibraries, DamagedHeadersStopWithIpCorrupted) {
    // "IHL 6" swaps the version/IHL byte of a normal header, so it claims 24 bytes but only 20 are
    // captured. Each IPv6 cut keeps fewer bytes than the header needs: substr(0, 78) keeps 78 hex
    // digits, which is 39 bytes. The last hop-by-hop header's length byte 0A means (10 + 1) × 8 =
    // 88 bytes against 16 present.
    const InfoCase cases[] = {
        {"IHL 4", kEthernetIp4 + "4400 0014 0001 0000 4006 0000 C0A80001 C0A80002", 1, "", ""},
        {"IHL 6 with no options captured", kEthernetIp4 + "4600" + Ip4("0018", "06").substr(4), 1,
         "", ""},
        {"IPv4 cut at 19 bytes", kEthernetIp4 + "4500 0014 0001 0000 4006 0000 C0A80001 C0A800", 0,
         "", ""},
        {"IPv6 cut at 39 bytes", kEthernetIp6 + Ip6("0000", "3B").substr(0, 78), 0, "", ""},
        {"hop-by-hop cut short", kEthernetIp6 + Ip6("0008", "00") + "3A00 0000", 0, "", ""},
        {"hop-by-hop claiming 88 bytes",
         kEthernetIp6 + Ip6("0010", "00") + "3A0A 0000 00000000 8700 0000 00000000", 0, "", ""},
    };
    for (const InfoCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), "IP (corrupted)") << c.what;
        // Every slot above the network layer must hold the unrecognised descriptor, not just the
        // transport slot.
        for (int level = kLayerTransport; level <= kLayerHighest; ++level) {
            EXPECT_EQ(packet.Record().Layer(level), UnrecognisedDescriptor()) << c.what;
        }
    }
}

// Through the real manager, which makes an address entry per address: the
// outer header of a tunnel names the network-layer addresses.
TEST(IpTunnels, KeepTheOuterAddresses) {
    // The built-in manager makes real address entries, which TestDecodeManager is not relied on
    // for here.
    decode_test::BuiltinDecodeManager builtin;
    CDecodeModuleManager& manager = builtin.manager;
    const omDecodeDataElem* ethernet = builtin.ethernet;
    ASSERT_NE(ethernet, nullptr);
    const std::string inner = "4500 0020 0001 0000 4001 0000 0A000001 0A000002 " + kEcho;
    const std::string frames[] = {
        kEthernetIp4 + Ip4("0034", "04") + inner,
        kEthernetIp4 + Ip4("0038", "2F") + "0000 0800 " + inner,
    };
    // One frame tunnels IP in IP (protocol 4) and one tunnels through GRE (protocol 47, "2F").
    for (const std::string& frame : frames) {
        TestPacket packet(Bytes(frame));
        ethernet->info(packet.get());
        ASSERT_NE(packet.Record().l3Source, nullptr);
        EXPECT_EQ(packet.Record().l3Source->GetRawText().view(), "192.168.0.1");
        EXPECT_EQ(packet.Record().l3Destination->GetRawText().view(), "192.168.0.2");
        EXPECT_EQ(packet.LayerName(kLayerTransport), "ICMP - Echo");
        const uint8_t innerSource[4] = {10, 0, 0, 1};
        // The record keeps the outer addresses, but the inner source must still get an address
        // entry in the manager.
        EXPECT_NE(manager.LookupIp4Addr(innerSource), nullptr);
    }
}

// Basic statistics count a network protocol under its parent: IPv4 and IPv6
// are both grouped under "IP", whichever library's descriptor the record
// holds (the IP library's own "IPv4", the LAN table's "IPv6").
TEST(IpVersions, ShareTheParentIp) {
    decode_test::BuiltinDecodeManager builtin;
    const omDecodeDataElem* ethernet = builtin.ethernet;
    ASSERT_NE(ethernet, nullptr);
    const std::string frames[] = {
        kEthernetIp4 + Ip4("0020", "01") + kEcho,
        kEthernetIp6 + Ip6("0020", "3A") + kNeighborSolicitation,
    };
    for (const std::string& frame : frames) {
        TestPacket packet(Bytes(frame));
        ethernet->info(packet.get());
        // The record's network descriptor is checked as it is, whichever library supplied it.
        const omDecodeDataElem* network = packet.Record().network;
        ASSERT_NE(network->parent, nullptr) << network->name;
        EXPECT_STREQ(network->parent->representative->name, "IP") << network->name;
    }
}

// Filter bit 0 rejects "IPv4", bit 1 does not: a packet wanted by both goes
// on for bit 1; one wanted by bit 0 alone keeps the network slot the link
// layer gave it and gets no transport slot.
TEST(IpFilters, ARejectedIpv4StopsClassification) {
    // Only LAN and IP are loaded, so the ICMP message is named only from IPv4's protocol field:
    // "ICMP", not "ICMP - Echo".
    TestDecodeManager manager{{&kLan, &kIp}};
    manager.Load();
    manager.FindProtocol("IPv4")->SetFilterBit(0, false);
    const std::string frame = kEthernetIp4 + Ip4("0020", "01") + kEcho;

    // The second argument is the packet's starting filter mask; 3 means bits 0 and 1 both want it.
    TestPacket both(Bytes(frame), 3);
    EXPECT_EQ(DecodeLan::info_Ethernet(both.get()), 1);
    // Bit 0 is cleared because "IPv4" fails its filter, which leaves 2.
    EXPECT_EQ(both->filterMask & 3, 2u);
    EXPECT_EQ(both.LayerName(kLayerNetwork), "IPv4");
    EXPECT_EQ(both.LayerName(kLayerTransport), "ICMP");

    TestPacket bitZero(Bytes(frame), 1);
    // With only bit 0 wanting the packet, nothing is left to continue for, so info_Ethernet
    // returns 0.
    EXPECT_EQ(DecodeLan::info_Ethernet(bitZero.get()), 0);
    EXPECT_EQ(bitZero.LayerName(kLayerNetwork), "IP");
    EXPECT_EQ(bitZero.LayerName(kLayerTransport), "");
}

// The datagram ends where the total length says, not at the frame end (an
// Ethernet frame pads short datagrams); a total length below the header's
// own, as offloading adapters capture it, leaves the end open.
TEST_F(IpLibraries, TotalLengthSetsTheLogicalEnd) {
    // This adds 12 bytes of padding after the datagram.
    const std::string padding = " 000000000000000000000000";
    TestPacket padded(Bytes(kEthernetIp4 + Ip4("0020", "01") + kEcho + padding));
    DecodeLan::info_Ethernet(padded.get());
    EXPECT_EQ(padded->LogicalBytesLeft(), 12u);  // the ICMP message
    // A total length of 0 is below the 20-byte header, so the end stays at the frame: 12 bytes of
    // ICMP plus 12 of padding gives 24.
    TestPacket offloaded(Bytes(kEthernetIp4 + Ip4("0000", "01") + kEcho + padding));
    DecodeLan::info_Ethernet(offloaded.get());
    EXPECT_EQ(offloaded->LogicalBytesLeft(), 24u);
}

// A frame of IP headers nested far deeper than any real tunnel ends its
// classification instead of recursing without bound.
TEST_F(IpLibraries, DeepNestingEnds) {
    std::string frame = kEthernetIp4;
    // Each header has a total length of 0 (which leaves the end open) and protocol 4, so every one
    // claims another IPv4 header after it.
    for (int i = 0; i < 2000; ++i) frame += Ip4("0000", "04");
    TestPacket packet(Bytes(frame));
    EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), 1);
    DumpPanes panes;
    // The dump must also stop on depth, and it says so in its text.
    panes.Run(*packet, DecodeLan::dump_Ethernet);
    EXPECT_NE(panes.Text().find("Too many nested protocols"), std::string::npos);
}

// info_teredo is called directly on the indication bytes. The origin indication is 8 bytes:
// indicator 0000, port, then address. The authentication indication gives a client-id length of 2
// and an auth length of 1, then the id, the value, an 8-byte nonce and a confirmation byte. The
// bubble is an IPv6 header with no payload and next header 59 ("3B").
TEST_F(IpLibraries, TeredoIndications) {
    const std::string origin = "0000 1234 C0A80001 ";
    const std::string auth = "0001 02 01 AAAA BB 0102030405060708 00 ";
    const std::string bubble = Ip6("0000", "3B");
    const struct {
        const char* what;
        std::string bytes;
        int result;
        const char* transport;
    } cases[] = {
        {"origin then a bubble", origin + bubble, 1, "IPv6-NoNxt"},
        {"authentication, origin and an ICMPv6 message",
         auth + origin + Ip6("0004", "3A") + "8000 0000", 1, "ICMPv6 - Echo Request"},
        {"origin alone", origin, 1, "teredo - orig"},
        {"unknown indicator", "0002 0000 00000000", 0, "teredo (corrupted)"},
        {"authentication lengths beyond the frame", "0001 FF FF 00000000", 0, "teredo (corrupted)"},
        {"IPv6 header cut short", origin + bubble.substr(0, 60), 0, "teredo (corrupted)"},
    };
    // A recognised indication returns 1 and names the layer it reached; a bad one returns 0 with
    // "teredo (corrupted)".
    for (const auto& c : cases) {
        TestPacket packet(Bytes(c.bytes));
        EXPECT_EQ(DecodeIP::info_teredo(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
    }
}

// Loading binds info and dump functions and parents by descriptor name. "IPv6-Opts" shares the
// hop-by-hop info function.
TEST_F(IpLibraries, LoadingBindsAndParentsByName) {
    const omDecodeDataElem* icmp = manager_.FindProtocol("ICMP");
    ASSERT_NE(icmp, nullptr);
    EXPECT_EQ(icmp->info, DecodeICMP::info_ICMP);
    EXPECT_EQ(manager_.FindProtocol("ICMP - Echo")->parent, icmp);
    EXPECT_EQ(manager_.FindProtocol("ICMPv6 - Packet Too Big")->parent,
              manager_.FindProtocol("ICMPv6"));
    EXPECT_EQ(manager_.FindProtocol("teredo - bubble")->parent, manager_.FindProtocol("teredo"));
    EXPECT_EQ(manager_.FindProtocol("IPv6-Opts")->info, DecodeIP::info_HOPOPT);
    EXPECT_EQ(manager_.FindProtocol("IGMP")->dump, DecodeIGMP::dump_IGMP);
    // Protocol 61 has no table entry, which matches the "?" classification above.
    EXPECT_EQ(DecodeIP::FindIpProtocol(61), nullptr);
    EXPECT_STREQ(DecodeIP::FindIpProtocol(17)->description, "UDP - User Datagram Protocol");

    const char* pairs = nullptr;
    // The libraries-ready event hands back NUL-separated name/parent pairs; the first 16 bytes
    // pair IPv4 and IPv6 each with IP.
    EXPECT_EQ(DecodeIP::event_call(kDecodeEventLibrariesReady, &pairs), 1);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(std::string_view(pairs, 16), std::string_view("IPv4\0IP\0IPv6\0IP\0", 16));
    // Any other event number returns 0.
    EXPECT_EQ(DecodeIP::event_call(2, &pairs), 0);
}

// ---------------------------------------------------------------------------
// Dumps

TEST_F(IpLibraries, DumpsIpHeaders) {
    // DumpCase gives a label, the frame, the dump level (10 shows the most fields, 0 the fewest),
    // the expected result, and texts that must and must not appear. In the options case IHL 7
    // gives 28 bytes: router alert 148 takes 4 of the 8 option bytes, then option 7 claims 9 bytes
    // where 4 remain. Fragment word 0011 gives offset 2 with the more-fragments bit set. Home
    // address option C9 claims 16 bytes of data, and 8 is refused. The routing header's 8 address
    // bytes aren't a whole 16-byte address.
    const DumpCase cases[] = {
        {"IPv4 header fields",
         kEthernetIp4 + Ip4("0020", "01") + kEcho,
         10,
         1,
         {"IPv4 - Internet Protocol v4", "Ver:", "4", "Header Length:", "5  (20 bytes)",
          "Precedence", "Routine", "normal delay", "Total Length", "32", "may fragment",
          "last fragment", "Protocol", "1  (Internet Control Message)", "Src", "192.168.0.1",
          "Dest", "192.168.0.2", "ICMP - Internet Control Message Protocol"}},
        {"IPv4 at the lowest level",
         kEthernetIp4 + Ip4("0020", "01") + kEcho,
         0,
         1,
         {"IPv4 - Internet Protocol v4", "Src", "192.168.0.1", "Dest", "192.168.0.2"},
         {"Total Length", "Protocol:", "Checksum", "Ver"}},
        {"IPv4 at the common level",
         kEthernetIp4 + Ip4("0020", "01") + kEcho,
         5,
         1,
         {"Total Length", "Identification", "may fragment", "Fragment Offset", "Time to Live",
          "Protocol", "1  (Internet Control Message)", "Src"},
         {"Checksum:", "Ver"}},
        {"IHL 4",
         kEthernetIp4 + "4400 0014 0001 0000 4006 0000 C0A80001 C0A80002",
         10,
         0,
         {"ERROR - Header corrupted"}},
        {"options: router alert, then one lying about its length",
         kEthernetIp4 + "4700 0020 0001 0000 4006 0000 C0A80001 C0A80002 94040000 07 09 000000",
         10,
         0,
         {"Options:", "148:", "Router Alert", "Copied / Class: Control", "Length", "4",
          "Router shall examine packet", "ERROR - Decode error - IPv4 options"}},
        {"options beyond the frame",
         kEthernetIp4 + "4700 0020 0001 0000 4006 0000 C0A80001 C0A80002 9404",
         10,
         0,
         {"Options:", "ERROR - Unexpected end of packet"}},
        {"IPv6 fragment: user data follows",
         kEthernetIp6 + Ip6("000C", "2C") + "3A00 0011 00000001 ABCDEF01",
         10,
         2,
         {"IPv6 - Internet Protocol v6", "Next Header", "44  (Fragment Header for IPv6)",
          "IPv6 Fragment", "Fragment Offset", "2", "more fragments", "Identification", "1",
          "User Data"}},
        {"home address option carries an IPv6 address",
         kEthernetIp6 + Ip6("0018", "3C") + "3B02 C910 20010DB8000000000000000000000001 0102 0000",
         10,
         1,
         {"IPv6 Destination Options", "Header Length", "(=> 24 bytes)", "Options:", "Home Address",
          "If option not recognized, discard the packet and send ICMP code 2 if not multicast dest",
          "Option Data does not change en-route", "Length", "16", "2001:DB8::1"}},
        {"home address option with a data length of 8",
         kEthernetIp6 + Ip6("0010", "3C") + "3B01 C908 2001 0DB8 0000 0000 0102 0000",
         10,
         0,
         {"ERROR - Decode error - IPv6 options"}},
        {"padding at the common level",
         kEthernetIp6 + Ip6("0008", "00") + "3B00 0104 00000000",
         5,
         1,
         {"HOPOPT - Hop-by-Hop Options", "Options:"},
         {"PadN", "If option"}},
        {"routing addresses that are not whole",
         kEthernetIp6 + Ip6("0010", "2B") + "3B01 0001 00000000 0000000000000000",
         10,
         0,
         {"IPv6 Routing", "Routing Type", "0  (Source Route)",
          "ERROR - Length mismatch - IPv6 Routing Address List"}},
        {"IP version 7 through the EtherType",
         kEthernetIp4 + "7500 0014 0000 0000 4006 0000 C0A80001 C0A80002",
         10,
         0,
         {"ERROR - Unknown version - IPv7"}},
    };
    // Each case is dumped and checked on its own.
    for (const DumpCase& c : cases) ExpectDump(c);
}

// The remaining-data dump after the transport protocol stops at the end of
// the datagram, not at the frame's.
TEST_F(IpLibraries, RemainingDataStopsAtTheTotalLength) {
    // Total length 60 is 20 bytes of header plus 40 of TCP, while the frame holds 80 bytes after
    // the header.
    std::string frame = kEthernetIp4 + Ip4("003C", "06");
    for (int i = 0; i < 80; ++i) frame += "EE";
    TestPacket packet(Bytes(frame));
    DumpPanes panes;
    EXPECT_EQ(panes.Run(*packet, DecodeLan::dump_Ethernet), 1);
    EXPECT_NE(panes.Text().find("No decoder available  (TCP)"), std::string::npos);
    EXPECT_NE(panes.Hex().find("0054: "), std::string::npos);  // 34 + 20
    EXPECT_EQ(panes.Hex().find("0074: "), std::string::npos);  // 14 + 60: the datagram's end
}

TEST_F(IpLibraries, DumpsGre) {
    // Flags 3081 set key, sequence and acknowledgement, with version 1. Payload length 4 matches
    // the 4 bytes after the header, and call id 0021 is 33. The PPTP total length is 20 + 16 + 4 =
    // 40 ("0028"). The keep-alive frame ends right after the 24-byte source route, so 20 + 24 = 44
    // ("002C").
    const DumpCase cases[] = {
        {"version 3",
         kEthernetIp4 + Ip4("0018", "2F") + "0003 0800",
         10,
         0,
         {"ERROR - Unknown version - GRE V3"}},
        {"PPTP's enhanced GRE",
         kEthernetIp4 + Ip4("0028", "2F") + "3081 880B 0004 0021 00000005 00000004 FF03C021",
         10,
         1,
         {"GRE - Generic Routing Encapsulation", "Checksum not present", "Key present",
          "Ack Seq Number present", "Version", "1", "Protocol Type", "880B", "PPTP Payload Length",
          "4", "PPTP Call ID", "33", "Sequence Number", "5", "Ack Sequence Number", "4",
          "No decoder available  (PPP)"}},
        {"IPv4 inside",
         kEthernetIp4 + Ip4("0038", "2F") + "0000 0800 " + Ip4("0020", "01") + kEcho,
         5,
         1,
         {"Protocol Type", "0800  (IP - Internet Protocol)", "IPv4 - Internet Protocol v4",
          "ICMP - Echo"}},
        {"source route",
         kEthernetIp4 + Ip4("004C", "2F") + kGreSourceRoute + Ip4("0020", "01") + kEcho,
         10,
         1,
         {"Routing present", "Source Route Entry", "Address Family",
          "0800  (IP - Internet Protocol)", "SRE Offset", "4", "SRE Length", "8", "Route Addresses",
          "192.0.2.1", "192.0.2.2", "Source Route End", "IPv4 - Internet Protocol v4",
          "ICMP - Echo"}},
        {"keep-alive after a source route",
         kEthernetIp4 + Ip4("002C", "2F") + kGreSourceRoute,
         5,
         5,
         {"Source Route End"},
         {"IPv4 - Internet Protocol v4\n\tVer", "ERROR"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

// A GRE header cut short or a damaged source route keeps the carrier (IPv4
// carrying GRE) in the decode record, and the dump stops with an error where
// the header breaks; a whole header with nothing after it hands the network
// slot to the carried protocol and dumps as complete.
TEST_F(IpLibraries, DamagedGreKeepsItsCarrier) {
    // These fields mix classification (network, transport) and dump (dumpResult, shown, absent)
    // expectations for the same frame.
    struct GreCase {
        const char* what;
        std::string gre;  // the IPv4 payload
        const char* network;
        const char* transport;
        int dumpResult;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    // The routing bit (4000) brings in the 4 bytes of checksum and offset before any route entry.
    const std::string routed = "4000 0800 0000 0000 ";  // routing bit: checksum, offset
    const GreCase cases[] = {
        {"cut inside the first 4 bytes",
         "000008",
         "IPv4",
         "GRE",
         0,
         {"ERROR - Unexpected end of packet"},
         {"GRE - Generic Routing Encapsulation"}},
        {"cut inside the key",
         "2000 0800 0000",
         "IPv4",
         "GRE",
         0,
         {"GRE - Generic Routing Encapsulation", "Key present", "ERROR - Unexpected end of packet"},
         {"Key:"}},
        {"route list without its null entry",
         routed + "0800 04 08 C0000201 C0000202",
         "IPv4",
         "GRE",
         0,
         {"Source Route Entry", "192.0.2.1", "192.0.2.2", "ERROR - Unexpected end of packet"},
         {"Source Route End"}},
        {"route entry cut inside its addresses",
         routed + "0800 04 08 C0000201 C000",
         "IPv4",
         "GRE",
         0,
         {"Source Route Entry", "192.0.2.1", "ERROR - Unexpected end of packet"},
         {"192.0.2.2", "Source Route End"}},
        {"route entry cut inside its fields",
         routed + "0800 04",
         "IPv4",
         "GRE",
         0,
         {"Offset/Reserved", "ERROR - Unexpected end of packet"},
         {"Source Route Entry"}},
        {"route entry longer than the frame",
         routed + "1234 00 40 C0000201",
         "IPv4",
         "GRE",
         0,
         {"Source Route Entry", "SRE Length", "64", "ERROR - Unexpected end of packet"},
         {"Source Route End"}},
        {"whole header, nothing carried",
         "0000 0800",
         "IP",
         "",
         5,
         {"GRE - Generic Routing Encapsulation", "Protocol Type", "0800"},
         {"ERROR"}},
        {"whole source route, nothing carried",
         kGreSourceRoute,
         "IP",
         "",
         5,
         {"Source Route End"},
         {"ERROR"}},
    };
    for (const GreCase& c : cases) {
        // The total length comes from the GRE bytes, so IPv4 never claims more than is captured:
        // "0000 0800" gives 0018.
        const std::string frame = kEthernetIp4 + Ip4(TotalLength(c.gre), "2F") + c.gre;
        TestPacket packet(Bytes(frame));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), 1) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
        // The same frame is then dumped at level 10.
        ExpectDump({c.what, frame, 10, c.dumpResult, c.shown, c.absent});
    }
}

TEST_F(IpLibraries, DumpsTeredo) {
    const std::string origin = "0000 1234 C0A80001 ";
    // The bubble, an IPv6 header with next header 59, follows the origin indication.
    TestPacket packet(Bytes(origin + Ip6("0000", "3B")));
    DumpPanes panes;
    EXPECT_EQ(panes.Run(*packet, DecodeIP::dump_teredo), 1);
    const std::string text = panes.Text();
    const size_t origin_at = text.find("Teredo - Origin");
    ASSERT_NE(origin_at, std::string::npos) << text;
    // The bubble must appear after the origin in the dump text.
    EXPECT_NE(text.find("Teredo - Bubble", origin_at), std::string::npos) << text;
    EXPECT_NE(text.find("IPv6 - Internet Protocol v6"), std::string::npos) << text;

    // Indicator 0002 is neither the origin (0000) nor the authentication (0001) indicator used
    // above, so the dump returns 0.
    TestPacket unknown(Bytes("0002 0000 00000000"));
    EXPECT_EQ(panes.Run(*unknown, DecodeIP::dump_teredo), 0);
    EXPECT_NE(panes.Text().find("Teredo - Unknown Indicator"), std::string::npos);
    EXPECT_NE(panes.Text().find("ERROR - Decode error"), std::string::npos);
}

}  // namespace
