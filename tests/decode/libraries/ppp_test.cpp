/*
 * Runs PPP frames through the LAN, IP, GRE, PPP and PPPoE decode libraries and checks what they
 * report, reaching PPP through a PPPoE session, through enhanced GRE, or straight from a bare
 * protocol field. The classification test calls the Ethernet info entry and reads the link,
 * network and transport layer names it records. The dump tests run the PPP or Ethernet dump entry
 * into DumpPanes, then search the rendered text for expected lines and check the dump result. The
 * IPCP test instead loads every built-in library into a real module manager, so that acknowledged
 * IPCP options reach the address database, and reads back the names learned for each address.
 */
#include "decode/libraries/ppp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "decode/libraries/gre.h"
#include "decode/libraries/ip.h"
#include "decode/libraries/lan.h"
#include "decode/libraries/pppoe.h"
#include "decode_library_fixture.h"
#include "ip_frames.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::Ip4;
using decode_test::kEthernetIp4;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

// Each entry pairs a library's info table with its function table, and the fixture's manager loads
// all five. That lets a frame pass from Ethernet through IP and GRE, or through PPPoE, down to
// PPP.
const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kIp{&kIpLibInfo, &kIpLibFuncs};
const omDecodeLibEntry kGre{&kGreLibInfo, &kGreLibFuncs};
const omDecodeLibEntry kPpp{&kPppLibInfo, &kPppLibFuncs};
const omDecodeLibEntry kPppoe{&kPppoeLibInfo, &kPppoeLibFuncs};

// This is an Ethernet header with EtherType 8864, followed by the first six bytes of a PPPoE
// session header: version and type 11, code 00, session 0001. Each case appends its own two-byte
// length, which counts the PPP protocol field plus everything after it.
const std::string kPppoeSession = "FFFFFFFFFFFF 001122334455 8864 1100 0001 ";
// Enhanced GRE (version 1, key present) carrying PPP, without sequence numbers.
const std::string kGrePpp = "2001 880B 0018 0001 ";
// This is a 20-byte TCP header with data offset 5. Together with a 20-byte IPv4 header, the total
// length handed to Ip4 becomes 0028, that is 40.
const std::string kTcpHeader = "0400 0050 00000000 00000000 5000 0000 0000 0000";

class PppLibraries : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCorruptedDescriptorName("Corrupted");
        manager_.Load();
    }

    int Dump(const std::string& frame, omDumpFunc dump) {
        TestPacket packet(Bytes(frame));
        return panes_.Run(*packet, dump);
    }

    // gtest builds a new fixture for every TEST_F, so each test loads its own manager and starts
    // with empty panes.
    TestDecodeManager manager_{{&kLan, &kIp, &kGre, &kPpp, &kPppoe}};
    DumpPanes panes_;
};

// Holds one classification case. It gives the value the Ethernet info entry must return and the
// layer names LayerName must then give, where "?" marks a layer the decode did not classify.
struct InfoCase {
    const char* what;
    std::string frame;  // from the Ethernet header
    int result;
    const char* link;
    const char* network;
    const char* transport;
};

TEST_F(PppLibraries, ClassifiesTheProtocolField) {
    // Builds a datagram with protocol 06 and total length 0x28 = 40, which is the IP header plus
    // kTcpHeader.
    const std::string ip = Ip4("0028", "06") + kTcpHeader;
    // In the first case the PPPoE length 002A = 42 is the two-byte field 0021 plus the 40-byte
    // datagram; in the second, 0029 = 41 holds the same datagram behind the one-byte field 21. A
    // lone 00 byte is even, so it cannot end a protocol field, and info returns 0 with only the
    // link layer named. In the GRE cases the link stays Ethernet II, and the outer IP length falls
    // from 0x50 to 0x4E when the two bytes FF 03 are dropped.
    const InfoCase cases[] = {
        {"PPPoE session, two-byte field", kPppoeSession + "002A 0021 " + ip, 1, "PPP", "IPv4",
         "TCP"},
        {"PPPoE session, compressed field", kPppoeSession + "0029 21 " + ip, 1, "PPP", "IPv4",
         "TCP"},
        {"LCP", kPppoeSession + "0006 C021 01010004", 1, "PPP", "LCP", ""},
        {"a protocol without entry", kPppoeSession + "0004 0057 6000", 1, "PPP", "L3 ?", ""},
        {"one byte of PPP", kPppoeSession + "0001 00", 0, "PPP", "?", "?"},
        {"a session header cut short", "FFFFFFFFFFFF 001122334455 8864 1100 0001 00", 0, "?", "?",
         "?"},
        // FF 03 would read as the compressed protocol 0xFF.
        {"PPP in GRE with address and control",
         kEthernetIp4 + Ip4("0050", "2F") + kGrePpp + "FF03 0021 " + ip, 1, "Ethernet II", "IPv4",
         "TCP"},
        {"PPP in GRE without them", kEthernetIp4 + Ip4("004E", "2F") + kGrePpp + "0021 " + ip, 1,
         "Ethernet II", "IPv4", "TCP"},
    };
    // Each frame is decoded afresh from its Ethernet header, and c.what labels any failing
    // expectation.
    for (const InfoCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerLink), c.link) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
    }
}

// Holds one dump case, whose bytes begin at the PPP protocol field. Each entry of lines only has
// to occur somewhere in the rendered text, in any order.
struct DumpCase {
    const char* what;
    std::string bytes;  // from the PPP protocol field
    int result;
    std::vector<const char*> lines;
};

// Runs dump_PPP directly on the bytes with no Ethernet or PPPoE in front, then checks each
// expected line as a substring. On a miss it prints the whole rendered text.
void ExpectDumps(DumpPanes& panes, const DumpCase& c) {
    TestPacket packet(Bytes(c.bytes));
    EXPECT_EQ(panes.Run(*packet, DecodePPP::dump_PPP), c.result) << c.what;
    const std::string text = panes.Text();
    for (const char* line : c.lines) {
        EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line << "\n" << text;
    }
}

TEST_F(PppLibraries, DumpsControlProtocolOptions) {
    // In the LCP request, the length 0x13 = 19 is the 4-byte code, identifier and length header
    // plus options of 4, 5 and 6 bytes. 05DC shows as 1500 and the magic number 01020304 as
    // 16909060. A compressed datagram ends with kDumpResultUserData, and the unlisted protocol
    // 0057 ends with kDumpResultNoDecoder rather than an error.
    const DumpCase cases[] = {
        {"LCP request",
         "C021 01010013 0104 05DC 0305C22305 0506 01020304",
         kDumpResultComplete,
         {"Link Control Protocol", "Configure-Request", "1 Maximum-Receive-Unit 1500",
          "3 Authentication-Protocol C223  (CHAP)", "Algorithm 5  (CHAP with MD5)",
          "5 Magic-Number 16909060"}},
        {"address and control before the protocol",
         "FF03 C021 01010006 0702",
         kDumpResultComplete,
         {"Protocol-Field-Compression"}},
        {"IPCP acknowledgement",
         "8021 02010010 0306 0A000005 0206 002D 0F01",
         kDumpResultComplete,
         {"3 IP-Address", "10.0.0.5", "2 IP-Compression-Protocol 002D  (Van Jacobson"}},
        {"CCP request", "80FD 01010006 1A02", kDumpResultComplete, {"26 Deflate"}},
        {"echo request", "C021 09020008 01020304", kDumpResultComplete, {"Magic number"}},
        {"code reject carries an LCP packet",
         "C021 0703000C 0C010008 00000001",
         kDumpResultComplete,
         {"Code-Reject", "Rejected information", "Code 12  (Identification)"}},
        {"compressed datagram",
         "00FD 0102030405",
         kDumpResultUserData,
         {"PPP Compressed datagram"}},
        {"protocol without entry",
         "0057 6000",
         kDumpResultNoDecoder,
         {"Unknown Code", "No decoder available"}},
        {"CHAP challenge",
         "C223 0101000E 04 01020304 6E616D65",
         kDumpResultComplete,
         {"Challenge", "Value-Size 4", "Name"}},
        {"CBCP request",
         "C029 01010009 02050001 00",
         kDumpResultComplete,
         {"Callback to a user-specifiable number", "Callback Delay 0", "PSTN/ISDN"}},
    };
    for (const DumpCase& c : cases) ExpectDumps(panes_, c);
}

// An option must fit its packet and, where its length is fixed, have it. An
// option shorter than its own two header bytes cannot move the walk on.
TEST_F(PppLibraries, BadOptionsEndWithAnError) {
    // Each packet length matches its own bytes, so only the option is at fault. In the first case,
    // 9 = 4 header bytes plus a Maximum-Receive-Unit option claiming 5 bytes where 4 are fixed. In
    // the fourth, the option claims 6 bytes while the length 8 leaves only 4 after the header. The
    // last case stops after 2 of the 4 header bytes.
    const DumpCase cases[] = {
        {"Maximum-Receive-Unit of length 5",
         "C021 01010009 0105 05DC00",
         kDumpResultError,
         {"ERROR - Decode error - PPP options"}},
        {"option length 0",
         "C021 01010008 0300 0000",
         kDumpResultError,
         {"ERROR - Decode error - PPP options"}},
        {"option length 1",
         "8021 01010008 0301 0000",
         kDumpResultError,
         {"ERROR - Decode error - PPP options"}},
        {"option longer than its packet",
         "C021 01010008 0206 0000",
         kDumpResultError,
         {"ERROR - Decode error - PPP options"}},
        {"CBCP option length 0",
         "C029 01010006 0200",
         kDumpResultError,
         {"ERROR - Decode error - CBCP options"}},
        {"CBCP number without its end",
         "C029 01010008 02040001",
         kDumpResultError,
         {"ERROR - Decode error - CBCP options"}},
        {"control header cut short",
         "C021 0101",
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
    };
    for (const DumpCase& c : cases) ExpectDumps(panes_, c);
}

// The PPPoE discovery stage: its tags fill the payload exactly, a tag that
// does not fit ends the walk.
TEST_F(PppLibraries, DumpsDiscoveryTags) {
    struct Case {
        const char* what;
        std::string payload;  // after the PPPoE header
        int result;
    };
    const Case cases[] = {
        {"empty Service-Name and a Host-Uniq", "0101 0000 0103 0004 01020304", kDumpResultComplete},
        {"a tag longer than the payload", "0101 0000 0102 0009 414243", kDumpResultError},
        {"a tag header cut short", "0101 0000 01", kDumpResultError},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> payload = Bytes(c.payload);
        char length[8];
        // The PPPoE length is written from the payload's real size. For the first case that is
        // 000C: a 4-byte empty Service-Name tag plus an 8-byte Host-Uniq tag. The failing cases
        // therefore fail on their tags, not on the PPPoE header.
        std::snprintf(length, sizeof length, "%04zX", payload.size());
        // The header uses EtherType 8863 and code 09, with session 0000 as discovery packets
        // carry.
        TestPacket packet(
            Bytes("FFFFFFFFFFFF 001122334455 8863 1109 0000 " + std::string(length) + c.payload));
        EXPECT_EQ(panes_.Run(*packet, DecodeLan::dump_Ethernet), c.result) << c.what;
        // The PPPoE header and the first tag are shown even when a later tag ends the walk with an
        // error.
        EXPECT_NE(panes_.Text().find("Code:  09  (PAD Initiation)"), std::string::npos) << c.what;
        EXPECT_NE(panes_.Text().find("TAG Type:  0101  (Service-Name)"), std::string::npos)
            << c.what;
    }
}

// IPCP teaches the address database through the real manager.
class IpcpLearning : public ::testing::Test {
  protected:
    void SetUp() override {
        // The resources directory is added before LoadDecoders, and CompleteLoading comes last.
        manager_.AddSearchDir(std::string(VEXA_SOURCE_DIR) + "/resources");
        manager_.LoadDecoders(BuiltinDecodeLibraries());
        manager_.CompleteLoading();
    }

    // Runs the PPP info entry on bytes that start at the protocol field. Every call must return 1,
    // even when its options teach nothing.
    void Classify(const std::string& ppp) {
        TestPacket packet(Bytes(ppp));
        EXPECT_EQ(DecodePPP::info_PPP(packet.get()), 1) << ppp;
    }
    // Returns the system name the manager's address database holds for an IPv4 address, or "(no
    // entry)" when the lookup gives null.
    std::string SystemName(std::array<uint8_t, 4> address) const {
        const CAddrInfo* entry = manager_.LookupIp4Addr(address);
        return entry ? std::string(entry->GetSystemName().view()) : "(no entry)";
    }

    // filters_ is declared before manager_, so it is constructed first and destroyed after the
    // manager that refers to it.
    CFilterBitRegistry filters_;
    CDecodeModuleManager manager_{filters_};
};

TEST_F(IpcpLearning, AnAcknowledgementNamesItsAddresses) {
    Classify("8021 01010010 0306 0A000009 8106 0A000063");  // a request teaches nothing
    EXPECT_EQ(SystemName({10, 0, 0, 9}), "(no entry)");
    Classify("8021 02010016 0306 0A000005 8106 0A000035 8406 00000000");
    EXPECT_EQ(SystemName({10, 0, 0, 5}), "Local IP");
    EXPECT_EQ(SystemName({10, 0, 0, 53}), "Primary DNS");
    // A name learned before stays.
    Classify("8021 02020010 0306 0A000035 0306 0A000036");
    EXPECT_EQ(SystemName({10, 0, 0, 53}), "Primary DNS");
    EXPECT_EQ(SystemName({10, 0, 0, 54}), "Local IP");
    // An option of length 0 ends the walk: what follows it teaches nothing.
    Classify("8021 02030010 0300 0A000007 0306 0A000008");
    EXPECT_EQ(SystemName({10, 0, 0, 8}), "(no entry)");
}

}  // namespace
