/*
 * Checks the LAN library's link-layer classification and dumps, and the ARP dump it hands over to,
 * against hand-built hex frames. LanLibrary loads the LAN and ARP libraries into one
 * TestDecodeManager per test. Each case builds a TestPacket, runs an info function, and compares
 * the result, the names in the link and network slots, or the addresses and VLAN info in the
 * record. LanDump runs info and then dump on the same packet and compares the text and hex panes.
 * Filter steps change manager state, so each step resets its filter to off before the next.
 */
#include "decode/libraries/lan.h"

#include <gtest/gtest.h>

#include <string>

#include "builtin_manager_fixture.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/arp.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

// Library entries the fixture's manager loads. ARP is included so that EtherType 0806 reaches a
// protocol with its own dump.
const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kArp{&kArpLibInfo, &kArpLibFuncs};

// Broadcast destination, source 00:11:22:33:44:55.
const std::string kMacs = "FFFFFFFFFFFF 001122334455 ";
// A 20-byte IPv4 header, only carried along.
const std::string kIp = "4500001C000100004011F9D5C0A80001C0A800FF";
// ARP request: hardware type 0001, protocol type 0800, address lengths 6 and 4, opcode 1, then the
// sender MAC and IP and the target MAC and IP. The fixed part is 8 bytes and the whole request 28.
const std::string kArpRequest = "0001 0800 06 04 0001 001122334455 C0A80001 000000000000 C0A80002";

// Fixture shared by every classification test and, through LanDump, by every dump test.
class LanLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // The corrupted descriptor name is set before Load runs. The SNAP case below expects "SNAP
        // (Corrupted)" as its link name.
        SetCorruptedDescriptorName("Corrupted");
        manager_.Load();
    }

    // Classifies the frame with the given link-layer info function.
    int Classify(TestPacket& packet, omInfoFunc info = DecodeLan::info_Ethernet) {
        // Returns the info function's result. The cases below expect 1 where classification went
        // through and 0 where it stopped on damage or a filter.
        return info(packet.get());
    }

    // Both libraries are loaded in this order by Load in SetUp. Every step of a test then works on
    // this one manager.
    TestDecodeManager manager_{{&kLan, &kArp}};
};

// ---------------------------------------------------------------------------
// Classification

struct InfoCase {
    // Label printed with each failed expectation.
    const char* what;
    // Link-layer entry point to classify with: Ethernet, Token Ring, FDDI or LLC.
    omInfoFunc info;
    std::string frame;
    // Expected return of the info function.
    int result;
    // Expected link slot name. DamagedHeadersStopWithCorrupted checks descriptors instead and
    // leaves this column empty.
    const char* link;
    const char* network;  // "" for an absent layer
};

TEST_F(LanLibrary, ClassifiesLinkAndNetworkLayers) {
    using DecodeLan::info_Ethernet;
    using DecodeLan::info_FDDI;
    using DecodeLan::info_Token_Ring;
    // Token Ring header: access control 10, then frame control 40, which selects LLC. The
    // MAC-frame case uses frame control 00 instead.
    const std::string kTokenRingLlc = "10 40 " + kMacs;  // access control, frame control
    // FDDI frame control 50 is followed directly by the addresses. C3 in the MAC-frame case gives
    // "MAC Frame".
    const std::string kFddiLlc = "50 " + kMacs;
    // The type field is read two ways. Values such as 0806, 8100 and 1234 are EtherTypes. Values
    // such as 0026, 0030 and 001E are 802.3 lengths, followed by LLC, by SNAP (AAAA03) or by raw
    // IPX (FFFF). For LLC, I-format and S-format controls take two bytes (0002, 0102) and U-format
    // controls take one (03, BF, 33).
    const InfoCase cases[] = {
        {"Ethernet II with ARP", info_Ethernet, kMacs + "0806" + kArpRequest, 1, "Ethernet II",
         "ARP"},
        {"EtherType without entry", info_Ethernet, kMacs + "1234 0000", 1, "Ethernet II", "L3 ?"},
        {"802.1Q tag carrying IPv4", info_Ethernet, kMacs + "8100 A005 0800" + kIp, 1,
         "Ethernet II", "IP"},
        {"802.1Q tag carrying 802.3 LLC", info_Ethernet, kMacs + "8100 0007 0026 F0F003 00", 1,
         "LLC UI", "NetBIOS"},
        {"802.3 SNAP carrying IPv4", info_Ethernet, kMacs + "0030 AAAA03 000000 0800" + kIp, 1,
         "SNAP", "IP"},
        {"802.3 SNAP whose control is not UI", info_Ethernet, kMacs + "0030 AAAA13 000000 0800", 1,
         "SNAP (Corrupted)", ""},
        {"raw Novell IPX", info_Ethernet, kMacs + "001E FFFF 001E 0000", 1, "Novell Ethernet",
         "IPX"},
        {"LLC UI to NetBIOS", info_Ethernet, kMacs + "0026 F0F003 FFFF", 1, "LLC UI", "NetBIOS"},
        {"LLC UI to an unknown DSAP", info_Ethernet, kMacs + "0026 101003", 1, "LLC UI",
         "LLC DSAP?"},
        {"group DSAP finds its own row", info_Ethernet, kMacs + "0026 030203", 1, "LLC UI",
         "LLC Sublayer Management/grp"},
        {"LLC I-format frame", info_Ethernet, kMacs + "0026 F0F0 0002 FF", 1, "LLC Data",
         "NetBIOS"},
        {"LLC RR", info_Ethernet, kMacs + "0026 F0F0 0102", 1, "LLC RR", ""},
        {"LLC RNR", info_Ethernet, kMacs + "0026 F0F0 0502", 1, "LLC RNR", ""},
        {"LLC REJ", info_Ethernet, kMacs + "0026 F0F0 0902", 1, "LLC REJ", ""},
        {"LLC unknown S-format", info_Ethernet, kMacs + "0026 F0F0 0D02", 1, "LLC S-?", ""},
        {"LLC XID with the poll bit", info_Ethernet, kMacs + "0026 4242 BF", 1, "LLC XID", ""},
        {"LLC unknown U-format", info_Ethernet, kMacs + "0026 4242 33", 1, "LLC U-?", ""},
        {"Token Ring SNAP carrying IPv4", info_Token_Ring,
         kTokenRingLlc + "AAAA03 000000 0800" + kIp, 1, "SNAP", "IP"},
        {"Token Ring LLC", info_Token_Ring, kTokenRingLlc + "F0F003", 1, "LLC UI", "NetBIOS"},
        {"Token Ring MAC frame", info_Token_Ring, "10 00" + kMacs + "0000", 1, "MAC Frame", ""},
        {"FDDI SNAP carrying ARP", info_FDDI, kFddiLlc + "AAAA03 000000 0806" + kArpRequest, 1,
         "SNAP", "ARP"},
        {"FDDI LLC", info_FDDI, kFddiLlc + "F0F003", 1, "LLC UI", "NetBIOS"},
        {"FDDI MAC frame", info_FDDI, "C3" + kMacs, 1, "MAC Frame", ""},
    };
    // A fresh packet per case, so no layer slot carries over from the previous case.
    for (const InfoCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        EXPECT_EQ(Classify(packet, c.info), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerLink), c.link) << c.what;
        // An empty expected name means the slot holds no named descriptor. This is the case for
        // S-format and U-format LLC frames, which carry no payload protocol.
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
    }
}

// Headers cut short or lying about their length: the link slot holds
// Corrupted, every higher layer "?", and nothing past the frame is read.
TEST_F(LanLibrary, DamagedHeadersStopWithCorrupted) {
    using DecodeLan::info_Ethernet;
    using DecodeLan::info_FDDI;
    using DecodeLan::info_LLC;
    using DecodeLan::info_Token_Ring;
    // Each frame ends inside a header its entry point needs. For example, "802.3 SNAP header cut
    // short" has 12 + 2 + 3 + 2 = 19 bytes and so ends two bytes into the three-byte vendor code,
    // before the two-byte type.
    const InfoCase cases[] = {
        {"10-byte Ethernet frame", info_Ethernet, "FFFFFFFFFFFF 00112233", 0, "", ""},
        {"empty frame", info_Ethernet, "", 0, "", ""},
        {"802.1Q tag cut short", info_Ethernet, kMacs + "8100 0005", 0, "", ""},
        {"802.3 without payload", info_Ethernet, kMacs + "0026", 0, "", ""},
        {"truncated LLC header", info_Ethernet, kMacs + "0026 F0F0", 0, "", ""},
        {"I-format LLC without its second control byte", info_Ethernet, kMacs + "0026 F0F000", 0,
         "", ""},
        {"SNAP header cut short", info_Ethernet, kMacs + "0030 AAAA03 0000", 0, "", ""},
        {"LLC alone, two bytes", info_LLC, "F0F0", 0, "", ""},
        {"Token Ring header cut short", info_Token_Ring, "1040 FFFFFFFFFFFF 0011223344", 0, "", ""},
        {"Token Ring SNAP cut short", info_Token_Ring, "1040" + kMacs + "AAAA03", 0, "", ""},
        {"FDDI header cut short", info_FDDI, "50 FFFFFFFFFFFF 00112233", 0, "", ""},
    };
    // The result, link and network columns are not read here. The loop expects 0, the Corrupted
    // descriptor in the link slot, and the unrecognised descriptor in every slot from network up
    // to kLayerHighest.
    for (const InfoCase& c : cases) {
        TestPacket packet(Bytes(c.frame));
        EXPECT_EQ(Classify(packet, c.info), 0) << c.what;
        EXPECT_EQ(packet.Record().Layer(kLayerLink), CorruptedDescriptor()) << c.what;
        for (int level = kLayerNetwork; level <= kLayerHighest; ++level) {
            EXPECT_EQ(packet.Record().Layer(level), UnrecognisedDescriptor()) << c.what;
        }
    }
}

// Checks what classification stores in the record besides layer names: the raw text of both MAC
// addresses, and the VLAN info for tagged and untagged frames.
TEST_F(LanLibrary, StoresLinkAddressesAndVlanInfo) {
    TestPacket untagged(Bytes(kMacs + "0806" + kArpRequest));
    Classify(untagged);
    ASSERT_NE(untagged.Record().l2Destination, nullptr);
    EXPECT_EQ(untagged.Record().l2Destination->GetRawText().view(), "FFFFFFFFFFFF");
    EXPECT_EQ(untagged.Record().l2Source->GetRawText().view(), "001122334455");
    // An untagged frame points at the manager's NoVlan info, not at null.
    EXPECT_EQ(untagged.Record().vlan, manager_.NoVlan());

    // Tag A005 is binary 101 0 000000000101: priority 5, CFI 0, VLAN id 5. After classification
    // the manager holds an info for id 5, and the record points at it.
    TestPacket tagged(Bytes(kMacs + "8100 A005 0800" + kIp));
    Classify(tagged);
    ASSERT_NE(manager_.VlanInfo(5), nullptr);
    EXPECT_EQ(tagged.Record().vlan, manager_.VlanInfo(5));

    // The Token Ring addresses start two bytes in, after access control 10 and frame control 40.
    // The expected raw texts show they are read from there.
    TestPacket tokenRing(Bytes("1040 C00000000001 400000000002 F0F003"));
    Classify(tokenRing, DecodeLan::info_Token_Ring);
    EXPECT_EQ(tokenRing.Record().l2Destination->GetRawText().view(), "C00000000001");
    EXPECT_EQ(tokenRing.Record().l2Source->GetRawText().view(), "400000000002");
}

// Filter bit 0 is rejected on the way, bit 1 is not: classification goes on
// for bit 1 alone, and stops where no wanted bit is left.
TEST_F(LanLibrary, FiltersNarrowTheMask) {
    // Filter mask values: kBit0 is filter 0 alone, and kBoth (binary 11) is filters 0 and 1.
    constexpr uint32_t kBit0 = 1;
    constexpr uint32_t kBoth = 3;
    const std::string arpFrame = kMacs + "0806" + kArpRequest;

    // MAC filter 0 lets only listed sources pass; none is listed.
    manager_.macFilter.SetSourceMode(kBit0, kAddrFilterIncl);
    // With only bit 0 wanted and the MAC filter rejecting it, classification returns 0 before the
    // link slot is named.
    TestPacket rejected(Bytes(arpFrame), kBit0);
    EXPECT_EQ(Classify(rejected), 0);
    EXPECT_EQ(rejected.LayerName(kLayerLink), "");
    TestPacket passed(Bytes(arpFrame), kBoth);
    EXPECT_EQ(Classify(passed), 1);
    // Bit 0 was cleared and bit 1 kept: 3 with bit 0 removed is 2.
    EXPECT_EQ(passed->filterMask & kBoth, 2u);
    EXPECT_EQ(passed.LayerName(kLayerNetwork), "ARP");
    // Resetting the mode to off keeps filter 0 from affecting the later steps of this test.
    manager_.macFilter.SetSourceMode(kBit0, kAddrFilterOff);

    // VLAN filter 0 excludes untagged frames (the "NO_VLAN" info) only.
    manager_.NoVlan()->SetSourceBits(kBit0);
    manager_.vlanFilter.SetSourceMode(kBit0, kAddrFilterExcl);
    TestPacket untagged(Bytes(arpFrame), kBit0);
    EXPECT_EQ(Classify(untagged), 0);
    TestPacket tagged(Bytes(kMacs + "8100 0005 0806" + kArpRequest), kBit0);
    EXPECT_EQ(Classify(tagged), 1);
    manager_.vlanFilter.SetSourceMode(kBit0, kAddrFilterOff);

    // A protocol rejected by filter 0: the network slot stays as it was.
    manager_.FindProtocol("ARP")->SetFilterBit(0, false);
    TestPacket noArp(Bytes(arpFrame), kBit0);
    EXPECT_EQ(Classify(noArp), 0);
    EXPECT_EQ(noArp.LayerName(kLayerLink), "Ethernet II");
    EXPECT_EQ(noArp.LayerName(kLayerNetwork), "");
}

// Checks the tables registered at load: LLC's entry points, the parent link from an LLC subtype to
// LLC, the red text colour of the unknown U-format row, EtherType lookup, and the library info
// getter.
TEST_F(LanLibrary, LoadingRegistersAndParentsTheTables) {
    const omDecodeDataElem* llc = manager_.FindProtocol("LLC");
    ASSERT_NE(llc, nullptr);
    EXPECT_EQ(llc->info, DecodeLan::info_LLC);
    EXPECT_EQ(llc->dump, DecodeLan::dump_LLC);
    EXPECT_EQ(manager_.FindProtocol("LLC RNR")->parent, llc);
    EXPECT_EQ(manager_.FindProtocol("LLC U-?")->TextColor(), kRed);
    EXPECT_EQ(manager_.FindProtocol("LLC UI")->TextColor(), kDefaultTextColor);
    EXPECT_EQ(manager_.FindProtocol("ARP")->dump, DecodeARP::dump_ARP);
    EXPECT_EQ(DecodeLan::get_lib_info(), &kLanLibInfo);
    EXPECT_STREQ(kLanLibInfo.date, "2007-05-01");
    ASSERT_NE(DecodeLan::FindEtherType(0x86DD), nullptr);
    EXPECT_STREQ(DecodeLan::FindEtherType(0x86DD)->description, "IP Version 6");
    // An EtherType with no table row gives null, which is what the "L3 ?" and "(?)" cases depend
    // on.
    EXPECT_EQ(DecodeLan::FindEtherType(0x1234), nullptr);
    EXPECT_EQ(DecodeLan::event_call(2, nullptr), 0);
}

// The same library loaded by the decode module manager, with its database.
TEST(LanWithModuleManager, VlanInfosComeFromTheDatabase) {
    // Unlike the fixtures above, this manager comes with the address database, so VLAN infos and
    // address user names come from it.
    decode_test::BuiltinDecodeManager builtin;
    CDecodeModuleManager& manager = builtin.manager;
    const omDecodeDataElem* ethernet = builtin.ethernet;
    ASSERT_NE(ethernet, nullptr);
    EXPECT_EQ(manager.FindProtocol("LLC RNR", false)->parent, manager.FindProtocol("LLC", false));

    TestPacket untagged(Bytes(kMacs + "0806" + kArpRequest));
    EXPECT_EQ(ethernet->info(untagged.get()), 1);
    ASSERT_NE(untagged.Record().vlan, nullptr);
    // The untagged frame gets the database's info named NO_VLAN.
    EXPECT_EQ(untagged.Record().vlan, manager.FindNamedAddrInfo("NO_VLAN"));
    // The broadcast destination gets the user name "Broadcast" from the database.
    EXPECT_EQ(untagged.Record().l2Destination->GetUserName().view(), "Broadcast");

    TestPacket tagged(Bytes(kMacs + "8100 A005 0806" + kArpRequest));
    EXPECT_EQ(ethernet->info(tagged.get()), 1);
    EXPECT_EQ(tagged.LayerName(kLayerLink), "Ethernet II");
    ASSERT_NE(tagged.Record().vlan, nullptr);
    // Tag A005 resolves to an info whose raw text is the id 5 alone, without the priority bits. It
    // is a real entry, not a placeholder.
    EXPECT_EQ(tagged.Record().vlan->GetRawText().view(), "5");
    EXPECT_FALSE(tagged.Record().vlan->IsPlaceholder());
}

// ---------------------------------------------------------------------------
// Dumps

class LanDump : public LanLibrary {
  protected:
    // Panes built with the fixture's manager; every dump in LanDump writes into them.
    DumpPanes panes_{&manager_};

    // Classifies first, so the dump sees the slots and record that info filled. Equal text and hex
    // line counts mean each printed field has a hex line of its own, even when that hex line is
    // blank.
    int Dump(const std::string& frame, omDumpFunc dump = DecodeLan::dump_Ethernet,
             omInfoFunc info = DecodeLan::info_Ethernet) {
        TestPacket packet(Bytes(frame));
        info(packet.get());
        const int result = panes_.Run(*packet, dump);
        EXPECT_EQ(panes_.TextLines(), panes_.HexLines());
        return result;
    }
};

TEST_F(LanDump, EthernetWithArpRequest) {
    // The 36 zero digits add 18 bytes after the 28-byte ARP request. Neither pane shows them, so
    // the dump ends at ARP's last field.
    EXPECT_EQ(Dump(kMacs + "0806" + kArpRequest + std::string(36, '0')), kDumpResultComplete);
    EXPECT_EQ(panes_.Text(),
              "Ethernet II\n"
              "\tDest\tFFFFFFFFFFFF\n"
              "\tSrc\t001122334455\n"
              "\tEthertype:  0806  (ARP - Address Resolution Protocol)\n"
              "ARP - Address Resolution Protocol\n"
              "\tHardware Type:\t0001  (Ethernet)\n"
              "\tProtocol Type:\t0800  (IP - Internet Protocol)\n"
              "\tHardware Address Length:\t6\n"
              "\tProtocol Address Length:\t4\n"
              "\tOpcode:\t1  (REQUEST)\n"
              "\tHardware address of sender\n"
              "\t\t001122334455\n"
              "\tProtocol address of sender\n"
              "\t\t192.168.0.1\n"
              "\tHardware address of target\n"
              "\t\t000000000000\n"
              "\tProtocol address of target\n"
              "\t\t192.168.0.2\n"
              "\n\n");
    // Hex offsets are decimal. ARP starts at 0014 after 6 + 6 + 2 bytes, and the sender protocol
    // address is at 14 + 8 + 6 = 28.
    EXPECT_EQ(panes_.Hex(),
              "\n"
              "0000: FF FF FF FF FF FF\n"
              "0006: 00 11 22 33 44 55\n"
              "0012: 08 06\n"
              "\n"
              "0014: 00 01\n"
              "0016: 08 00\n"
              "0018: 06\n"
              "0019: 04\n"
              "0020: 00 01\n"
              "\n"
              "0022: 00 11 22 33 44 55\n"
              "\n"
              "0028: C0 A8 00 01\n"
              "\n"
              "0032: 00 00 00 00 00 00\n"
              "\n"
              "0038: C0 A8 00 02\n"
              "\n\n");
}

TEST_F(LanDump, HiddenFieldsKeepTheirOffsets) {
    // Minimum detail hides the EtherType and the ARP fields before the opcode.
    panes_.writer.SetDetailLevel(kDumpLevelMinimum);
    Dump(kMacs + "0806" + kArpRequest);
    EXPECT_EQ(panes_.Text(),
              "Ethernet II\n"
              "\tDest\tFFFFFFFFFFFF\n"
              "\tSrc\t001122334455\n"
              "ARP - Address Resolution Protocol\n"
              "\tOpcode:\t1  (REQUEST)\n"
              "\tHardware address of sender\n"
              "\t\t001122334455\n"
              "\tProtocol address of sender\n"
              "\t\t192.168.0.1\n"
              "\tHardware address of target\n"
              "\t\t000000000000\n"
              "\tProtocol address of target\n"
              "\t\t192.168.0.2\n"
              "\n\n");
    // The opcode's hex line still reads offset 0020, so hidden fields still advance the offset.
    EXPECT_NE(panes_.Hex().find("0020: 00 01\n"), std::string::npos);
}

TEST_F(LanDump, UnknownEtherTypeAndVlanTag) {
    // An EtherType with no row prints "(?)" and "No decoder available", and the dump returns
    // kDumpResultNoDecoder.
    EXPECT_EQ(Dump(kMacs + "1234 0000"), kDumpResultNoDecoder);
    EXPECT_NE(panes_.Text().find("\tEthertype:  1234  (?)\nNo decoder available\n"),
              std::string::npos)
        << panes_.Text();

    // Priority 5, id 5, named in the database.
    manager_.FindVLanIdInfo(std::span<const uint8_t, 2>(Bytes("0005").data(), 2))
        ->SetUserName("Lab");
    EXPECT_EQ(Dump(kMacs + "8100 A005 0806" + kArpRequest), kDumpResultComplete);
    EXPECT_NE(panes_.Text().find("\tVLAN TPID:  8100\n"
                                 "\tVLAN Tag:  40965\n"
                                 "\t\tVLAN Prio:  5  (CFI - Addressformat is canonical)\n"
                                 "\t\tVLAN ID:  5  (Lab)\n"
                                 "\tEthertype:  0806  (ARP - Address Resolution Protocol)\n"
                                 "ARP - Address Resolution Protocol\n"),
              std::string::npos)
        << panes_.Text();
}

TEST_F(LanDump, Ieee8023WithLlcAndSnap) {
    // A spanning-tree BPDU in LLC UI; its length ends the datagram before the padding.
    EXPECT_EQ(Dump(kMacs + "0007 424203 00000000" + std::string(40, '0')), kDumpResultNoDecoder);
    EXPECT_EQ(panes_.Text(),
              "IEEE 802.3 (LLC)\n"
              "\tDest\tFFFFFFFFFFFF\n"
              "\tSrc\t001122334455\n"
              "\tLength:\t7\n"
              "\tDSAP:\t42  (IEEE 802.1 Bridge Spanning Tree Protocol)\n"
              "\tSSAP:\t42  (IEEE 802.1 Bridge Spanning Tree Protocol)  Command\n"
              "\tCtrl:\t03  LLC UI Unnumbered information command\n"
              "No decoder available  (IEEE 802.1)\n"
              "\n"
              "Remaining Data\n"
              "....\n"
              "\n\n");

    // SNAP: control 03, vendor code 000000, then local code 0806. The local code is looked up like
    // an EtherType and hands over to ARP.
    EXPECT_EQ(Dump(kMacs + "0030 AAAA03 000000 0806" + kArpRequest), kDumpResultComplete);
    EXPECT_NE(panes_.Text().find("IEEE 802.3 SNAP\n"), std::string::npos);
    EXPECT_NE(panes_.Text().find("\tCtrl:\t03  LLC UI Unnumbered information command\n"
                                 "\tVend. code:\t000000\n"
                                 "\tLocal code:\t0806  (ARP - Address Resolution Protocol)\n"
                                 "ARP - Address Resolution Protocol\n"),
              std::string::npos)
        << panes_.Text();
}

TEST_F(LanDump, LlcFramesWithoutPayloadProtocol) {
    // Receive not ready: N(R) 1, poll bit set; the rest is LLC information.
    EXPECT_EQ(Dump(kMacs + "0006 F0F1 0503 4142"), kDumpResultNoDecoder);
    // SSAP F1 has its low bit set, which prints as Response. Control 05 is an S-format RNR, and
    // the second control byte 03 gives N(R) = 03 >> 1 = 1, with P/F as its low bit.
    EXPECT_NE(panes_.Text().find("\tDSAP:\tF0  (IBM NetBIOS)\n"
                                 "\tSSAP:\tF1  (IBM NetBIOS)  Response\n"
                                 "\tCtrl:\t05  LLC RNR Receive not ready (S-Format PDU)\n"
                                 "\tCtrl2:\t03\n"
                                 "\t\tN(R):\t1  (P/F bit set)\n"
                                 "\tLLC information:\n"
                                 "\tAB\n"),
              std::string::npos)
        << panes_.Text();

    // Disconnect without the final bit.
    Dump(kMacs + "0004 4242 43 00");
    EXPECT_NE(panes_.Text().find("\tCtrl:\t43  LLC DISC Disconnect command\n"
                                 "\t\tP/F bit not set\n"
                                 "\tLLC information:\n"),
              std::string::npos)
        << panes_.Text();

    // A length beyond the captured bytes ends the information at the frame end.
    EXPECT_EQ(Dump(kMacs + "05DC 4242 43 00 4142"), kDumpResultNoDecoder);
    EXPECT_NE(panes_.Text().find("\tLLC information:\n\t.AB\n\n\n"), std::string::npos)
        << panes_.Text();
}

TEST_F(LanDump, UFormatLlcHeaderOfThreeBytesIsWhole) {
    // UI frame to the NetBIOS SAP with nothing after its one control byte.
    TestPacket packet(Bytes("F0F003"));
    // dump_LLC runs without any info step, on a bare DSAP, SSAP and control.
    panes_.Run(*packet, DecodeLan::dump_LLC);
    EXPECT_EQ(panes_.Text().find("ERROR"), std::string::npos) << panes_.Text();
    // A U-format header is complete at three bytes. Unlike the I-format F0F00A in
    // ShortFramesPrintUnexpectedEnd, it prints no error line.
    EXPECT_NE(panes_.Text().find("Ctrl 03  LLC UI"), std::string::npos) << panes_.Text();
}

TEST_F(LanDump, LlcInformationFrameHandsOverToItsSap) {
    // N(S) 5; N(R) 1 with the poll bit.
    EXPECT_EQ(Dump(kMacs + "0006 F0F0 0A03 4142"), kDumpResultNoDecoder);
    EXPECT_NE(panes_.Text().find("\tCtrl:\t0A  LLC Information Transfer (I-Format PDU)\n"
                                 "\t\tN(S):\t5\n"
                                 "\tCtrl2:\t03\n"
                                 "\t\tN(R):\t1  (P/F bit set)\n"
                                 "No decoder available  (NetBIOS)\n"),
              std::string::npos)
        << panes_.Text();
}

TEST_F(LanDump, TokenRingAndFddi) {
    // Access control 10 hex prints as 16 and frame control 00 gives a MAC frame. This dump returns
    // 1, not a named result constant.
    EXPECT_EQ(Dump("1000" + kMacs + "0000", DecodeLan::dump_Token_Ring, DecodeLan::info_Token_Ring),
              1);
    // rfind from position 0 can only match at 0, so this checks that the text starts with the
    // block.
    EXPECT_EQ(panes_.Text().rfind("MAC Frame\n"
                                  "\tAccess Control:\t16\n"
                                  "\t\tPriority:\t0  (Frame | Monitor off)\n"
                                  "\t\tReservation:\t0\n"
                                  "\tFrame Control:\t0\n"
                                  "\t\tFrame Type:\t0  (MAC)\n"
                                  "\t\tControl:\t0\n"
                                  "No decoder available  (MAC Frame)\n",
                                  0),
              0u)
        << panes_.Text();

    // FDDI frame control 50 prints as 80 decimal with frame type 1 (LLC). The title is the same
    // IEEE 802.3 (LLC) as on Ethernet.
    EXPECT_EQ(Dump("50" + kMacs + "F0F003 00", DecodeLan::dump_FDDI, DecodeLan::info_FDDI),
              kDumpResultNoDecoder);
    EXPECT_EQ(panes_.Text().rfind("IEEE 802.3 (LLC)\n"
                                  "\tFrame Control:\t80  (Asynchronous frame |  48 bit addresses)\n"
                                  "\t\tFrame Type:\t1  (LLC)\n"
                                  "\t\tControl:\t0\n"
                                  "\tDest\tFFFFFFFFFFFF\n"
                                  "\tSrc\t001122334455\n"
                                  "\tDSAP:\tF0  (IBM NetBIOS)\n",
                                  0),
              0u)
        << panes_.Text();
}

// Frames too short for the header the dump is about to print.
TEST_F(LanDump, ShortFramesPrintUnexpectedEnd) {
    struct Case {
        const char* what;
        std::string frame;
        omDumpFunc dump;
    };
    // Each frame ends before the header its dump prints next. ARP stops after the 8-byte fixed
    // part, before the sender hardware address.
    const Case cases[] = {
        {"10-byte Ethernet frame", "FFFFFFFFFFFF 00112233", DecodeLan::dump_Ethernet},
        {"802.3 without LLC header", kMacs + "0026 F0F0", DecodeLan::dump_Ethernet},
        {"802.3 SNAP cut short", kMacs + "0030 AAAA03 0000", DecodeLan::dump_Ethernet},
        {"802.1Q tag cut short", kMacs + "8100 00", DecodeLan::dump_Ethernet},
        {"Token Ring of one byte", "10", DecodeLan::dump_Token_Ring},
        {"Token Ring LLC frame cut short", "1040 FFFFFF", DecodeLan::dump_Token_Ring},
        {"empty FDDI frame", "", DecodeLan::dump_FDDI},
        {"I-format LLC of three bytes", "F0F00A", DecodeLan::dump_LLC},
        {"ARP without addresses", "0001 0800 06 04 0001", DecodeARP::dump_ARP},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(c.frame));
        // A dump that runs out of bytes returns 0 and prints the unexpected-end line.
        EXPECT_EQ(panes_.Run(*packet, c.dump), 0) << c.what;
        EXPECT_NE(panes_.Text().find("ERROR - Unexpected end of packet\n"), std::string::npos)
            << c.what << "\n"
            << panes_.Text();
    }
}

}  // namespace
