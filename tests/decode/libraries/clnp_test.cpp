#include "decode/libraries/clnp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "decode/libraries/lan.h"
#include "decode/libraries/osi_network.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kIsoNetwork{&kIsoNetworkLibInfo, &kIsoNetworkLibFuncs};
const omDecodeLibEntry kClnp{&kClnpLibInfo, &kClnpLibFuncs};

std::string Hex2(size_t value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*zX", digits, value);
    return text;
}

// A 20-byte NSAP: 13 bytes of area, the system id 0A0B0C0D0E0F, the selector.
std::string Nsap(const std::string& selector) {
    return "14 47000000000000000000000000 0A0B0C0D0E0F" + selector + " ";
}

// A CLNP PDU from its NLPID: flags and type, checksum, the two selectors,
// options and payload given; the length indicator and the segment length
// follow from them.
std::string Clnp(const std::string& flags, const std::string& checksum,
                 const std::string& destSelector, const std::string& srcSelector,
                 const std::string& options, const std::string& payload) {
    const size_t optionBytes = Bytes(options).size();
    const size_t headerLength = 9 + 21 + 21 + optionBytes;
    const size_t total = headerLength + Bytes(payload).size();
    return "81" + Hex2(headerLength, 2) + "01 20" + flags + Hex2(total, 4) + checksum +
           Nsap(destSelector) + Nsap(srcSelector) + options + payload;
}

// 802.3 with LLC SAP 0xFE around a PDU given from its NLPID.
std::string Llc(const std::string& pdu) {
    return "FFFFFFFFFFFF 001122334455 " + Hex2(3 + Bytes(pdu).size(), 4) + " FEFE03 " + pdu;
}

class OsiLibraries : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCorruptedDescriptorName("Corrupted");
        manager_.Load();
    }

    TestDecodeManager manager_{{&kLan, &kIsoNetwork, &kClnp}};
};

TEST_F(OsiLibraries, ClassifiesPduKindsAndWhatFollows) {
    struct Case {
        const char* what;
        std::string pdu;
        int result;
        const char* network;
        const char* transport;
    };
    const std::string inner = Clnp("1C", "0000", "01", "01", "", "0D");
    const Case cases[] = {
        {"data to a transport PDU", Clnp("1C", "0000", "01", "01", "", "0DF0"), 1, "CLNP - Data",
         "ISO Transport Layer"},
        {"both selectors 0", Clnp("1C", "0000", "00", "00", "", inner), 1,
         "CLNP - Encapsulated PDU", ""},
        {"data carrying CLNP", Clnp("1C", "0000", "01", "00", "", inner), 1, "CLNP - Data",
         "ISO Transport Layer"},
        {"data carrying an unknown protocol", Clnp("1C", "0000", "01", "01", "", "40"), 0, "?",
         "?"},
        {"echo request", Clnp("1E", "0000", "01", "01", "", ""), 1, "CLNP - Echo Request", ""},
        {"unknown type", Clnp("05", "0000", "01", "01", "", ""), 1, "CLNP", ""},
        // A length indicator of 0 would put the cursor before the header.
        {"length indicator 0", "8100" + Clnp("1C", "0000", "01", "01", "", "0D").substr(4), 0, "?",
         "?"},
        {"cut inside the source NSAP", Clnp("1C", "0000", "01", "01", "", "").substr(0, 80), 0, "?",
         "?"},
        {"an NLPID without entry", "55 0000", 1, "ISO Network Layer", ""},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(Llc(c.pdu)));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
    }
}

TEST_F(OsiLibraries, SystemIdIsTheSixBytesBeforeTheSelector) {
    const std::vector<uint8_t> nsap20 = Bytes(Nsap("00").substr(3));
    ASSERT_EQ(nsap20.size(), 20u);
    const auto id = OsiFields::SystemIdOf(nsap20);
    EXPECT_EQ(std::vector<uint8_t>(id.begin(), id.end()), Bytes("0A0B0C0D0E0F"));
    const std::vector<uint8_t> nsap4 = Bytes("01020304");
    const auto short4 = OsiFields::SystemIdOf(nsap4);
    EXPECT_EQ(std::vector<uint8_t>(short4.begin(), short4.end()), Bytes("010203"));
    EXPECT_TRUE(OsiFields::SystemIdOf(Bytes("01")).empty());
}

// The field printers the routeing libraries use: an SNPA with or without its
// length byte, the checksum verified over its header, and address prefixes
// counted in semi-octets.
TEST_F(OsiLibraries, SharedFieldPrinters) {
    DumpPanes panes;
    CDumpWriter& w = panes.writer;
    w.Reset();
    TestPacket packet(Bytes("06 0A0B0C0D0E0F  0A0B0C0D0E0F  00  03 4700AA  0000 0000"));
    EXPECT_EQ(OsiFields::PrintSnpaField(*packet, w, OsiFields::kSnpaDest, 0), 1);
    EXPECT_EQ(OsiFields::PrintSnpaField(*packet, w, OsiFields::kSnpaFixedMac, 0), 1);
    EXPECT_EQ(OsiFields::PrintNsapField(*packet, w, OsiFields::kNsapPrefix, 0), 1);
    // Three semi-octets take two bytes; the third byte stays.
    EXPECT_EQ(OsiFields::PrintNsapField(*packet, w, OsiFields::kNsapPrefix, 0), 1);
    EXPECT_EQ(packet->BytesLeft(), 5u);
    // The running sums of 00 00 00 00 are 0: valid whatever the checksum.
    EXPECT_TRUE(OsiFields::ChecksumValid(Bytes("0000 0000")));
    EXPECT_FALSE(OsiFields::ChecksumValid(Bytes("0102")));
    EXPECT_EQ(OsiFields::PrintSnpaField(*packet, w, OsiFields::kSnpaSrc, 0), 0);
    w.AlignPanes();
    const std::string text = panes.Text();
    for (const char* line :
         {"Dest\t0A0B0C0D0E0F", "SNPA:\t0A0B0C0D0E0F", "Address Prefix:\tALL NSAPs",
          "Address Prefix:\tG.", "ERROR - Unexpected end of packet"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(OsiLibraries, DumpsHeaderOptionsAndEncapsulatedPdu) {
    struct Case {
        const char* what;
        std::string pdu;
        std::vector<const char*> lines;
    };
    const std::string inner = Clnp("1C", "0000", "01", "01", "", "");
    const Case cases[] = {
        {"encapsulated PDU",
         Clnp("1C", "0000", "00", "00", "", inner),
         {"CLNP - Encapsulated PDU  (X.233)", "Checksum:\t0000  (not used)",
          "====================================================", "Encapsulated PDU:",
          "CLNP - Data  (X.233)"}},
        {"a checksum with one zero byte",
         Clnp("1C", "0012", "01", "01", "", ""),
         {"wrong format, one byte is zero"}},
        {"error report with its reason",
         Clnp("01", "0000", "01", "01", "C1020501", ""),
         {"CLNP - Error  (X.233)", "Reason for discard",
          "General Error: Segmentation needed but not permitted", "Error Location:\t1"}},
        {"priority and QoS",
         Clnp("1C", "0000", "01", "01", "CD010E C30111", ""),
         {"Priority:\t14  (0=Normal / 14=Highest)", "QoS Maintenance:\t11",
          "Favor sequence preservation over low transit delay"}},
        {"an option longer than the header",
         Clnp("1C", "0000", "01", "01", "CD05", ""),
         {"ERROR - Decode error"}},
        {"length indicator 0", "8100" + inner.substr(4), {"ERROR - Length mismatch"}},
        {"unknown type",
         Clnp("05", "0000", "01", "01", "", ""),
         {"OSI CLNP (X.233) - Unknown PDU type code: 5"}},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(Llc(c.pdu)));
        DumpPanes panes;
        panes.Run(*packet, DecodeLan::dump_Ethernet);
        const std::string text = panes.Text();
        for (const char* line : c.lines) {
            EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line << "\n" << text;
        }
    }
}

}  // namespace
