#include "decode/libraries/dhcp.h"

#include <gtest/gtest.h>

#include <string>

#include "decode/libraries/tcp_udp.h"
#include "name_learning_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::Hex;
using decode_test::TestPacket;

const std::string kClientToServer = "0044 0043 0000 0000 ";
const std::string kServerToClient = "0043 0044 0000 0000 ";
const std::string kClientMac = "00AABBCCDDEE";
const std::array<uint8_t, 6> kClientMacBytes = {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
const std::string kCookie = "63825363";

// A BOOTP message of the given op from the client MAC, assigning `yiaddr`,
// followed by `rest` (cookie and options).
std::string Bootp(const std::string& op, const std::string& yiaddr, const std::string& rest,
                  const std::string& hlen = "06", const std::string& mac = kClientMac) {
    return op + "01" + hlen + "00 12345678 0000 8000 00000000" + yiaddr + "00000000 00000000" +
           mac + std::string(20, '0') + std::string(2 * 64, '0') + std::string(2 * 128, '0') + rest;
}

std::string HostName(const std::string& name) {
    char length[4];
    std::snprintf(length, sizeof length, "%02zX", name.size());
    return "0C" + std::string(length) + Hex(name);
}

std::string Request(const std::string& name) {
    return kClientToServer + Bootp("01", "00000000", kCookie + "350103" + HostName(name) + "FF");
}

const std::string kAck = kServerToClient + Bootp("02", "0A000007", kCookie + "350105 FF");

class DhcpLibrary : public decode_test::NameLearningTest {
  protected:
    const CAddrInfo* ClientMac() const { return manager_.LookupMacAddr(kClientMacBytes); }
};

TEST_F(DhcpLibrary, RequestNamesTheClientOnceAndTheAckNamesItsAddress) {
    TestPacket request(Bytes(Request("laptop")));
    EXPECT_EQ(Classify(request), 1);
    EXPECT_EQ(request.LayerName(kLayerHigher), "bootps");
    ASSERT_NE(ClientMac(), nullptr);
    EXPECT_EQ(ClientMac()->GetUserName().view(), "laptop");
    EXPECT_TRUE(ClientMac()->Flags() & kAddrUserNameEdited);

    // The name is set: a second request changes nothing.
    TestPacket again(Bytes(Request("other")));
    Classify(again);
    EXPECT_EQ(ClientMac()->GetUserName().view(), "laptop");

    TestPacket ack(Bytes(kAck));
    EXPECT_EQ(Classify(ack), 1);
    EXPECT_EQ(ack.LayerName(kLayerHigher), "bootpc");
    EXPECT_EQ(SystemName({10, 0, 0, 7}), "laptop");
}

TEST_F(DhcpLibrary, LearnsNothingWithoutAddressLearning) {
    manager_.SetAutoAddrUpdate(false);
    TestPacket request(Bytes(Request("laptop")));
    EXPECT_EQ(Classify(request), 1);
    EXPECT_EQ(ClientMac(), nullptr);
    TestPacket ack(Bytes(kAck));
    Classify(ack);
    EXPECT_EQ(Ip4Entry({10, 0, 0, 7}), nullptr);
}

TEST_F(DhcpLibrary, AckForAClientWithoutNameLearnsNothing) {
    TestPacket ack(Bytes(kAck));
    EXPECT_EQ(Classify(ack), 1);
    EXPECT_EQ(Ip4Entry({10, 0, 0, 7}), nullptr);
}

TEST_F(DhcpLibrary, HostNameOptionEdgeCases) {
    struct Case {
        const char* what;
        std::string options;
        const char* userName;  // the MAC entry's user name afterwards
    };
    const Case cases[] = {
        {"pad bytes before the host name", kCookie + "0000" + HostName("padded") + "FF", "padded"},
        {"a zero byte ends the name", kCookie + HostName(std::string("pc\0\0", 4)) + "FF", "pc"},
        {"an empty name names nothing", kCookie + "0C00 FF", nullptr},
        {"host name after the end option", kCookie + "FF" + HostName("late"), nullptr},
        {"host name longer than the rest", kCookie + "0C20 414243", nullptr},
        {"no magic cookie", "63825364" + HostName("nocookie"), nullptr},
    };
    uint8_t client = 0;
    for (const Case& c : cases) {
        // A client of its own for each case.
        const std::array<uint8_t, 6> macBytes = {0x02, 0, 0, 0, 0, ++client};
        char mac[16];
        std::snprintf(mac, sizeof mac, "02000000%04X", client);
        TestPacket packet(Bytes(kClientToServer + Bootp("01", "00000000", c.options, "06", mac)));
        EXPECT_EQ(Classify(packet), 1) << c.what;
        const CAddrInfo* entry = manager_.LookupMacAddr(macBytes);
        ASSERT_NE(entry, nullptr) << c.what;
        if (c.userName) {
            EXPECT_EQ(entry->GetUserName().view(), c.userName) << c.what;
        } else {
            EXPECT_FALSE(entry->Flags() & kAddrUserNameEdited) << c.what;
        }
    }
}

TEST_F(DhcpLibrary, ShortOrStrangeMessages) {
    TestPacket shortMessage(Bytes(kClientToServer + Bootp("01", "00000000", "").substr(0, 400)));
    EXPECT_EQ(Classify(shortMessage), 0);
    EXPECT_EQ(shortMessage.LayerName(kLayerHigher), "?");
    TestPacket badOp(Bytes(kClientToServer + Bootp("03", "00000000", "")));
    EXPECT_EQ(Classify(badOp), 0);
    EXPECT_EQ(badOp.LayerName(kLayerHigher), "?");
    // Another hardware address length: classified, nothing learned.
    TestPacket longAddress(
        Bytes(kClientToServer + Bootp("01", "00000000", kCookie + HostName("x"), "10")));
    EXPECT_EQ(Classify(longAddress), 1);
    EXPECT_EQ(ClientMac(), nullptr);
}

TEST_F(DhcpLibrary, DumpOfAnAckWithOptions) {
    const std::string options = kCookie +
                                "350105 3604C0A80001 0104FFFFFF00 030CC0A80001C0A80002C0A80003"
                                "330400000E10 0F07" +
                                Hex("example") +
                                "2E0103 0204FFFFF1F0"
                                "2108 0A000000 C0A80001 FF 0000";
    TestPacket packet(Bytes(kServerToClient + Bootp("02", "0A000007", options)));
    Classify(packet);
    EXPECT_EQ(panes_.Run(*packet, DecodeTCP_UDP::dump_UDP), 1);
    EXPECT_EQ(panes_.Text(),
              "UDP - User Datagram Protocol\n"
              "\tSrc Port 67  (BOOTP/DHCP Server)\n"
              "\tDest Port 68  (BOOTP/DHCP Client)\n"
              "\tLength 0\n"
              "\tChecksum 0\n"
              "\n"
              "DHCP/BOOTP - Dynamic Host Configuration Protocol\n"
              "\tOpcode 2  (BOOTREPLY)\n"
              "\tHardware Type 1  (Ethernet)\n"
              "\tHardware Address Length 6\n"
              "\tHops 0\n"
              "\tTransaction ID 305419896\n"
              "\tSeconds since boot 0\n"
              "\tFlags 32768  (Broadcast flag on)\n"
              "\tClient IP address\n"
              "\t\t0.0.0.0\n"
              "\tAssigned Client IP address\n"
              "\t\t10.0.0.7\n"
              "\tServer IP address\n"
              "\t\t0.0.0.0\n"
              "\tGateway IP address\n"
              "\t\t0.0.0.0\n"
              "\tClient hardware address\n"
              "\t\t00AABBCCDDEE\n"
              "\t\tUnused hw address\n"
              "\t\t\t..........\n"
              "\tServer name\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\tBoot file name\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\t\t........  ........\n"
              "\tMagic cookie 63825363\n"
              "\tOptions:\n"
              "\t\t53 DHCP Message Type 5  (DHCP Ack)\n"
              "\t\t54 Server Identifier\n"
              "\t\t\t192.168.0.1\n"
              "\t\t1 Subnet Mask\n"
              "\t\t\t255.255.255.0\n"
              "\t\t3 Router\n"
              "\t\t\t192.168.0.1\n"
              "\t\t\t192.168.0.2\n"
              "\t\t\t192.168.0.3\n"
              "\t\t51 IP Address Lease Time [s] 3600  (1 hour)\n"
              "\t\t15 Domain Name example\n"
              "\t\t46 NetBIOS over TCP/IP Node Type 3  (BP-node)\n"
              "\t\t2 Time Offset [s] -3600  (-1 hour)\n"
              "\t\t33 Static Route\n"
              "\t\t\t10.0.0.0\n"
              "\t\t\t\tRouter 192.168.0.1\n"
              "\t\t255 End\n"
              "\t\t0 Pad\n"
              "\t\t0 Pad\n"
              "\n"
              "\n");
}

TEST_F(DhcpLibrary, OptionThatDoesNotFitEndsTheDump) {
    // A message type option of length 2.
    TestPacket packet(Bytes(kServerToClient + Bootp("02", "0A000007", kCookie + "35020501 FF")));
    EXPECT_EQ(panes_.Run(*packet, DecodeTCP_UDP::dump_UDP), 0);
    EXPECT_NE(panes_.Text().find("ERROR - Decode error - DHCP options"), std::string::npos)
        << panes_.Text();
}

}  // namespace
