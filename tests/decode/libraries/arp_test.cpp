#include "decode/libraries/arp.h"

#include <gtest/gtest.h>

#include <string>

#include "decode/libraries/lan.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kArp{&kArpLibInfo, &kArpLibFuncs};

class ArpDump : public ::testing::Test {
  protected:
    void SetUp() override { manager_.Load(); }

    // The ARP dump alone, from the first byte of the packet.
    std::string Dump(const std::string& packet, int expectedResult = 5) {
        TestPacket p(Bytes(packet));
        EXPECT_EQ(panes_.Run(*p, DecodeARP::dump_ARP), expectedResult);
        return panes_.Text();
    }

    TestDecodeManager manager_{{&kLan, &kArp}};
    DumpPanes panes_{&manager_};
};

TEST_F(ArpDump, ProtocolAddressesByTheirType) {
    // IPv6 neighbours in ARP form: 16-byte protocol addresses.
    EXPECT_EQ(Dump("0001 86DD 06 10 0002 001122334455 20010DB8000000000000000000000001"
                   "66778899AABB FE800000000000000000000000000002"),
              "ARP - Address Resolution Protocol\n"
              "\tHardware Type:\t0001  (Ethernet)\n"
              "\tProtocol Type:\t86DD  (IP Version 6)\n"
              "\tHardware Address Length:\t6\n"
              "\tProtocol Address Length:\t16\n"
              "\tOpcode:\t2  (REPLY)\n"
              "\tHardware address of sender\n"
              "\t\t001122334455\n"
              "\tProtocol address of sender\n"
              "\t\t2001:DB8::1\n"
              "\tHardware address of target\n"
              "\t\t66778899AABB\n"
              "\tProtocol address of target\n"
              "\t\tFE80::2\n"
              "\n\n");

    // Unknown types and codes; 3-byte protocol addresses as bytes, 2-byte
    // hardware addresses as hex.
    const std::string text = Dump("0063 1234 02 03 0063 ABCD 414243 EF01 444546");
    EXPECT_NE(text.find("\tHardware Type:\t0063  (Unknown Type)\n"
                        "\tProtocol Type:\t1234  (?)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tOpcode:\t99  (Unknown Code)\n"
                        "\tHardware address of sender\n"
                        "\t\tABCD\n"
                        "\tProtocol address of sender\n"
                        "\t\tABC\n"),
              std::string::npos)
        << text;
}

TEST_F(ArpDump, AddressLengthsBeyondThePacketAreAnError) {
    // The lengths claim 2 x (6 + 4) address bytes; only 19 follow.
    const std::string text =
        Dump("0001 0800 06 04 0001 001122334455 C0A80001 000000000000 C0A800", 0);
    EXPECT_EQ(text.rfind("\nERROR - Unexpected end of packet\n", 0), 0u) << text;
}

TEST(ArpNames, HardwareTypesHaveADefault) {
    EXPECT_EQ(LookupValueName(DecodeARP::HardwareTypeNames(), 32), "InfiniBand (TM)");
    EXPECT_EQ(LookupValueName(DecodeARP::HardwareTypeNames(), 21), "ATM");
    EXPECT_EQ(LookupValueName(DecodeARP::HardwareTypeNames(), 0), "Unknown Type");
}

}  // namespace
