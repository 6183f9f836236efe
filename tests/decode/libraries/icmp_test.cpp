/*
 * Loads the LAN, IP, ICMP, ICMPv6 and IGMP decode libraries into a test manager and runs
 * hand-built Ethernet frames through them. One test checks the transport-layer name that Ethernet
 * classification gives each message type. Three table tests pass DumpCase entries to ExpectDump;
 * each entry holds a frame, a detail level, an expected result, strings that must appear and,
 * optionally, strings that must not. A last test dumps an ICMP error directly with a manager that
 * lacks the IP library, to check that the carried datagram is still printed.
 */
#include "decode/libraries/icmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/libraries/icmpv6.h"
#include "decode/libraries/igmp.h"
#include "decode/libraries/ip.h"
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

// Each entry pairs a library's info table with its function table; the managers below are built
// from these.
const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kIp{&kIpLibInfo, &kIpLibFuncs};
const omDecodeLibEntry kIcmp{&kIcmpLibInfo, &kIcmpLibFuncs};
const omDecodeLibEntry kIcmpv6{&kIcmpv6LibInfo, &kIcmpv6LibFuncs};
const omDecodeLibEntry kIgmp{&kIgmpLibInfo, &kIgmpLibFuncs};

// A UDP header from port 1024 to 53, carried in the datagrams errors return.
const std::string kUdp = "0400 0035 0010 0000 ";

// No UDP library is among the five loaded, so carried UDP headers print as having no decoder.
class IcmpLibraries : public ::testing::Test {
  protected:
    // Each test gets a newly loaded manager.
    void SetUp() override { manager_.Load(); }

    TestDecodeManager manager_{{&kLan, &kIp, &kIcmp, &kIcmpv6, &kIgmp}};
};

TEST_F(IcmpLibraries, ClassifiesMessageTypes) {
    // The second argument of each Ip4 and Ip6 call is a protocol number: 01 ICMP, 02 IGMP, 11 UDP,
    // 3A ICMPv6. ICMP types 19 (0x13) and 200 (0xC8) and ICMPv6 types 0 and 154 (0x9A) are unnamed
    // and give L4 ?. An IP packet with no ICMP byte leaves the transport as ?.
    const struct {
        const char* what;
        std::string frame;
        int result;
        const char* transport;
    } cases[] = {
        {"echo request", kEthernetIp4 + Ip4("001C", "01") + "0800 F7FF 0001 0001", 1,
         "ICMP - Echo"},
        {"port unreachable",
         kEthernetIp4 + Ip4("0038", "01") + "0303 0000 00000000" + Ip4("0024", "11") + kUdp, 1,
         "ICMP - Dest Unreachable"},
        {"ICMP type 19", kEthernetIp4 + Ip4("0018", "01") + "1300 0000", 1, "L4 ?"},
        {"ICMP type 200", kEthernetIp4 + Ip4("0018", "01") + "C800 0000", 1, "L4 ?"},
        // "IP" answers 1 whatever ICMP found.
        {"ICMP without a byte", kEthernetIp4 + Ip4("0014", "01"), 1, "?"},
        {"ICMPv6 packet too big", kEthernetIp6 + Ip6("0008", "3A") + "0200 0000 000005DC", 1,
         "ICMPv6 - Packet Too Big"},
        {"ICMPv6 type 153", kEthernetIp6 + Ip6("0004", "3A") + "9900 0000", 1,
         "ICMPv6 - Multicast Router Termination"},
        {"ICMPv6 type 0", kEthernetIp6 + Ip6("0004", "3A") + "0000 0000", 1, "L4 ?"},
        {"ICMPv6 type 154", kEthernetIp6 + Ip6("0004", "3A") + "9A00 0000", 1, "L4 ?"},
        {"IGMP prints only", kEthernetIp4 + Ip4("001C", "02") + "1600 0000 E0000001", 1, "IGMP"},
    };
    for (const auto& c : cases) {
        TestPacket packet(Bytes(c.frame));
        // Classification starts at Ethernet; each case's frame begins with an Ethernet header.
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
    }
}

TEST_F(IcmpLibraries, DumpsIcmp) {
    // Echo data 61626364 prints as abcd. A router advert with 2 addresses, entry size 2 and
    // lifetime 0x0708 = 1800 lists each address with its preference. A timestamp reply with 12
    // bytes after the first four ends early and returns 0. A datagram cut after six bytes also
    // returns 0, but with no ERROR line. Type 0x28 = 40, code 5 shows its pointer, 4, and the
    // carried datagram.
    const DumpCase cases[] = {
        {"echo request with data",
         kEthernetIp4 + Ip4("0020", "01") + "0800 F7FF 0001 0002 61626364",
         10,
         1,
         {"ICMP - Internet Control Message Protocol", "Type", "8  (ICMP - Echo)", "Code", "0",
          "Checksum", "Identifier", "1", "Sequence Number", "2", "Data:", "abcd"}},
        {"the code of an echo is hidden at level 5",
         kEthernetIp4 + Ip4("001C", "01") + "0800 F7FF 0001 0002",
         5,
         1,
         {"Type", "Identifier"},
         {"Code"}},
        {"type 19", kEthernetIp4 + Ip4("0018", "01") + "1300 0000", 0, 1, {"19  (Unknown Type)"}},
        {"port unreachable carries the datagram",
         kEthernetIp4 + Ip4("0038", "01") + "0303 0000 00000000" + Ip4("0024", "11") + kUdp,
         0,
         1,
         {"ICMP - Dest Unreachable", "Code", "3  (Port Unreachable)", "Original datagram",
          "IPv4 - Internet Protocol v4", "No decoder available  (UDP)"}},
        {"a cut datagram prints no error lines",
         kEthernetIp4 + Ip4("0024", "01") + "030D 0000 00000000 4500 0024 0001",
         10,
         0,
         {"13  (Communication Administratively Prohibited)", "Original datagram"},
         {"ERROR"}},
        {"router advertisement with two addresses",
         kEthernetIp4 + Ip4("002C", "01") +
             "0900 0000 02 02 0708 C0A80001 00000001 C0A80002 00000002",
         10,
         1,
         {"ICMP - Router Advert", "No. of Addresses", "2", "Address entry size", "2", "Lifetime",
          "1800", "Router Addresses:", "192.168.0.1", "Preference Level", "1", "192.168.0.2",
          "Preference Level", "2"}},
        {"timestamp reply cut short",
         kEthernetIp4 + Ip4("0020", "01") + "0E00 0000 0001 0001 00000000",
         10,
         0,
         {"ICMP - Timestamp Reply", "ERROR - Unexpected end of packet"}},
        {"security failure",
         kEthernetIp4 + Ip4("0030", "01") + "2805 0000 0000 0004" + Ip4("0014", "32"),
         0,
         1,
         {"Need Authorization", "Pointer", "4", "Original datagram"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

TEST_F(IcmpLibraries, DumpsIcmpv6) {
    // Type 0x87 = 135, four reserved bytes, and the target FE80::2; options follow.
    const std::string solicitation = "8700 0000 00000000 FE800000000000000000000000000002 ";
    // Option lengths count 8-byte units. 01 covers the type, the length and six address bytes
    // exactly, 00 is rejected, and 02 asks for 16 bytes where 8 remain. The router advertisement
    // has hop limit 0x40 = 64, M and O set (C0) and lifetime 1800; its prefix option (type 3,
    // length 4) has L and A set. In the query, QQIC 0x8A has exponent 0 and mantissa 10, so QQI =
    // (16 + 10) << 3 = 208 s, and byte 0A holds QRV 2. The last report claims 5 records but
    // carries none.
    const DumpCase cases[] = {
        {"neighbor solicitation with a source link-layer address",
         kEthernetIp6 + Ip6("0020", "3A") + solicitation + "0101 001122334455",
         10,
         1,
         {"ICMPv6 - Internet Control Message Protocol for IPv6",
          "135  (ICMPv6 - Neighbor Solicitation)", "Target Address", "FE80::2", "Option",
          "1  (Source Link-Layer Address)", "Length", "1  (=> 8 bytes)", "001122334455"}},
        {"option of length 0",
         kEthernetIp6 + Ip6("0020", "3A") + solicitation + "0100 001122334455",
         10,
         0,
         {"ERROR - Length mismatch - Length must not be zero"}},
        {"option longer than the message",
         kEthernetIp6 + Ip6("0020", "3A") + solicitation + "0102 001122334455",
         10,
         0,
         {"ERROR - Unexpected end of packet"}},
        {"prefix information",
         kEthernetIp6 + Ip6("0030", "3A") +
             "8600 0000 40C0 0708 00000000 00000000 "
             "0304 40C0 00278D00 00093A80 00000000 20010DB8000000000000000000000000",
         10,
         1,
         {"ICMPv6 - Router Advertisement", "Cur Hop Limit", "64",
          "Managed address configuration on", "Other stateful configuration on",
          "Router Lifetime [s]", "1800", "Prefix Information", "Prefix Length", "64",
          "Can be used for on-link determination",
          "Can be used for autonomous address configuration", "Valid Lifetime", "2592000",
          "2001:DB8::"}},
        {"time exceeded carries the packet",
         kEthernetIp6 + Ip6("0030", "3A") + "0300 0000 00000000" + Ip6("0008", "11") + kUdp,
         0,
         1,
         {"0  (hop limit exceeded in transit)", "IP6 packet", "IPv6 - Internet Protocol v6",
          "No decoder available  (UDP)"}},
        {"listener query version 2",
         kEthernetIp6 + Ip6("0030", "3A") +
             "8200 0000 2710 0000 FF020000000000000000000000000001 "
             "0A 8A 0001 20010DB8000000000000000000000001",
         10,
         1,
         {"ICMPv6 - Multicast Listener Query", "Maximum Response Delay", "10000",
          "Querier's Robustness Variable", "2", "QQIC", "138  (QQI = 208 sec)", "No. of Sources",
          "1", "Source Addresses:", "2001:DB8::1"}},
        {"listener report version 2 with a record",
         kEthernetIp6 + Ip6("0020", "3A") +
             "8F00 0000 0000 0001 "
             "04 00 0000 FF020000000000000000000000000001",
         10,
         1,
         {"ICMPv6 - Multicast Listener Report V2", "No. of Mcast Addr Records", "1",
          "Multicast Address Records:", "Record Type", "4  (CHANGE_TO_EXCLUDE_MODE)",
          "Multicast Address", "FF02::1"}},
        {"listener report version 2 with records beyond the message",
         kEthernetIp6 + Ip6("0008", "3A") + "8F00 0000 0000 0005",
         10,
         0,
         {"Multicast Address Records:", "ERROR - Unexpected end of packet"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

TEST_F(IcmpLibraries, DumpsIgmp) {
    // Type 0x16 = 22 is a version 2 report. The query's max response code 0x81 = 129 is encoded:
    // exponent 0 and mantissa 1 give (16 + 1) << 3 = 136, while 0x64 = 100 is below 128 and used
    // as is. Byte 0A holds the S bit (8) and QRV 2, while 02 holds only QRV. The report's aux
    // length of 1 counts 32-bit words, here AABBCCDD. The failing report claims 2 records but
    // holds one, and "1600 0000" is half of an 8-byte message.
    const DumpCase cases[] = {
        {"version 2 report",
         kEthernetIp4 + Ip4("001C", "02") + "1600 0000 E0000001",
         10,
         1,
         {"IGMP - Internet Group Management Protocol", "Type", "22  (IGMPv2 Membership Report)",
          "Max Resp Time [1/10s]", "0", "Checksum", "Group Address", "224.0.0.1"}},
        {"version 3 query with a coded time",
         kEthernetIp4 + Ip4("0024", "02") + "1181 0000 00000000 0A 7D 0001 C0A80009",
         10,
         1,
         {"IGMP Membership Query", "Max Resp Time [1/10s]", "129", "(=> 136)", "S/QRV",
          "suppress router-side processing", "QRV", "2", "QQIC [s]", "125", "No. of Sources", "1",
          "Source Addresses", "192.168.0.9"},
         {"don't"}},
        // An ordinary general query leaves the S flag clear.
        {"version 3 query without the S flag",
         kEthernetIp4 + Ip4("0020", "02") + "1164 0000 00000000 02 7D 0000",
         10,
         1,
         {"S/QRV", "don't suppress router-side processing", "QRV", "2", "No. of Sources", "0"}},
        {"version 3 report with one record",
         kEthernetIp4 + Ip4("0024", "02") +
             "2200 0000 0000 0001 02 01 0001 E0000016 C0A80009 AABBCCDD",
         10,
         1,
         {"IGMPv3 Membership Report", "No. of Group Records", "1", "Record Type",
          "2  (MODE_IS_EXCLUDE)", "Aux Data Len", "1", "No. of Sources", "1", "224.0.0.22",
          "Source Addresses", "192.168.0.9", "Auxiliary Data"}},
        {"version 3 report whose record does not fit",
         kEthernetIp4 + Ip4("0020", "02") + "2200 0000 0000 0002 01 00 0000 E0000016",
         10,
         0,
         {"ERROR - Decode error - IGMP Group Record"}},
        {"cut short",
         kEthernetIp4 + Ip4("0018", "02") + "1600 0000",
         10,
         0,
         {"ERROR - Unexpected end of packet"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

// The carried datagram is printed by the IPv4 dump even when the library's
// own "IPv4" descriptor found no decoder (a manager without the IP library).
TEST(IcmpWithoutIp, CarriedDatagramFallsBackToTheIpDump) {
    // With only the LAN and ICMP libraries loaded, the dump is called directly, with the cursor at
    // 34: past 14 bytes of Ethernet and 20 of IPv4, where the ICMP header starts.
    TestDecodeManager manager{{&kLan, &kIcmp}};
    manager.Load();
    // Type 0x0B = 11 (time exceeded), carrying an IPv4 header and a UDP header.
    const std::string frame =
        kEthernetIp4 + Ip4("0038", "01") + "0B00 0000 00000000" + Ip4("0024", "11") + kUdp;
    TestPacket packet(Bytes(frame));
    packet->SetCursor(packet->FrameBegin() + 34);
    DumpPanes panes;
    // The writer is reset before the dump, and its panes are aligned after it and before the text
    // is read.
    panes.writer.Reset();
    DecodeICMP::dump_ICMP(packet.get(), &panes.writer);
    panes.writer.AlignPanes();
    EXPECT_NE(panes.Text().find("Original datagram"), std::string::npos) << panes.Text();
    EXPECT_NE(panes.Text().find("IPv4 - Internet Protocol v4"), std::string::npos) << panes.Text();
}

}  // namespace
