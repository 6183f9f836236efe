/*
 * Tests the NetBIOS decoders from the Ethernet header up, over four carriers: NBF behind 802.3 SAP
 * 0xF0, the session protocol on TCP port 139, datagrams on UDP port 138 and NMPI over IPX. Frames
 * are built as hex text by the netbios_smb_frames.h helpers and go either through
 * DecodeLan::info_Ethernet, which sets the transport, higher and highest layer names and the
 * record's network addresses, or through ExpectDump, which checks the dump text. NameLearningTest
 * gives each test a manager loaded with the built-in libraries and its address database. Within a
 * test, frames can find names that earlier frames taught it.
 */
#include "decode/libraries/netbios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/libraries/lan.h"
#include "netbios_smb_frames.h"

namespace {

using decode_test::DumpCase;
using decode_test::ExpectDump;
using decode_test::TestPacket;
using namespace netbios_test;

// A negotiate request offering the single dialect "NT LM 0.12", which is preceded by its
// buffer-format byte 0x02.
const std::string kNegotiate = Smb(0x72, false, 0, "", "02" + Hex("NT LM 0.12") + "00");
// A transaction request whose three setup words 0x0001, 0x0001 and 0x0002 the dump shows as "Write
// mailslot"; it rides inside NBF and UDP datagrams below.
const std::string kMailslot =
    Smb(0x25, false, 0,
        "0000 0400 0000 0000 00 00 0000 00000000 0000 0000 0000 0400 5600 03 00 0100 0100 0200",
        "00 61626364");

// Classifies and dumps whole Ethernet frames, where the base fixture's Classify starts at the UDP
// or TCP header.
class NetBIOSLibrary : public decode_test::NameLearningTest {
  protected:
    void SetUp() override {
        // Frames that the decoders reject get the transport layer name "Corrupted", which the
        // short NBF cases below expect. The name is set before the base SetUp loads and completes
        // the decoders.
        SetCorruptedDescriptorName("Corrupted");
        NameLearningTest::SetUp();
    }
    int ClassifyFrame(TestPacket& packet) { return DecodeLan::info_Ethernet(packet.get()); }
};

// One classification case: the value info_Ethernet must return and the three layer names expected
// afterwards, compared as text.
struct InfoCase {
    const char* what;
    std::string frame;  // from the Ethernet header
    // 1 when the frame was classified, 0 for the corrupted frames and for the NMPI frame whose SMB
    // signature ends the frame.
    int result;
    const char* transport;
    const char* higher;
    const char* highest;
};

TEST_F(NetBIOSLibrary, ClassifiesEveryCarrierDownToTheSmbCommand) {
    const std::string smbAfterNbf = kNegotiate;
    // 32 zero bytes, the 4 bytes 01 00 0000, two 16-byte names and the SMB signature: 32 + 4 + 16
    // + 16 + 4 = 72 bytes, with no command byte after the signature.
    std::string nmpi =
        "00000000000000000000000000000000 00000000000000000000000000000000 "
        "01 00 0000" +
        kWorkgroup + kHost + "FF534D42";
    // IPX header of 30 bytes, so its length field is 30 + 72 = 102, with socket 0x0553 on both
    // sides.
    const std::string ipx = "FFFF " + Be16(30 + Length(nmpi)) +
                            " 00 04 00000001 FFFFFFFFFFFF 0553 00000002 001122334455 0553 ";
    // The cut name query holds 12 header bytes and the 16-byte destination, 28 of the 44 bytes it
    // needs, so its source name is missing. The session frame claiming 0x10 bytes carries only 4
    // of them, so SMB is never reached. The 68 in the mailslot datagram's length field is two
    // 34-byte encoded names.
    const InfoCase cases[] = {
        {"an NBF command without classification, then SMB behind its header",
         Nbf(NbfSession(0x15) + smbAfterNbf), 1, "NetBIOS - Data First Middle", "SMB",
         "SMB - Negotiate"},
        {"an NBF datagram carrying SMB", Nbf(NbfConnectionless(0x08) + kMailslot), 1,
         "NetBIOS - Datagram", "SMB", "SMB - Transaction"},
        {"a command the map does not know, then SMB",
         Nbf("0E00 FFEF 30 000000000000000000" + kNegotiate), 1, "", "SMB", "SMB - Negotiate"},
        {"4 bytes of NBF", Nbf("2C00FFEF"), 0, "Corrupted", "?", "?"},
        {"a name query cut inside its names", Nbf("2C00 FFEF 0A 00 0000 0000 0000 " + kWorkgroup),
         0, "Corrupted", "?", "?"},
        {"a session message with SMB", SmbOverSession(kNegotiate), 1, "TCP - Data", "SMB",
         "SMB - Negotiate"},
        {"a length that does not match and no SMB", Tcp(1030, 139, "00000010 41424344"), 1,
         "TCP - Data", "NetBIOS-SSN - Data", ""},
        {"an empty segment", Tcp(1030, 139, ""), 1, "TCP - Data", "NetBIOS-SSN - Empty", ""},
        {"a keep alive", Tcp(1030, 139, "85000000"), 1, "TCP - Data", "NetBIOS-SSN - Keep Alive",
         ""},
        {"session type 0x86", Tcp(1030, 139, "86000000"), 1, "TCP - Data", "NetBIOS-SSN", ""},
        {"a direct group datagram with a mailslot transaction",
         Udp(138, 138,
             "11 02 0001 0A000001 008A " + Be16(68 + Length(kMailslot)) + " 0000 " +
                 EncodedName("HOST1", 0) + EncodedName("WORKGROUP", 0x1D) + kMailslot),
         1, "UDP", "SMB", "SMB - Transaction"},
        {"a datagram whose names run out",
         Udp(138, 138, "11 02 0001 0A000001 008A 0050 0000 20414243"), 1, "UDP",
         "NetBIOS-DGM - Direct Group", ""},
        {"a datagram query request",
         Udp(138, 138, "14 02 0001 0A000001 008A " + EncodedName("WORKGROUP", 0x1D)), 1, "UDP",
         "NetBIOS-DGM - Query Request", ""},
        {"datagram type 10", Udp(138, 138, "1A 02 0001 0A000001 008A"), 1, "UDP", "NetBIOS-DGM",
         ""},
        // The signature is the last thing in the frame: SMB finds no command.
        {"NMPI of exactly 72 bytes", "FFFFFFFFFFFF 001122334455 8137 " + ipx + nmpi, 0, "NMPI",
         "SMB", "?"},
    };
    for (const InfoCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        EXPECT_EQ(ClassifyFrame(packet), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerHigher), c.higher) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerHighest), c.highest) << c.what;
    }
}

TEST_F(NetBIOSLibrary, NamesBecomeNetworkAddressesOfTheSidesTheCommandCarries) {
    struct Case {
        const char* what;
        unsigned command;
        bool destination;
        bool source;
    };
    const Case cases[] = {
        {"name query", 0x0A, true, true},
        {"status query", 0x03, true, false},
        {"status response", 0x0F, false, true},
        {"datagram broadcast", 0x09, false, true},
    };
    // 15 name characters padded with blanks, then the suffix byte, 16 bytes as FindNetBIOSAddrInfo
    // takes them.
    const auto workgroup = Bytes(kWorkgroup);
    const auto host = Bytes(kHost);
    // The pointers in the record must be the very entries the database holds for these names; a
    // null pointer means the command carries no name for that side.
    for (const Case& c : cases) {
        TestPacket packet(Bytes(Nbf(NbfConnectionless(c.command))));
        EXPECT_EQ(ClassifyFrame(packet), 1) << c.what;
        const IF_AddressInfo* dest = packet.Record().l3Destination;
        const IF_AddressInfo* src = packet.Record().l3Source;
        EXPECT_EQ(dest, c.destination ? manager_.FindNetBIOSAddrInfo(
                                            std::span<const uint8_t, 16>(workgroup.data(), 16))
                                      : nullptr)
            << c.what;
        EXPECT_EQ(src, c.source ? manager_.FindNetBIOSAddrInfo(
                                      std::span<const uint8_t, 16>(host.data(), 16))
                                : nullptr)
            << c.what;
    }
    // The names were learned: the dump shows them as the database has them.
    ExpectDump({"name query",
                Nbf(NbfConnectionless(0x0A, "0100")),
                kDumpLevelAll,
                kDumpResultComplete,
                {"NetBIOS - IBM NetBIOS Protocol", "Command", "NetBIOS - Name Query", "Name type",
                 "group name", "Dest", "WORKGROUP:1D", "Src", "HOST1:00"}});

    // Without address learning the names stay with the placeholder.
    manager_.SetAutoAddrUpdate(false);
    // A name not seen before, used as both destination and source.
    const std::string other = NetbiosName("OTHER", 0x20);
    TestPacket packet(Bytes(Nbf(NbfConnectionless(0x0A, "0000", other, other))));
    EXPECT_EQ(ClassifyFrame(packet), 1);
    ASSERT_NE(packet.Record().l3Destination, nullptr);
    // With updating off, the destination is still filled in, but with a placeholder entry rather
    // than a learned one.
    EXPECT_TRUE(packet.Record().l3Destination->IsPlaceholder());
}

TEST_F(NetBIOSLibrary, TheNetBIOSAddressFilterStopsFramesOfNamesItRejects) {
    // Filter bit 0 passes only listed destination names; none is listed.
    manager_.Interface().GetNetBIOSAddrFilter()->SetDestMode(1, kAddrFilterIncl);
    // The query's destination is WORKGROUP, which the filter rejects: classification returns 0 and
    // sets no destination.
    TestPacket query(Bytes(Nbf(NbfConnectionless(0x0A))));
    EXPECT_EQ(ClassifyFrame(query), 0);
    EXPECT_EQ(query.Record().l3Destination, nullptr);
    // A status response names only its source, which the filter does not judge.
    TestPacket response(Bytes(Nbf(NbfConnectionless(0x0F))));
    EXPECT_EQ(ClassifyFrame(response), 1);
    EXPECT_NE(response.Record().l3Source, nullptr);
}

TEST_F(NetBIOSLibrary, DumpsFramesSessionsAndDatagrams) {
    const std::string request =
        "81 00 0044 " + EncodedName("SERVER", 0x20) + EncodedName("HOST1", 0);
    // Each case lists strings expected in the dump text, then strings that must not appear. The
    // delimiter bytes FF EE do not read as 0xEFFF. The session header has 13 of its 14 bytes. The
    // status response's data2 bytes 23 00 read as 0x0023 = 35. The retarget response gives a
    // length of 2 where an address and a port take 6. Cases that decode SMB end with result 1, and
    // those with nothing above NetBIOS end with kDumpResultNoDecoder.
    const DumpCase cases[] = {
        {"a wrong delimiter",
         Nbf("2C00 FFEE 0A" + std::string(78, '0')),
         kDumpLevelAll,
         kDumpResultError,
         {"Delimiter", "ERROR - Header corrupted - Expected 0xEFFF"},
         {"Name Query"}},
        {"a session command one byte short",
         Nbf("0E00 FFEF 1F 00 0000 0000 0000 05"),
         kDumpLevelAll,
         kDumpResultError,
         {"NetBIOS - Session Alive", "ERROR - Unexpected end of packet"}},
        {"data first middle, then SMB",
         Nbf(NbfSession(0x15, "00 0100 0000 0000") + kNegotiate),
         kDumpLevelAll,
         1,
         {"NetBIOS - Data First Middle", "Resynch", "first frame", "Remote Session ID",
          "Local Session ID", "SMB - Server Message Block", "SMB - Negotiate", "Dialect #0",
          "NT LM 0.12"}},
        {"a status response",
         Nbf(NbfConnectionless(0x0F, "2300")),
         kDumpLevelAll,
         kDumpResultComplete,
         {"NetBIOS - Status Response", "Length of status data", "35",
          "Dest Name Number 1:", "WORKGROUP:1D", "Src"}},
        {"an unknown command",
         Nbf("0E00 FFEF 30 000000000000000000"),
         kDumpLevelAll,
         kDumpResultNoDecoder,
         {"Command", "No decoder available"}},
        {"a session request",
         Tcp(1030, 139, request),
         kDumpLevelAll,
         kDumpResultNoDecoder,
         {"NetBIOS-SSN - NetBIOS TCP Session Protocol", "Type", "NetBIOS-SSN - Request",
          "Called Name", "(SERVER:20)", "Calling Name", "(HOST1:00)"}},
        {"a negative response",
         Tcp(139, 1030, "83 00 0001 82"),
         kDumpLevelAll,
         kDumpResultNoDecoder,
         {"NetBIOS-SSN - Negative Response", "Called name not present"}},
        {"session type 0x86",
         Tcp(1030, 139, "86 00 0000"),
         kDumpLevelAll,
         kDumpResultNoDecoder,
         {"Type", "Unknown Type"}},
        {"a retarget response cut short",
         Tcp(139, 1030, "84 00 0002 0A00"),
         kDumpLevelAll,
         kDumpResultError,
         {"NetBIOS-SSN - Retarget Response", "ERROR - Unexpected end of packet"}},
        {"a session message with SMB",
         SmbOverSession(kNegotiate),
         kDumpLevelAll,
         1,
         {"NetBIOS-SSN - Message", "SMB - Server Message Block", "SMB - Negotiate"}},
        {"a direct group datagram",
         Udp(138, 138,
             "11 06 0001 0A000001 008A " + Be16(68 + Length(kMailslot)) + " 0000 " +
                 EncodedName("HOST1", 0) + EncodedName("WORKGROUP", 0x1D) + kMailslot),
         kDumpLevelAll,
         1,
         {"NetBIOS-DGM - NetBIOS TCP Datagram Protocol", "NetBIOS-DGM - Direct Group",
          "Source End-Node Type", "P Node", "Src IP", "10.0.0.1", "Src Port", "138", "Src Name",
          "(HOST1:00)", "Dest Name", "(WORKGROUP:1D)", "SMB - Transaction", "Write mailslot"}},
        {"a datagram error",
         Udp(138, 138, "13 02 0001 0A000001 008A 82"),
         kDumpLevelAll,
         kDumpResultNoDecoder,
         {"NetBIOS-DGM - Error", "Destination name not present"},
         {"Dest Name"}},
        {"a datagram header cut short",
         Udp(138, 138, "11 02 0001 0A00"),
         kDumpLevelAll,
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

TEST_F(NetBIOSLibrary, DumpsNetBIOSOverIpxWithTheNamesBeforeSmb) {
    // 32 zero bytes and 01 00 0000: 36 bytes ahead of the names.
    const std::string nmpiHeader = std::string(64, '0') + " 01 00 0000 ";
    // The IPX length field counts its 30-byte header plus the payload.
    const auto ipx = [](const std::string& payload) {
        return "FFFFFFFFFFFF 001122334455 8137 FFFF " + Be16(30 + Length(payload)) +
               " 00 04 00000001 FFFFFFFFFFFF 0553 00000002 001122334455 0553 " + payload;
    };
    // With a single name, the line reads "Addr1" rather than "Dest", and no second name or SMB
    // follows. The 70 hex zeros make 35 bytes, one short of the 36-byte header, so not even the
    // command line is printed.
    const DumpCase cases[] = {
        {"names and SMB",
         ipx(nmpiHeader + kWorkgroup + kHost + kNegotiate),
         kDumpLevelAll,
         1,
         {"NMPI", "Command", "Dest:", "WORKGROUP:1D", "Src:", "HOST1:00",
          "SMB - Server Message Block"}},
        {"one name and no SMB",
         ipx(nmpiHeader + kWorkgroup),
         kDumpLevelAll,
         kDumpResultUserData,
         {"NMPI", "Addr1:", "WORKGROUP:1D"},
         {"Addr2:", "SMB"}},
        {"35 bytes",
         ipx(std::string(70, '0')),
         kDumpLevelAll,
         kDumpResultUserData,
         {"NMPI"},
         {"Command"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

}  // namespace
