#include "decode/libraries/tftp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/libraries/tcp_udp.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

const omDecodeLibEntry kTftp{&kTftpLibInfo, &kTftpLibFuncs};
const omDecodeLibEntry kTcpUdp{&kTcpUdpLibInfo, &kTcpUdpLibFuncs};

class TftpLibrary : public ::testing::Test {
  protected:
    void SetUp() override { manager_.Load(); }

    TestDecodeManager manager_{{&kTcpUdp, &kTftp}};
    DumpPanes panes_;
};

// A UDP datagram to port 69 reaches TFTP through the port file, and the
// opcode chooses the packet's descriptor; other opcodes leave "TFTP".
TEST_F(TftpLibrary, ClassifiesByOpcode) {
    struct Case {
        const char* what;
        std::string payload;
        const char* higher;
    };
    const Case cases[] = {
        {"read request", "0001 6100 6F637465 7400", "TFTP - RRQ"},
        {"write request", "0002", "TFTP - WRQ"},
        {"data", "0003 0001 41", "TFTP - Data"},
        {"acknowledgment", "0004 0001", "TFTP - ACK"},
        {"error", "0005 0001 00", "TFTP - Error"},
        {"opcode 0", "0000 0001", "TFTP"},
        {"opcode 6", "0006 0001", "TFTP"},
        {"one byte", "00", "TFTP"},
        {"nothing", "", "TFTP"},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes("0401 0045 0008 0000" + c.payload));
        EXPECT_EQ(DecodeTCP_UDP::info_UDP(packet.get()), 1) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerHigher), c.higher) << c.what;
        EXPECT_EQ(packet->CursorOffset(), 8u) << c.what;
    }
    EXPECT_STREQ(manager_.FindProtocol("TFTP - Error")->parent->name, "TFTP");
}

TEST_F(TftpLibrary, DumpsEachPacket) {
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        std::vector<const char*> shown;  // in this order
    };
    const Case cases[] = {
        {"read request",
         "0001 626F6F742E62696E00 6F6374657400",
         1,
         {"Opcode 1  (TFTP - Read Request)", "Filename:  boot.bin", "Mode:  octet"}},
        {"file name without its end",
         "0002 626F6F74",
         1,
         {"Opcode 2  (TFTP - Write Request)", "Filename:  End of string not found",
          "Remaining Data"}},
        {"mode without its end",
         "0001 6100 6F63",
         1,
         {"Filename:  a", "Mode:  End of string not found", "Remaining Data"}},
        {"data", "0003 0007 41424344", 2, {"Block number 7", "User Data", "ABCD"}},
        {"data without its block number", "0003 00", 1, {"Opcode 3", "Remaining Data"}},
        {"acknowledgment", "0004 0007", 1, {"Block number 7"}},
        {"error",
         "0005 0001 6E6F706500",
         1,
         {"Error code 1  (File not found)", "Error message:  nope"}},
        {"unknown error code", "0005 0009 00", 1, {"Error code 9  (Unknown code)"}},
        {"unknown opcode", "0009 0001", 1, {"Opcode 9  (Unknown opcode)", "Remaining Data"}},
        {"one byte", "00", 1, {"TFTP - Trivial File Transfer Protocol", "Remaining Data"}},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(c.bytes));
        EXPECT_EQ(panes_.Run(*packet, DecodeTFTP::dump_TFTP), c.result) << c.what;
        const std::string text = panes_.Text();
        size_t at = 0;
        for (const char* s : c.shown) {
            const size_t found = text.find(s, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << s << "\n" << text;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(panes_.TextLines(), panes_.HexLines()) << c.what;
    }
}

}  // namespace
