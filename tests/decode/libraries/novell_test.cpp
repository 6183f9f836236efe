/*
 * Drives the Novell library through the LAN library's Ethernet entry points, with both libraries
 * loaded into a test manager. Frames are written as hex text: an Ethernet II header with EtherType
 * 0x8137 or a raw 802.3 length, then IPX headers built by Ipx() and payloads such as a RIP
 * response. One table checks the return value and the network and transport layer names the info
 * pass records. The other checks the result and lines of the detail dump, and that no second IPX
 * header is dumped.
 */
#include "decode/libraries/novell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/libraries/lan.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

// Both entries are needed because every frame starts at Ethernet, which only the LAN library
// decodes.
const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kNovell{&kNovellLibInfo, &kNovellLibFuncs};

// An IPX header (30 bytes): length, packet type and the two sockets given.
std::string Ipx(const std::string& length, const std::string& type, const std::string& destSocket,
                const std::string& srcSocket) {
    // Fields in order: checksum FFFF, length, transport control 00, packet type, destination
    // network and broadcast node, destination socket, source network and node, source socket, 30
    // bytes in all. The length is taken as given and not derived from what follows, e.g. "001E"
    // (30) is a bare header and "0028" (40) fits the 10-byte kRipResponse behind it.
    return "FFFF" + length + "00" + type + "00000001 FFFFFFFFFFFF" + destSocket +
           "00000002 001122334455" + srcSocket + " ";
}

// Ethernet II with the IPX EtherType.
const std::string kEthernetIpx = "FFFFFFFFFFFF 001122334455 8137 ";

// An IPX-RIP response with one entry (network 0x00000010, 1 hop, 2 ticks).
const std::string kRipResponse = "0002 00000010 0001 0002";

class NovellLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCorruptedDescriptorName("Corrupted");
        manager_.Load();
    }

    TestDecodeManager manager_{{&kLan, &kNovell}};
};

// result is what info_Ethernet returns; network and transport are compared with LayerName as plain
// strings, so "" and "?" must match exactly.
struct InfoCase {
    const char* what;
    std::string frame;  // from the Ethernet header
    int result;
    const char* network;
    const char* transport;
};

TEST_F(NovellLibrary, ClassifiesBySocketThenPacketType) {
    std::string nested;
    // Forty bare type-4 headers back to back (1,200 bytes); the case expects no transport name, so
    // none of the later headers may name one.
    for (int i = 0; i < 40; ++i) nested += Ipx("001E", "04", "4000", "4000");
    const InfoCase cases[] = {
        // The socket table wins over the packet type.
        {"socket 0x0453 of a type-4 packet",
         kEthernetIpx + Ipx("0028", "04", "0453", "4000") + kRipResponse, 1, "IPX", "IPX-RIP"},
        {"the source socket when the destination has no name",
         kEthernetIpx + Ipx("001E", "04", "4000", "0451"), 1, "IPX", "NCP"},
        {"the packet type when neither socket has a name",
         kEthernetIpx + Ipx("001E", "11", "4000", "4001"), 1, "IPX", "NCP"},
        {"nothing names it", kEthernetIpx + Ipx("001E", "63", "4000", "4001"), 1, "IPX", ""},
        // Type 4 is plain IPX: with no socket known, its payload is not read
        // as a further IPX header.
        {"type 4 to sockets without a decoder",
         kEthernetIpx + Ipx("003C", "04", "4000", "4001") + Ipx("001E", "11", "4000", "4001"), 1,
         "IPX", ""},
        {"a chain of type-4 headers", kEthernetIpx + nested, 1, "IPX", ""},
        {"raw Novell 802.3", "FFFFFFFFFFFF 001122334455 001E " + Ipx("001E", "11", "4000", "4001"),
         1, "IPX", "NCP"},
        {"29 bytes", kEthernetIpx + Ipx("001E", "04", "4000", "4001").substr(0, 58), 0,
         "IPX (corrupted)", "?"},
    };
    // Each case decodes a fresh packet, so no layer names carry over from the case before.
    for (const InfoCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
    }
}

// The IPX length ends the datagram before the Ethernet padding; a RIP
// packet whose entries do not fill its datagram ends with an error.
TEST_F(NovellLibrary, DumpsIpxAndRip) {
    struct DumpCase {
        const char* what;
        std::string frame;
        int result;
        std::vector<const char*> lines;
    };
    // Worked lengths: 0x28 = 30 + 10 ends the datagram before the four padding bytes, 0x2B = 43
    // leaves three bytes that make no RIP entry, and 0x2C = 44 takes the 14-byte update response.
    const DumpCase cases[] = {
        {"response, padded frame",
         kEthernetIpx + Ipx("0028", "01", "0453", "0453") + kRipResponse + " 0000 0000",
         kDumpResultComplete,
         {"Checksum:  FFFF  (not present)", "Type:  1  (IPX-RIP)",
          "Dest Socket:  1107  (IPX Routing Information Protocol)", "Operation:  2  (Response)",
          "Net ID:  00000010", "Hops:  1", "Ticks:  2"}},
        {"three bytes after the last entry",
         kEthernetIpx + Ipx("002B", "01", "0453", "0453") + kRipResponse + " 000000",
         kDumpResultError,
         {"Ticks:  2", "ERROR - Length mismatch"}},
        {"an update response with its flush flag",
         kEthernetIpx + Ipx("002C", "01", "0453", "0453") + "000A 01 01 0000 00000010 0001 0002",
         kDumpResultComplete,
         {"Update Response", "Flush:  True"}},
        {"a header cut short",
         kEthernetIpx + "FFFF 001E 00",
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        {"type 4 to sockets without a decoder",
         kEthernetIpx + Ipx("0022", "04", "4000", "4001") + "01020304",
         1,
         {"Type:  4  (IPX)", "Src Socket:  16385", "No decoder available", "Remaining Data"}},
    };
    for (const DumpCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        DumpPanes panes;
        EXPECT_EQ(panes.Run(*packet, DecodeLan::dump_Ethernet), c.result) << c.what;
        const std::string text = panes.Text();
        for (const char* line : c.lines) {
            EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line << "\n" << text;
        }
        // find and rfind agree only when the label occurs at most once, so a type-4 payload must
        // not be dumped as another IPX header.
        EXPECT_EQ(text.find("Transport Ctrl"), text.rfind("Transport Ctrl"))
            << c.what;  // one IPX header
        // A complete dump consumes the datagram; only the type-4 case, which returns 1, expects
        // Remaining Data.
        if (c.result == kDumpResultComplete) {
            EXPECT_EQ(text.find("Remaining Data"), std::string::npos) << c.what;
        }
    }
}

}  // namespace
