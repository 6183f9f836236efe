/*
 * Checks the ISO network layer, CLNP, ISO transport, X.224, ES-IS and IS-IS libraries on frames
 * written as hex text. The builders size every length field from the content, compute ISO
 * checksums and nest a PDU inside CLNP and an 802.3 LLC frame, so each case gives only the bytes
 * it is about. Info-pass tests read layer names, return values and the learned network-layer
 * source from the packet, and dump tests match lines in the detail panes. A custom AddressLookup
 * checks naming by system id, the builtin manager checks source learning, and raw RTF controls
 * expose neighbour colours.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "builtin_manager_fixture.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/clnp.h"
#include "decode/libraries/esis.h"
#include "decode/libraries/isis.h"
#include "decode/libraries/iso_transport.h"
#include "decode/libraries/lan.h"
#include "decode/libraries/osi_network.h"
#include "decode/libraries/x224.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpCase;
using decode_test::DumpPanes;
using decode_test::ExpectDump;
using decode_test::MakeInfo;
using decode_test::OwnedAddrInfo;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

// The fixture loads all seven entries because frames enter at Ethernet and pass the network-layer
// decoders before reaching transport and routeing ones.
const omDecodeLibEntry kLan{&kLanLibInfo, &kLanLibFuncs};
const omDecodeLibEntry kIsoNetwork{&kIsoNetworkLibInfo, &kIsoNetworkLibFuncs};
const omDecodeLibEntry kClnp{&kClnpLibInfo, &kClnpLibFuncs};
const omDecodeLibEntry kIsoTransport{&kIsoTransportLibInfo, &kIsoTransportLibFuncs};
const omDecodeLibEntry kX224{&kX224LibInfo, &kX224LibFuncs};
const omDecodeLibEntry kEsIs{&kEsIsLibInfo, &kEsIsLibFuncs};
const omDecodeLibEntry kIsIs{&kIsIsLibInfo, &kIsIsLibFuncs};

// ---------------------------------------------------------------------------
// Frame builders

std::string HexOf(size_t value, int digits) {
    // Zero-padded uppercase hex of at least `digits` digits. A value that needs more prints in
    // full and widens the field, e.g. HexOf(51, 2) is "33" but HexOf(300, 2) is "12C", so callers
    // pass values that fit; the buffer holds 11 digits and the terminator.
    char text[12];
    std::snprintf(text, sizeof text, "%0*zX", digits, value);
    return text;
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (const uint8_t b : bytes) out += HexOf(b, 2);
    return out;
}

// Counts parsed bytes, so the spaces in the hex text do not count.
size_t ByteCount(const std::string& hex) { return Bytes(hex).size(); }

// Sets the two ISO 8473 checksum bytes at `at` so that the Fletcher sums over
// bytes [from, to) are both 0.
void SetIsoChecksum(std::vector<uint8_t>& bytes, size_t from, size_t to, size_t at) {
    // bytes must cover [from, to) with at and at + 1 inside it. Zeroing first keeps an earlier
    // checksum out of the sums, so the function can be applied again to bytes that already carry
    // one.
    bytes[at] = 0;
    bytes[at + 1] = 0;
    int c0 = 0;
    int c1 = 0;
    for (size_t i = from; i < to; ++i) {
        c0 = (c0 + bytes[i]) % 255;
        c1 = (c1 + c0) % 255;
    }
    const int length = static_cast<int>(to - from);
    const int n = static_cast<int>(at - from) + 1;
    // x and y are chosen so that both running sums come out 0 once they are inserted; n is the
    // 1-based position of the first checksum byte within the range.
    int x = ((length - n) * c0 - c1) % 255;
    // C++ % keeps the dividend's sign, so negative results are lifted into 1..255; a 0 becomes
    // 255, equal mod 255, which keeps the sums at 0 and the byte non-zero.
    if (x <= 0) x += 255;
    int y = (c1 - (length - n + 1) * c0) % 255;
    if (y <= 0) y += 255;
    bytes[at] = static_cast<uint8_t>(x);
    bytes[at + 1] = static_cast<uint8_t>(y);
}

// A 20-byte NSAP behind its length byte: 13 bytes of area, the system id
// 0A0B0C0D0E0F, the selector.
std::string Nsap(const std::string& selector = "01") {
    // Length byte 0x14 (20), 13 area bytes, the six-byte system id and a one-byte selector: 21
    // bytes in all, the size ClnpData counts per address.
    return "14 47000000000000000000000000 0A0B0C0D0E0F" + selector + " ";
}

// A CLNP data PDU from its NLPID carrying `payload`.
std::string ClnpData(const std::string& payload) {
    // The header is the 9-byte fixed part and two 21-byte addresses, 51 (0x33); the segment length
    // adds the payload, e.g. a 7-byte TPDU gives 0x003A. The checksum field is left 0000 and never
    // computed.
    const size_t header = 9 + 21 + 21;
    return "81" + HexOf(header, 2) + "01 20 1C" + HexOf(header + ByteCount(payload), 4) + "0000" +
           Nsap() + Nsap() + payload;
}

// 802.3 with LLC SAP 0xFE around a PDU given from its NLPID.
std::string Llc(const std::string& pdu, const std::string& destination = "09002B000004") {
    // The 802.3 length counts the three LLC bytes (SAPs FE and control 03) and the PDU, not the
    // Ethernet header; the source MAC is fixed.
    return destination + " 001122334455 " + HexOf(3 + ByteCount(pdu), 4) + " FEFE03 " + pdu;
}

// An ES-IS PDU from its NLPID with a valid checksum.
std::string EsIs(const std::string& type, const std::string& body) {
    // The 9-byte fixed part is NLPID 82, length indicator, version, reserved, type, holding time
    // 0x0014 (20) and the checksum at offset 7. The length indicator covers the whole body, so
    // options count as header, e.g. EsIs("02", "00") has indicator 0x0A; the checksum is set last,
    // over every byte.
    const size_t length = 9 + ByteCount(body);
    std::vector<uint8_t> pdu = Bytes("82" + HexOf(length, 2) + "01 00" + type + "0014 0000" + body);
    SetIsoChecksum(pdu, 0, pdu.size(), 7);
    return HexOf(pdu);
}

// An IS-IS PDU from its NLPID: the header fields after the type up to the
// PDU length, whose "LLLL" becomes the PDU's length, and the rest.
std::string IsIs(const std::string& idLength, const std::string& type,
                 const std::string& beforeLength, const std::string& afterLength,
                 const std::string& tlvs) {
    // The header length counts NLPID 83, the length byte, six fixed bytes that include the ID
    // length and type, the fields before and after the PDU length and the 2 length bytes; the PDU
    // length also adds the TLVs. E.g. LanHello("") gives 8 + 9 + 2 + 8 = 27 for both, and the
    // computed length is placed between beforeLength and afterLength.
    const size_t headerLength = 8 + ByteCount(beforeLength) + 2 + ByteCount(afterLength);
    const size_t total = headerLength + ByteCount(tlvs);
    return "83" + HexOf(headerLength, 2) + "01" + idLength + type + "01 00 03" + beforeLength +
           HexOf(total, 4) + afterLength + tlvs;
}

// A hello of a broadcast circuit from 0A0B0C0D0E0F with 6-byte ids.
std::string LanHello(const std::string& tlvs, const std::string& idLength = "00") {
    // Circuit type 01, source id, holding time 0x001E (30), then priority 0x40 and the seven-byte
    // LAN id, under type 0F; these fields stay six-byte ids whatever idLength is passed.
    return IsIs(idLength, "0F", "01 0A0B0C0D0E0F 001E", "40 0A0B0C0D0E0F01", tlvs);
}

// A hello of a broadcast circuit whose IDs have no bytes (ID length 255).
std::string NoIdHello(const std::string& tlvs) {
    // With ID length 255 the ids take no bytes, so only circuit type, holding time, priority and
    // the circuit byte remain.
    return IsIs("FF", "0F", "01 001E", "40 01", tlvs);
}

// ---------------------------------------------------------------------------
// Fixtures

class OsiTransportRouteing : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCorruptedDescriptorName("Corrupted");
        manager_.Load();
    }

    TestDecodeManager manager_{
        {&kLan, &kIsoNetwork, &kClnp, &kIsoTransport, &kX224, &kEsIs, &kIsIs}};
};

// A lookup that knows one OSI system id by name.
class OsiNames final : public AddressLookup {
  public:
    IF_AddressInfo* LookupMacAddr(std::span<const uint8_t, 6>) const override { return nullptr; }
    IF_AddressInfo* LookupIp4Addr(std::span<const uint8_t, 4>) const override { return nullptr; }
    IF_AddressInfo* LookupIp6Addr(std::span<const uint8_t, 16>) const override { return nullptr; }
    IF_AddressInfo* LookupVLanId(uint16_t) const override { return nullptr; }
    IF_AddressInfo* LookupOsiSysId(std::span<const uint8_t> id) const override {
        // Only this exact six-byte id matches; any other length or value yields nullptr, as do all
        // the other lookups, so a name in a dump can come only from here.
        return std::vector<uint8_t>(id.begin(), id.end()) == Bytes("0A0B0C0D0E0F") ? known_.get()
                                                                                   : nullptr;
    }

  private:
    // Owns the info whose pointer LookupOsiSysId hands out, so the lookup must outlive every dump
    // that uses it.
    OwnedAddrInfo known_ = MakeInfo("router-a");
};

// A TPDU dumped on its own from its length indicator.
struct TpduCase {
    const char* what;
    std::string tpdu;
    int result;
    std::vector<std::string> shown;
    std::vector<std::string> absent = {};
};

// Calls the X.224 dump directly on the bytes, with no link or network header in front of the TPDU.
void ExpectTpduDump(const TpduCase& c) {
    TestPacket packet(Bytes(c.tpdu));
    DumpPanes panes;
    EXPECT_EQ(panes.Run(*packet, DecodeX224::dump_OSI_TP), c.result) << c.what;
    decode_test::ExpectPanes(panes, c.what, c.shown, c.absent);
}

// ---------------------------------------------------------------------------
// X.224

TEST_F(OsiTransportRouteing, TransportPduKindsAfterClnp) {
    struct Case {
        const char* what;
        std::string tpdu;
        int result;
        const char* transport;
    };
    // The TPDU kind sits in the high nibble of the second byte: E is connect request, F is data,
    // and 3 has no kind, which ends the info pass with 0 and no transport name. A lone length
    // indicator fails the same way.
    const Case cases[] = {
        {"connect request", "06 E0 0000 0001 00", 1, "OSI TP - Connect request"},
        {"data", "04 F0 0001 80 41", 1, "OSI TP - Data"},
        {"a code without a kind", "03 30 0001", 0, "?"},
        {"a length indicator alone", "03", 0, "?"},
    };
    // Every TPDU rides in a CLNP data PDU behind LLC, so the network layer is the same in all
    // cases.
    for (const Case& c : cases) {
        TestPacket packet(Bytes(Llc(ClnpData(c.tpdu))));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), "CLNP - Data") << c.what;
        EXPECT_EQ(packet.LayerName(kLayerTransport), c.transport) << c.what;
    }
    // Each kind hangs below OSI TP, which hangs below ISO Transport Layer in the protocol tree.
    EXPECT_EQ(manager_.FindProtocol("OSI TP")->parent,
              manager_.FindProtocol("ISO Transport Layer"));
    EXPECT_EQ(manager_.FindProtocol("OSI TP - Data")->parent, manager_.FindProtocol("OSI TP"));
}

TEST_F(OsiTransportRouteing, TransportPduDumpedAfterClnpHeader) {
    // C2 01 33 is a one-byte called TSEL shown as the character '3', and C0 01 0A is a TPDU size
    // of 2^10 = 1024 octets.
    ExpectDump(DumpCase{"connect request after CLNP",
                        Llc(ClnpData("0C E0 0000 0001 20 C2 01 33 C0 01 0A")),
                        10,
                        5,
                        {"CLNP - Data  (X.233)", "OSI TP - Connect request  (X.224)", "SRC-REF",
                         "TP Class", "Called TSEL:\t3", "TPDU size", "1024 octets"}});
}

TEST_F(OsiTransportRouteing, TransportPduFormatsAndFields) {
    // A data TPDU in normal format with a checksum over the whole TPDU.
    std::vector<uint8_t> checked = Bytes("08 F0 0001 85 C3 02 0000 4142");
    // Byte 4 is 0x85, the end-of-TSDU bit plus TPDU-NR 5; the checksum parameter C3 02 puts its
    // value at offsets 7 and 8, and the sums run over all 11 bytes.
    SetIsoChecksum(checked, 0, checked.size(), 7);
    std::vector<uint8_t> corrupted = checked;
    // Flipping the low bit of the last data byte keeps the length and breaks the checksum.
    corrupted.back() ^= 1;

    // Worked values: 0x80 in class 0 data is the end-of-TSDU bit with number 0; extended
    // 0x80000005 is 2147483653, the top bit plus 5; in class byte 0x42 the high nibble is class 4
    // and the option selects extended format; the low nibble of 0x63 is credit 3.
    const TpduCase cases[] = {
        {"class 0 data",
         "02 F0 80 414243",
         kDumpResultUserData,
         {"OSI TP - Data  (X.224)", "Length 2", "Type", "TPDU-NR/EOT 128", "End of TSDU",
          "TPDU-NR 0"},
         {"DST-REF"}},
        {"data, LI 8 with a checksum: normal format",
         HexOf(checked),
         kDumpResultUserData,
         {"DST-REF 1", "TPDU-NR/EOT 133", "TPDU-NR 5", "Parameter C3", "Checksum", "valid"}},
        {"a checksum that does not verify", HexOf(corrupted), kDumpResultUserData, {"invalid"}},
        {"data, LI 7: extended format",
         "07 F0 0001 80000005",
         kDumpResultComplete,
         {"TPDU-NR/EOT 2147483653", "End of TSDU", "TPDU-NR 5"}},
        {"connect request of class 2",
         "09 E0 0000 0001 20 C6 01 FF",
         kDumpResultComplete,
         {"OSI TP - Connect request  (X.224)", "SRC-REF 1", "TP Class 2", "Normal Format",
          "Additional option selection FF", "Use of transport expedited data transfer service"},
         {"request acknowledgement", "network expedited", "checksum shall"}},
        {"connect request of class 4",
         "13 E0 0000 0001 42 C0 01 0E C1 02 3132 C2 01 33 C6 01 02",
         kDumpResultComplete,
         {"TP Class 4", "Extended Format", "TPDU size 14  (Out of range)", "Calling TSEL:\t12",
          "Called TSEL:\t3", "Non-use of transport expedited data transfer service",
          "16-bit checksum shall not be used", "Non-use of request acknowledgement"}},
        {"connect confirm",
         "06 D0 0001 0002 10",
         kDumpResultComplete,
         {"OSI TP - Connect confirm  (X.224)", "DST-REF 1", "SRC-REF 2", "TP Class 1"}},
        {"disconnect request",
         "06 80 0001 0002 80",
         kDumpResultComplete,
         {"Reason 128  -  Normal disconnect initiated by session entity"}},
        {"disconnect request, unknown reason",
         "06 80 0001 0002 05",
         kDumpResultComplete,
         {"Reason 5  -  Unknown reason code 5"}},
        {"disconnect confirm",
         "05 C0 0001 0002",
         kDumpResultComplete,
         {"OSI TP - Disconnect confirm  (X.224)", "SRC-REF 2"}},
        {"data ack, normal", "04 63 0001 07", kDumpResultComplete, {"Credits 3", "YR-TU-NR 7"}},
        {"data ack, LI 8 with a subsequence number: normal",
         "08 61 0001 07 8A 02 0003",
         kDumpResultComplete,
         {"Credits 1", "YR-TU-NR 7", "Subsequence number 3"}},
        {"data ack, extended",
         "09 60 0001 00000007 0005",
         kDumpResultComplete,
         {"Zero 0", "YR-TU-NR 7", "Credits 5"}},
        {"data ack, extended with flow control confirmation",
         "13 60 0001 00000007 0005 8C 08 00000007 0000 0005",
         kDumpResultComplete,
         {"Flow control confirmation:", "Lower window edge 7", "Your subsequence 0  (not present)",
          "Your credit 5"}},
        {"expedited data, normal",
         "04 10 0001 81 4142",
         kDumpResultUserData,
         {"OSI TP - Expedited data  (X.224)", "ED-TPDU-NR/EOT 129", "TPDU-NR 1"}},
        {"expedited data ack, extended",
         "07 20 0001 00000009",
         kDumpResultComplete,
         {"YR-EDTU-NR 9"}},
        {"reject, extended",
         "09 50 0001 00000007 0003",
         kDumpResultComplete,
         {"OSI TP - Reject  (X.224)", "YR-TU-NR 7", "Credits 3"}},
        {"error", "04 70 0001 02", kDumpResultComplete, {"Reject cause 2  -  Invalid TPDU type"}},
        {"a code without a kind",
         "02 30 00",
         kDumpResultError,
         {"OSI TP (X.224) - Unknown TPDU type code: 3"}},
    };
    for (const TpduCase& c : cases) ExpectTpduDump(c);
}

TEST_F(OsiTransportRouteing, TransportPduErrors) {
    // "08 ... C0 01 0A" ends its length indicator right after the parameter's length byte, so TPDU
    // size is named before the error. In "09 ... C1 05 31" the five-byte value runs past the
    // captured bytes, which reports the end of the packet instead.
    const TpduCase cases[] = {
        {"unknown parameter",
         "09 E0 0000 0001 00 99 01 00",
         kDumpResultError,
         {"ERROR - Unknown parameter"}},
        {"a parameter of the wrong length",
         "0A E0 0000 0001 00 C0 02 0A0B",
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"a parameter reaching past LI",
         "08 E0 0000 0001 00 C0 01 0A",
         kDumpResultError,
         {"TPDU size", "ERROR - Length mismatch"}},
        {"LI shorter than the fixed part",
         "02 E0 0000 0001 00",
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"a parameter value not captured",
         "09 E0 0000 0001 00 C1 05 31",
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        {"connect request cut short",
         "06 E0 0000 0001",
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        {"extended reject cut short",
         "09 50 0001 000000",
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        {"normal selective ack of an odd length",
         "09 60 0001 07 8F 03 010203",
         kDumpResultError,
         {"Parameter 8F", "ERROR - Length mismatch"}},
    };
    for (const TpduCase& c : cases) ExpectTpduDump(c);
}

// ---------------------------------------------------------------------------
// ES-IS

TEST_F(OsiTransportRouteing, EsIsLearnsTheSender) {
    // source is whether the info pass set the record's network-layer source.
    struct Case {
        const char* what;
        std::string pdu;
        int result;
        const char* network;
        bool source;
    };
    // An ES hello is learned from its first address even when the second is cut, though the info
    // pass then returns 0; a zero count learns nothing. A redirect sets a source only when its NET
    // length after the six-byte SNPA is non-zero. Type 03 has no kind, 09 lies beyond the table,
    // and the last case stops after six of the nine fixed bytes.
    const Case cases[] = {
        {"ES hello", EsIs("02", "01" + Nsap()), 1, "ES-IS - ES Hello", true},
        {"ES hello of two addresses", EsIs("02", "02" + Nsap() + Nsap("02")), 1, "ES-IS - ES Hello",
         true},
        {"ES hello without addresses", EsIs("02", "00"), 0, "ES-IS - ES Hello", false},
        {"ES hello whose second address is cut", EsIs("02", "02" + Nsap()), 0, "ES-IS - ES Hello",
         true},
        {"IS hello", EsIs("04", Nsap("00")), 1, "ES-IS - IS Hello", true},
        {"redirect without a NET", EsIs("06", Nsap() + "06 0A0B0C0D0E0F 00"), 1, "ES-IS - Redirect",
         false},
        {"redirect with a NET", EsIs("06", Nsap() + "06 0A0B0C0D0E0F" + Nsap("00")), 1,
         "ES-IS - Redirect", true},
        {"a type without a kind", EsIs("03", ""), 0, "?", false},
        {"a type beyond the table", EsIs("09", ""), 0, "?", false},
        {"cut inside the fixed header", "82 09 01 00 02 0014", 0, "?", false},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(Llc(c.pdu)));
        EXPECT_EQ(DecodeLan::info_Ethernet(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
        EXPECT_EQ(packet.Record().l3Source != nullptr, c.source) << c.what;
    }
    EXPECT_EQ(manager_.FindProtocol("ES-IS - Redirect")->parent, manager_.FindProtocol("ES-IS"));
}

TEST_F(OsiTransportRouteing, EsIsDumps) {
    // Five options, each as code, length and value: priority 14, suggested timer 0x0258 (600),
    // QoS, a two-byte address mask and the unknown code 42 with one byte.
    const std::string options = "CD 01 0E  C6 02 0258  C3 01 11  E1 02 FFFF  42 01 AA";
    // The 0x15 (21) byte address mask is fully present, so only its size is at fault; the lone AA
    // after the last option is a code with no length byte. The last two cases overwrite a length
    // indicator the checksum covered; 9 ends the header right after the fixed part, before the
    // NSAP.
    const DumpCase cases[] = {
        {"ES hello with options",
         Llc(EsIs("02", "01" + Nsap() + options)),
         10,
         kDumpResultComplete,
         {"ES-IS - ES Hello  (ISO 9542)", "Holding Time [s]", "Checksum", "valid",
          "Source Addresses", "Src:", "Priority", "0=Normal / 14=Highest",
          "Suggested ES Config Timer [s]", "QoS Maintenance", "Address Mask:", "Unknown Option"}},
        {"IS hello",
         Llc(EsIs("04", Nsap("00"))),
         10,
         kDumpResultComplete,
         {"ES-IS - IS Hello  (ISO 9542)", "NET:"}},
        {"redirect",
         Llc(EsIs("06", Nsap() + "06 0A0B0C0D0E0F 00")),
         10,
         kDumpResultComplete,
         {"Send NPDUs directed to:", "Dest:", "via the SNPA:", "SNPA:\t0A0B0C0D0E0F",
          "NET Length"}},
        {"a type without a kind",
         Llc(EsIs("03", "")),
         10,
         kDumpResultError,
         {"ES-IS (ISO 9542) - Unknown PDU type code: 3"}},
        {"timer option of 3 bytes",
         Llc(EsIs("04", Nsap("00") + "C6 03 000000")),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"an address mask longer than 20",
         Llc(EsIs("04", Nsap("00") + "E1 15" + std::string(42, 'F'))),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"an option reaching past the header",
         Llc(EsIs("04", Nsap("00") + "42 05 AA")),
         10,
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        {"one byte after the last option",
         Llc(EsIs("04", Nsap("00") + "AA")),
         10,
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        // A length indicator of 0 would end the header before its fixed part.
        {"length indicator 0",
         Llc("8200" + EsIs("04", Nsap("00")).substr(4)),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"addresses reaching past the header",
         Llc("8209" + EsIs("04", Nsap("00")).substr(4)),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

// The OSI address printers name looked-up addresses by their system id.
TEST_F(OsiTransportRouteing, AddressesNamedBySystemId) {
    // The ES hello carries the system id inside its source NSAP, and the LAN hello lists it as an
    // IS neighbour (four metric bytes, the six-byte id, pseudonode 00). Each frame pairs with the
    // line after which "(router-a)" must appear.
    const OsiNames names;
    const std::string frames[] = {
        Llc(EsIs("02", "01" + Nsap())),
        Llc(LanHello("02 0C 00  0A 80 80 80 0A0B0C0D0E0F 00")),
    };
    const char* lines[] = {"Src:", "ID:"};
    for (size_t i = 0; i < std::size(frames); ++i) {
        TestPacket packet(Bytes(frames[i]));
        DecodeLan::info_Ethernet(packet.get());
        // The record's own source info would name the sender otherwise.
        packet.Record().l3Source = nullptr;
        // The panes are given OsiNames as their address lookup.
        DumpPanes panes(&names);
        panes.Run(*packet, DecodeLan::dump_Ethernet);
        const std::string text = panes.Text();
        const size_t line = text.find(lines[i]);
        ASSERT_NE(line, std::string::npos) << text;
        EXPECT_NE(text.find("(router-a)", line), std::string::npos) << text;
    }
}

// ---------------------------------------------------------------------------
// IS-IS

// The source system id of each kind, read where the kind keeps it and as
// long as the ID length says, becomes the learned network-layer source.
TEST(OsiRouteingLearning, IsIsSourceSystemIdOfEachKind) {
    // Uses the builtin manager's libraries rather than the fixture's seven, starting at its
    // Ethernet element.
    decode_test::BuiltinDecodeManager builtin;
    const omDecodeDataElem* ethernet = builtin.ethernet;
    ASSERT_NE(ethernet, nullptr);

    struct Case {
        const char* what;
        std::string pdu;
        int result;
        const char* network;
        const char* source;  // the source info's text, or empty for none
    };
    // A point-to-point hello keeps the source after its circuit type; an LSP keeps it at the start
    // of the LSP ID, after the remaining lifetime; a CSNP and a PSNP start with it. With ID length
    // 2 the CSNP's 333300 yields just 3333. ID length 9 and types 13 and 05 return 0 and set no
    // source.
    const Case cases[] = {
        {"LAN hello, ID length 0 means 6", LanHello(""), 1, "IS-IS - L1 IS Hello", "0A0B0C0D0E0F"},
        {"point-to-point hello", IsIs("00", "11", "03 111111111111 001E", "05", ""), 1,
         "IS-IS - PtP IS Hello", "111111111111"},
        {"LSP", IsIs("00", "14", "", "04B0 2222222222220000 00000001 0000 03", ""), 1,
         "IS-IS - L2 Link State", "222222222222"},
        {"CSNP, ID length 2", IsIs("02", "18", "", "333300 44440000 55550000", ""), 1,
         "IS-IS - L1 CSN", "3333"},
        {"PSNP", IsIs("00", "1B", "", "66666666666600", ""), 1, "IS-IS - L2 PSN", "666666666666"},
        {"ID length 9", LanHello("", "09"), 0, "?", ""},
        {"a type without a kind", IsIs("00", "13", "", "", ""), 0, "?", ""},
        {"a type below the table", IsIs("00", "05", "", "", ""), 0, "?", ""},
        {"cut inside the source id", LanHello("").substr(0, 24), 0, "?", ""},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(Llc(c.pdu)), 0xFFFFFFFFu);
        packet->filterMask = 0xFFFFFFFFu;
        EXPECT_EQ(ethernet->info(packet.get()), c.result) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerNetwork), c.network) << c.what;
        const IF_AddressInfo* source = packet.Record().l3Source;
        // An empty string means no source was learned.
        const std::string text = source ? std::string(source->GetRawText().view()) : "";
        EXPECT_EQ(text, c.source) << c.what;
    }
}

TEST_F(OsiTransportRouteing, IsIsDumps) {
    // A live LSP with a valid checksum over its LSP ID and what follows.
    const std::string lsp =
        IsIs("00", "12", "", "04B0 0A0B0C0D0E0F0000 00000001 0000 03", "0E 02 05D4");
    std::vector<uint8_t> checked = Bytes(lsp);
    // The range starts at byte 12, the LSP ID, after the 8 fixed bytes, the PDU length and the
    // remaining lifetime; the checksum sits at bytes 24 and 25, after the LSP ID and the four-byte
    // sequence number.
    SetIsoChecksum(checked, 12, checked.size(), 24);
    // Remaining lifetime and checksum are both 0000, so the dump names neither valid nor invalid.
    const std::string purged = IsIs("00", "12", "", "0000 0A0B0C0D0E0F0000 00000001 0000 03", "");

    // TLV 09 of 0x20 (32) bytes holds two 16-byte LSP entries (lifetime, LSP ID, sequence number,
    // checksum), the second ending in 0100 for pseudonode 1. 0A 03 01 4142 is cleartext
    // authentication of "AB". 05 08 holds the metrics, prefix length 03 with the bytes 4900, and a
    // prefix of length 0 shown as ALL NSAPs.
    const DumpCase cases[] = {
        {"LAN hello",
         Llc(LanHello("01 04 03 490001  08 02 0000")),
         10,
         kDumpResultComplete,
         {"IS-IS - L1 IS Hello  (ISO 10589)", "ID Length", "= 6", "Maximum Area Addresses",
          "Circuit Type", "Level 1 only", "SRC ID:", "Holding Time [s]", "PDU Length", "Priority",
          "LAN ID:", "Circuit # 1", "Area Addresses", "Area:", "Padding"}},
        {"ID length 9 is illegal",
         Llc(LanHello("", "09")),
         10,
         kDumpResultError,
         {"ID Length", "illegal"}},
        {"live LSP",
         Llc(HexOf(checked)),
         10,
         kDumpResultComplete,
         {"IS-IS - L1 Link State  (ISO 10589)", "Remaining Lifetime [s]",
          "LSP ID:", "Pseudonode ID: 0 (Real node) / LSP Number: 0", "Sequence Number", "Checksum",
          "valid", "Partition Repair not supported", "Link State PDU Database OK",
          "IS Type: Level 2 Intermediate System", "Originating LSP Buffer Size"},
         {"LSP purged"}},
        {"purged LSP",
         Llc(purged),
         10,
         kDumpResultComplete,
         {"Remaining Lifetime [s]", "LSP purged", "Checksum"},
         {"valid", "invalid"}},
        {"CSNP with LSP entries",
         Llc(IsIs("00", "18", "", "0A0B0C0D0E0F00 000000000000 0000 FFFFFFFFFFFF FFFF",
                  "09 20 04B0 0A0B0C0D0E0F0000 00000001 1234 "
                  "04B0 0A0B0C0D0E0F0100 00000002 5678")),
         10,
         kDumpResultComplete,
         {"IS-IS - L1 CSN  (ISO 10589)", "Start LSP ID:", "End LSP ID:", "Link State PDU entries:",
          "Pseudonode ID: 0", "Pseudonode ID: 1 (Pseudonode)"}},
        {"PSNP with authentication",
         Llc(IsIs("00", "1A", "", "0A0B0C0D0E0F00", "0A 03 01 4142")),
         10,
         kDumpResultComplete,
         {"IS-IS - L1 PSN  (ISO 10589)", "Authentication Type", "Cleartext Password", "AB"}},
        {"ES neighbours and prefix neighbours",
         Llc(LanHello("03 0A 0A808080 0A0B0C0D0E0F  05 08 0A808080 03 4900 00")),
         10,
         kDumpResultComplete,
         {"End System Neighbours:", "Default Metric", "internal  10", "not supported",
          "ID:", "Prefix Neighbours:", "Address Prefix:", "Address Prefix:\tALL NSAPs"}},
        {"a type without a kind",
         Llc(IsIs("00", "13", "", "", "")),
         10,
         kDumpResultError,
         {"IS-IS (ISO 10589) - Unknown PDU type code: 19"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);
}

// Every TLV walk moves on by at least one byte a step, keeps each entry
// within its TLV and stops at the PDU's end.
TEST_F(OsiTransportRouteing, IsIsTlvWalkStaysInsideItsFields) {
    // With ID length 255 an end system takes 0 bytes, so the two bytes 0102 after the metrics can
    // never be consumed, while metrics alone complete. An IS neighbour takes 11 bytes (metrics and
    // a seven-byte id), leaving 0x0B one short after its flag byte. IsIs ends the PDU at the TLVs,
    // so padding of 0x10 with two bytes runs past it.
    const DumpCase cases[] = {
        // No ID length: end system IDs of 0 bytes cannot fill the rest.
        {"end systems of ID length 0",
         Llc(NoIdHello("03 06 0A808080 0102")),
         10,
         kDumpResultError,
         {"= 0", "ERROR - Length mismatch"}},
        {"end systems of ID length 0, no IDs",
         Llc(NoIdHello("03 04 0A808080")),
         10,
         kDumpResultComplete,
         {"End System Neighbours:"}},
        {"an area longer than its TLV",
         Llc(LanHello("01 04 05 490001")),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"neighbours that do not fill the TLV",
         Llc(LanHello("02 0B 00 0A808080 0A0B0C0D0E0F")),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"a TLV reaching past the PDU",
         Llc(LanHello("08 10 0000")),
         10,
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        {"one byte after the last TLV",
         Llc(LanHello("08 01 00  01")),
         10,
         kDumpResultError,
         {"ERROR - Unexpected end of packet"}},
        {"buffer size of 3 bytes",
         Llc(LanHello("0E 03 05D400")),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"partition designated IS of another length",
         Llc(LanHello("04 05 0A0B0C0D0E")),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
        {"neighbour SNPAs longer than their TLV",
         Llc(LanHello("07 04 06 0A0B0C")),
         10,
         kDumpResultError,
         {"ERROR - Length mismatch"}},
    };
    for (const DumpCase& c : cases) ExpectDump(c);

    // Bytes behind the PDU length are not walked as TLVs.
    ExpectDump({"trailer behind the PDU",
                Llc(LanHello("08 02 0000") + "0102030405"),
                10,
                kDumpResultComplete,
                {"Padding"},
                {"Remaining Data", "ERROR"}});
}

// Neighbours of a TLV alternate between the default colour and dark red.
TEST_F(OsiTransportRouteing, IsIsNeighboursAlternateColours) {
    // TLV 02 of 0x17 (23) bytes: the virtual flag and two 11-byte neighbours, the first with
    // metric 10 and pseudonode 00, the second with metric 0x14 and pseudonode 02.
    const std::string neighbours =
        "02 17 00  0A 80 80 80 0A0B0C0D0E0F 00  14 80 80 80 1111111111 11 02";
    TestPacket packet(Bytes(Llc(LanHello(neighbours))));
    DecodeLan::info_Ethernet(packet.get());
    RtfRunControl textControl;
    RtfRunControl hexControl;
    rtfctrlstream text(&textControl);
    rtfctrlstream hex(&hexControl);
    CDumpWriter writer(text, hex);
    // The writer is built over bare RTF controls rather than DumpPanes so that the colour of each
    // text run can be read afterwards.
    EXPECT_EQ(RunDetailDecode(*packet, writer, DecodeLan::dump_Ethernet), kDumpResultComplete);

    std::vector<uint32_t> metricColours;
    // Collects, in document order, the colour of each run that names the default metric, one per
    // neighbour.
    for (const RtfRun& run : textControl.Document().runs) {
        if (run.text.find("Default Metric") != std::string::npos) {
            metricColours.push_back(run.color);
        }
    }
    constexpr uint32_t kDarkRed = 0x000080;  // COLORREF of (128, 0, 0)
    EXPECT_EQ(metricColours, (std::vector<uint32_t>{0, kDarkRed}));
    const std::string plain = textControl.PlainText();
    EXPECT_NE(plain.find("Real node"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Pseudonode # 2"), std::string::npos) << plain;
}

}  // namespace
