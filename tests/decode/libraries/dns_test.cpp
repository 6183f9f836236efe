/*
 * Feeds hand-built DNS, mDNS, LLMNR and NetBIOS name service messages through the name-learning
 * fixture and checks three results: the protocol name given to the higher layer, the names learned
 * for IPv4 and IPv6 addresses, and the text and hex panes of the dump. Small builders turn
 * readable pieces into hex strings that Bytes converts. Name encodes a dotted name as
 * length-prefixed labels. Message prepends a 12-byte header with the question and answer counts,
 * and ARecord builds an address record. DecodeDNS::DecodeName and NetBIOSNameFromEncoded are also
 * called directly, to pin down the limits on compression pointers and NetBIOS first-level
 * decoding.
 */
#include "decode/libraries/dns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/libraries/tcp_udp.h"
#include "name_learning_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::Hex;
using decode_test::TestPacket;
using DecodeDNS::DecodedName;
using DecodeDNS::NameStatus;

// The encoded form of a dotted name.
std::string Name(const std::string& dotted) {
    // Each label becomes two hex digits of its length followed by its bytes in hex, and a zero
    // byte ends the name, so "host.example" gives 04 686F7374 07 6578616D706C65 00; the two digits
    // only hold lengths up to 255.
    std::string out;
    size_t start = 0;
    while (start < dotted.size()) {
        size_t dot = dotted.find('.', start);
        // The last label has no dot after it, so it runs to the end of the string.
        if (dot == std::string::npos) dot = dotted.size();
        const std::string label = dotted.substr(start, dot - start);
        static constexpr char kDigits[] = "0123456789ABCDEF";
        // The length is written as its high nibble, then its low nibble: 12 gives '0' then 'C'.
        out += kDigits[label.size() >> 4];
        out += kDigits[label.size() & 0x0F];
        out += Hex(label);
        // After the last label, start becomes size + 1, which ends the loop.
        start = dot + 1;
    }
    // An empty dotted name yields only the terminating zero, which is the root name.
    return out + "00";
}

// From DNS port 53 to a client port.
const std::string kUdpFromDns = "0035 1388 0000 0000 ";
// The owner name of an answer: a pointer to the question's name.
const std::string kToQuestion = "C00C";

// Builds a header with ID 1234, the given flags and counts, then appends the sections:
// Message("8180", 1, 2, s) gives 1234 8180 0001 0002 0000 0000 followed by s. The authority and
// additional counts are always zero, so a test that needs additional records writes its own
// header.
std::string Message(const std::string& flags, int questions, int answers,
                    const std::string& sections) {
    char counts[32];
    // %04X keeps each count at four hex digits; the buffer holds the 16 digits and the terminator.
    std::snprintf(counts, sizeof counts, "%04X%04X00000000", questions, answers);
    return "1234" + flags + counts + sections;
}

// Type 1, the given class (IN by default), TTL 0x00000E10 = 3600 seconds (shown as 1 hour in the
// dump), RD length 4, then the four address bytes.
std::string ARecord(const std::string& owner, const std::string& address,
                    const std::string& recordClass = "0001") {
    return owner + "0001" + recordClass + "00000E10 0004" + address;
}

// The question each response repeats: host.example, type A, class IN. It starts at offset 12,
// right after the header, which is where kToQuestion points.
const std::string kQuestion = Name("host.example") + "0001 0001";

// Adds nothing to the base fixture; manager_, panes_, Classify and the address lookups used below
// all come from it.
class DnsLibrary : public decode_test::NameLearningTest {};

TEST_F(DnsLibrary, AnswersNameTheirAddressesUnlessTheyHaveLearnedNames) {
    // 10.0.0.2 already has a learned name.
    manager_.FindIp4AddrInfo(0x0200000A)->SetSystemName("old.example");
    // Flags 8180 mark a response with no error; each of the two A records points back to the
    // question's name.
    TestPacket packet(Bytes(kUdpFromDns + Message("8180", 1, 2,
                                                  kQuestion + ARecord(kToQuestion, "0A000001") +
                                                      ARecord(kToQuestion, "0A000002"))));
    // Learning happens inside Classify, because the names are checked straight after it and
    // nothing else runs in between.
    EXPECT_EQ(Classify(packet), 1);
    EXPECT_EQ(packet.LayerName(kLayerHigher), "DNS");
    EXPECT_EQ(SystemName({10, 0, 0, 1}), "host.example");
    EXPECT_EQ(Ip4Entry({10, 0, 0, 1})->GetUserName().view(), "host.example");
    // The second answer does not replace a name that was set before the packet arrived.
    EXPECT_EQ(SystemName({10, 0, 0, 2}), "old.example");
}

// Each case breaks one condition for learning: a nonzero response code (8183 carries code 3), a
// class other than IN (3, CH), an address record whose RD length is 5 rather than 4, or a response
// with no answers.
TEST_F(DnsLibrary, LearnsOnlyFromSuccessfulAnswersOfAddressRecords) {
    struct Case {
        const char* what;
        std::string message;
    };
    const Case cases[] = {
        {"response code 3", Message("8183", 1, 1, kQuestion + ARecord(kToQuestion, "0A000003"))},
        {"class CH", Message("8180", 1, 1, kQuestion + ARecord(kToQuestion, "0A000003", "0003"))},
        {"A record of 5 bytes",
         Message("8180", 1, 1, kQuestion + kToQuestion + "0001 0001 00000E10 0005 0A00000300")},
        {"no answers", Message("8180", 1, 0, kQuestion)},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(kUdpFromDns + c.message));
        EXPECT_EQ(Classify(packet), 1) << c.what;
        EXPECT_EQ(Ip4Entry({10, 0, 0, 3}), nullptr) << c.what;
    }
    // With automatic address updates switched off, even a valid answer leaves the address table
    // untouched.
    manager_.SetAutoAddrUpdate(false);
    TestPacket off(
        Bytes(kUdpFromDns + Message("8180", 1, 1, kQuestion + ARecord(kToQuestion, "0A000003"))));
    EXPECT_EQ(Classify(off), 1);
    EXPECT_EQ(Ip4Entry({10, 0, 0, 3}), nullptr);
}

TEST_F(DnsLibrary, AaaaAnswersNameIpv6Addresses) {
    // Type 0x001C (AAAA) with RD length 0x10 = 16 carries 2001:db8::1. The entry is looked up by
    // its 16 raw bytes.
    const std::string aaaa =
        kToQuestion + "001C 0001 00000E10 0010 20010DB8000000000000000000000001";
    TestPacket packet(Bytes(kUdpFromDns + Message("8180", 1, 1, kQuestion + aaaa)));
    EXPECT_EQ(Classify(packet), 1);
    const std::array<uint8_t, 16> address = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0,
                                             0,    0,    0,    0,    0, 0, 0, 1};
    const CAddrInfo* entry = manager_.LookupIp6Addr(address);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetSystemName().view(), "host.example");
}

// A pointer must point before the label sequence that holds it, so no name
// can loop; the number of pointers followed is limited besides.
TEST_F(DnsLibrary, CompressionPointersOnlyPointBack) {
    // offset is where DecodeName starts within message, which begins at the DNS header. raw is the
    // expected dotted result and is compared only when the status is kOk.
    struct Case {
        const char* what;
        std::string message;  // from the header on
        size_t offset;
        NameStatus status;
        const char* raw;
    };
    // Twelve header bytes, so the first name in each case sits at offset 12.
    const std::string header = "1234 8180 0001 0001 0000 0000";
    // A root name at 12, then pointers each to the one before.
    std::string chain = header + "00";
    // Pointer i sits at offset 13 + 2i. Pointer 0 targets the root name at 12, and pointer 2, at
    // 17, targets 15. Every target stays below 256, so C0 plus one byte can hold it.
    for (int i = 0; i < 65; ++i) {
        char pointer[8];
        std::snprintf(pointer, sizeof pointer, "C0%02X", i == 0 ? 12 : 13 + 2 * (i - 1));
        chain += pointer;
    }
    // Pointers to themselves or forward give kWrongOffset, while a pointer back to the start of
    // the sequence that holds it gives kMalformed. Starting at offset 139 (pointer 63) follows
    // pointers 63 down to 0, 64 in all, and reaches the root; starting at 141 needs 65 and fails.
    // A first byte of 0x40 is the reserved label type, 05 claims five bytes where two remain, and
    // a lone label lacks its closing zero. In the good case b spans 12 to 14 and a starts at 15,
    // giving a.b.
    const Case cases[] = {
        {"pointer to itself", header + "C00C", 12, NameStatus::kWrongOffset, ""},
        {"forward pointer", header + "C00E" + Name("a"), 12, NameStatus::kWrongOffset, ""},
        {"label then a pointer back into its own sequence", header + "0161 C00C", 12,
         NameStatus::kMalformed, ""},
        {"label then a pointer back", header + Name("b") + "0161 C00C", 15, NameStatus::kOk, "a.b"},
        {"64 pointers in a chain", chain, 13 + 2 * 63, NameStatus::kOk, "<Root>"},
        {"65 pointers in a chain", chain, 13 + 2 * 64, NameStatus::kMalformed, ""},
        {"reserved label type", header + "4161 00", 12, NameStatus::kMalformed, ""},
        {"label past the end", header + "0561 62", 12, NameStatus::kMalformed, ""},
        {"no terminating zero", header + "0161", 12, NameStatus::kMalformed, ""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> message = Bytes(c.message);
        DecodedName name;
        // The status is checked for every case, and name.raw only for the cases that succeed.
        EXPECT_EQ(DecodeDNS::DecodeName(message, c.offset, name), c.status) << c.what;
        if (c.status == NameStatus::kOk) {
            EXPECT_EQ(name.raw, c.raw) << c.what;
        }
    }
}

// A response whose question name cannot be read is still classified (result 1), but the higher
// layer is named "?". The dump then returns 0 and prints the error under the section where it
// occurred.
TEST_F(DnsLibrary, MalformedNamesMarkTheApplicationUnknown) {
    // The question's name points to itself.
    TestPacket packet(Bytes(kUdpFromDns + Message("8180", 1, 1, "C00C 0001 0001")));
    EXPECT_EQ(Classify(packet), 1);
    EXPECT_EQ(packet.LayerName(kLayerHigher), "?");
    // The second case has a first label byte of 0x41, whose top bits 01 are the reserved label
    // type, so it is reported as a decode error rather than a wrong offset.
    EXPECT_EQ(panes_.Run(*packet, DecodeTCP_UDP::dump_UDP), 0);
    EXPECT_NE(panes_.Text().find("Question Section\n\nERROR - Wrong offset\n"), std::string::npos)
        << panes_.Text();

    TestPacket label(Bytes(kUdpFromDns + Message("8180", 1, 1, "4161 00 0001 0001")));
    EXPECT_EQ(Classify(label), 1);
    EXPECT_EQ(label.LayerName(kLayerHigher), "?");
    EXPECT_EQ(panes_.Run(*label, DecodeTCP_UDP::dump_UDP), 0);
    EXPECT_NE(panes_.Text().find("ERROR - Decode error\n"), std::string::npos) << panes_.Text();
}

TEST_F(DnsLibrary, PunycodeLabelsAreDecoded) {
    // The label xn--bcher-kva is Punycode. The learned name is its UTF-8 form, with C3 BC for ü,
    // and the dump shows the raw name with the decoded one in parentheses on the next line.
    const std::string question = Name("xn--bcher-kva.example") + "0001 0001";
    TestPacket packet(
        Bytes(kUdpFromDns + Message("8180", 1, 1, question + ARecord(kToQuestion, "0A000009"))));
    EXPECT_EQ(Classify(packet), 1);
    EXPECT_EQ(SystemName({10, 0, 0, 9}),
              "b\xC3\xBC"
              "cher.example");
    panes_.Run(*packet, DecodeTCP_UDP::dump_UDP);
    EXPECT_NE(panes_.Text().find("\t\txn--bcher-kva.example\n\t\t\t(b\xC3\xBC"
                                 "cher.example)\n"),
              std::string::npos)
        << panes_.Text();
}

// First-level decoding maps each pair of letters to one byte, the high nibble first, each letter
// minus 'A'; EB gives 0x41, which is 'A'.
TEST_F(DnsLibrary, NetbiosNamesAreFirstLevelDecoded) {
    struct Case {
        std::string encoded;
        std::string decoded;
    };
    // Sixteen encoded bytes: WORKGROUP, six blanks (CA = 0x20), then the suffix byte 00 (AA).
    const std::string workgroup = "FHEPFCELEHFCEPFFFACACACACACACAAA";
    // Thirteen blanks, written as 26 letters.
    const std::string kBlanks13 = "CACACACACACACACACACACACACA";
    // Trailing blanks are dropped and the 16th byte is shown as two hex digits after a colon,
    // while a scope after the first dot is kept as is. Odd-length input, or input longer than 32
    // letters, comes back unchanged; EBEC, only four letters, decodes to AB with no suffix. In the
    // last case EC and EB give B and A, and BN gives 0x1D.
    const Case cases[] = {
        {workgroup, "WORKGROUP:00"},
        {workgroup + ".scope.example", "WORKGROUP:00.scope.example"},
        {"EBEC", "AB"},
        {"EBE", "EBE"},                        // odd length
        {workgroup + "AA", workgroup + "AA"},  // longer than 16 bytes
        {"ECEB" + kBlanks13 + "BN", "BA:1D"},  // blanks dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeDNS::NetBIOSNameFromEncoded(c.encoded), c.decoded) << c.encoded;
    }

    // A positive name-query response: WORKGROUP<00> is at 192.168.0.5.
    const std::string answer = "20" + Hex(workgroup) + "00 0020 0001 000493E0 0006 6000 C0A80005";
    // A 32-byte label (0x20) holds the encoded text. Type 0x20 is NB and the TTL is 0x000493E0 =
    // 300000 s = 3 days 11 hours 20 minutes. The six data bytes are flags 0x6000, whose node-type
    // bits read as 3, then 192.168.0.5. Port 0x89 = 137 on both sides selects the NetBIOS name
    // service, and flags 8500 mark an authoritative response.
    TestPacket packet(Bytes("0089 0089 0000 0000" + Message("8500", 0, 1, answer)));
    EXPECT_EQ(Classify(packet), 1);
    EXPECT_EQ(packet.LayerName(kLayerHigher), "NetBIOS-NS");
    EXPECT_EQ(SystemName({192, 168, 0, 5}), "WORKGROUP:00");
    panes_.Run(*packet, DecodeTCP_UDP::dump_UDP);
    // The answer's owner is shown in its encoded form with the decoded name beneath it, and the
    // learned name is repeated after the address.
    EXPECT_EQ(panes_.Text(),
              "UDP - User Datagram Protocol\n"
              "\tSrc Port 137  (NetBIOS Name Service)\n"
              "\tDest Port 137  (NetBIOS Name Service)\n"
              "\tLength 0\n"
              "\tChecksum 0\n"
              "\n"
              "NetBIOS NS - NetBIOS TCP Name Service\n"
              "\tID 1234\n"
              "\tCodes and Flags 8500  (NetBIOS-NS Response)\n"
              "\t\tOpcode 0  (Query | Authoritative Answer on | Truncation off)\n"
              "\t\tRecursion Desired | Recursion not Available\n"
              "\t\tBroadcast off\n"
              "\t\tResponse Code 0  (No error)\n"
              "\tQD count 0000\n"
              "\tAN count 0001\n"
              "\tNS count 0000\n"
              "\tAR count 0000\n"
              "\tAnswer Section\n"
              "\t\tFHEPFCELEHFCEPFFFACACACACACACAAA\n"
              "\t\t\t(WORKGROUP:00)\n"
              "\t\tType 32  (NB - NetBIOS general Name Service)\n"
              "\t\tClass 1  (IN - Internet)\n"
              "\t\tTTL 3 days, 11 hours, 20 minutes\n"
              "\t\tRD length 6\n"
              "\t\tFlags 24576  (NetBIOS Unique Name)\n"
              "\t\t\tOwner Node Type 3  (Reserved)\n"
              "\t\t192.168.0.5  (WORKGROUP:00)\n"
              "\n"
              "\n");
}

TEST_F(DnsLibrary, OverTcpTheLengthPrefixIsSkipped) {
    // Over TCP the message follows a two-byte length. Here the message is 12 + 18 + 16 = 46 bytes,
    // so the prefix is 002E.
    const std::string message = Message("8180", 1, 1, kQuestion + ARecord(kToQuestion, "0A00000B"));
    char prefix[8];
    // %04zX writes the byte count as the four hex digits of the prefix.
    std::snprintf(prefix, sizeof prefix, "%04zX", Bytes(message).size());
    // The TCP header: ports 53 and 5000, sequence 1, acknowledgement 2, data offset 5 with ACK and
    // PSH (5018), window 0x2000 = 8192, and a zero checksum and urgent pointer.
    TestPacket packet(
        Bytes("0035 1388 00000001 00000002 5018 2000 0000 0000" + std::string(prefix) + message));
    // Every TCP packet in this file is classified with true as the second argument.
    EXPECT_EQ(Classify(packet, true), 1);
    EXPECT_EQ(packet.LayerName(kLayerHigher), "DNS");
    EXPECT_EQ(SystemName({10, 0, 0, 11}), "host.example");
    panes_.Run(*packet, DecodeTCP_UDP::dump_TCP);
    // Positions count from the start of the frame. The question name follows 20 TCP bytes, the
    // 2-byte prefix and 12 header bytes, so it is at 34; over UDP the same name is at 8 + 12 = 20.
    EXPECT_EQ(panes_.Text(),
              "TCP - Transmission Control Protocol\n"
              "\tSrc Port 53  (DNS - Domain Name System)\n"
              "\tDest Port 5000\n"
              "\tSeq Number 1\n"
              "\tAck Number 2\n"
              "\tOffset and Flags 20504\n"
              "\t\tData Offset 5  (20 bytes)  (Not urgent | Ack on | Push on)\n"
              "\t\tReset off | Synch off | Final off\n"
              "\tWindow Size 8192\n"
              "\tChecksum 0\n"
              "\tUrgent Pointer 0\n"
              "\n"
              "DNS - Domain Name System\n"
              "\tLength 002E\n"
              "\tID 1234\n"
              "\tCodes and Flags 8180  (DNS Response)\n"
              "\t\tOpcode 0  (QUERY | Authoritative Answer off | Truncation off)\n"
              "\t\tRecursion Desired | Recursion Available\n"
              "\t\tResponse Code 0\n"
              "\tQD count 0001\n"
              "\tAN count 0001\n"
              "\tNS count 0000\n"
              "\tAR count 0000\n"
              "\tQuestion Section\n"
              "\t\thost.example\n"
              "\t\tType 1  (A - IPv4 address)\n"
              "\t\tClass 1  (IN - Internet)\n"
              "\tAnswer Section\n"
              "\t\tName offset 12 Bytes  (Position: 34)\n"
              "\t\thost.example\n"
              "\t\tType 1  (A - IPv4 address)\n"
              "\t\tClass 1  (IN - Internet)\n"
              "\t\tTTL 1 hour\n"
              "\t\tRD length 4\n"
              "\t\t10.0.0.11  (host.example)\n"
              "\n"
              "\n");

    // LLMNR answers too large for UDP come over TCP as well.
    const std::string llmnr = Message("8000", 1, 1, kQuestion + ARecord(kToQuestion, "0A00000D"));
    // Port 0x14EB = 5355 is named LLMNR, and flags 8000 mark a response without the recursion
    // bits.
    std::snprintf(prefix, sizeof prefix, "%04zX", Bytes(llmnr).size());
    TestPacket overTcp(
        Bytes("14EB 1388 00000001 00000002 5018 2000 0000 0000" + std::string(prefix) + llmnr));
    EXPECT_EQ(Classify(overTcp, true), 1);
    EXPECT_EQ(overTcp.LayerName(kLayerHigher), "LLMNR");
    EXPECT_EQ(SystemName({10, 0, 0, 13}), "host.example");
}

// Over TCP a segment without bytes still belongs to the conversation; over
// UDP an empty datagram is no message.
TEST_F(DnsLibrary, EmptySegmentsOverTcpStayDns) {
    // Flags 5010 carry only ACK and nothing follows the header; port 53 alone makes the segment
    // DNS, and its dump has no error.
    TestPacket ack(Bytes("1388 0035 00000001 00000002 5010 2000 0000 0000"));
    EXPECT_EQ(Classify(ack, true), 1);
    EXPECT_EQ(ack.LayerName(kLayerHigher), "DNS");
    panes_.Run(*ack, DecodeTCP_UDP::dump_TCP);
    EXPECT_EQ(panes_.Text().find("ERROR"), std::string::npos) << panes_.Text();

    // A UDP length of 8 covers only the header. Classify returns 0 and no higher layer is named.
    TestPacket empty(Bytes("1388 0035 0008 0000"));
    EXPECT_EQ(Classify(empty), 0);
    EXPECT_EQ(empty.LayerName(kLayerHigher), "?");
}

// The bytes the hex pane shows: the pairs after each line's offset.
size_t HexPaneBytes(const std::string& hex) {
    // Each hex-pane line reads "offset: XX XX ...". After ": ", n bytes take 3n - 1 characters, so
    // (3n - 1 + 1) / 3 = n; "0000: 00 35" gives (5 + 1) / 3 = 2. Blank lines have no ": " before
    // their end and add nothing.
    size_t bytes = 0;
    size_t line = 0;
    while (line < hex.size()) {
        size_t end = hex.find('\n', line);
        if (end == std::string::npos) end = hex.size();
        // The ": " found may belong to a later line. The colon < end check keeps it from counting
        // here, and npos also fails that check.
        const size_t colon = hex.find(": ", line);
        if (colon < end) bytes += (end - colon - 2 + 1) / 3;
        line = end + 1;
    }
    return bytes;
}

// The EDNS OPT record: its class is the sender's UDP payload size, its TTL the
// extended response code, the version and the DNSSEC OK bit, its data a list
// of options. A malformed option is reported, its bytes still shown, and the
// records after it are decoded.
TEST_F(DnsLibrary, OptRecordsShowTheirFieldsAndOptions) {
    // ttl holds the four bytes of the OPT TTL and data holds the option list; shown is searched
    // for starting at the OPT's type line.
    struct Case {
        const char* what;
        std::string ports;
        std::string ttl;
        std::string data;
        std::string shown;  // from the line after the type on
    };
    const std::string kDns = kUdpFromDns;
    // Port 0x14E9 = 5353 on both sides, for multicast DNS.
    const std::string kMdns = "14E9 14E9 0000 0000 ";
    // TTL 00008000 sets only DNSSEC OK; 01010000 puts 1 in the upper response-code bits and 1 in
    // the version. Option 8 carries family 1, prefix 24, scope 0 and three address bytes; 65001
    // (FDE9) is unnamed. Twenty padding bytes print sixteen per line. An option claiming 16 bytes
    // where 5 remain is reported under that option, while a second option header with only 3 bytes
    // left is reported at the record's level.
    const Case cases[] = {
        {"a cookie, DNSSEC OK", kDns, "00008000", "000A 0008 0102030405060708",
         "\t\tUDP payload size 4096\n"
         "\t\tExtended RCODE and Flags 00008000\n"
         "\t\t\tExtended RCODE 0\n"
         "\t\t\tEDNS version 0\n"
         "\t\t\tDNSSEC OK on\n"
         "\t\tRD length 12\n"
         "\t\tOption 10  (COOKIE)\n"
         "\t\t\tLength 8\n"
         "\t\t\tData 0102030405060708\n"},
        {"the upper bits of the response code, version 1", kDns, "01010000", "",
         "\t\tUDP payload size 4096\n"
         "\t\tExtended RCODE and Flags 01010000\n"
         "\t\t\tExtended RCODE 1\n"
         "\t\t\tEDNS version 1\n"
         "\t\t\tDNSSEC OK off\n"
         "\t\tRD length 0\n"},
        {"client subnet and an unassigned option", kDns, "00000000",
         "0008 0007 0001 18 00 C00002 FDE9 0000",
         "\t\tRD length 15\n"
         "\t\tOption 8  (Client Subnet)\n"
         "\t\t\tLength 7\n"
         "\t\t\tData 00011800C00002\n"
         "\t\tOption 65001  (?)\n"
         "\t\t\tLength 0\n"},
        {"padding longer than a line", kDns, "00000000", "000C 0014 " + std::string(40, '0'),
         "\t\tOption 12  (Padding)\n"
         "\t\t\tLength 20\n"
         "\t\t\tData 00000000000000000000000000000000\n"
         "\t\t\t\t00000000\n"},
        {"an option longer than the record", kDns, "00000000", "000A 0010 0102030405",
         "\t\tRD length 9\n"
         "\t\tOption 10  (COOKIE)\n"
         "\t\t\tLength 16\n"
         "\n"
         "\t\t\tERROR - Length mismatch - option reaches past the record\n"
         "\t\t\tRest 0102030405\n"},
        {"an option header cut by the record's end", kDns, "00000000", "000A 0002 0102 000C 00",
         "\t\tRD length 9\n"
         "\t\tOption 10  (COOKIE)\n"
         "\t\t\tLength 2\n"
         "\t\t\tData 0102\n"
         "\n"
         "\t\tERROR - Length mismatch - option header cut by the record's end\n"
         "\t\tRest 000C00\n"},
        {"multicast DNS: no class bits", kMdns, "00001194", "0004 0006 001122334455",
         "\t\tUDP payload size 4096\n"
         "\t\tExtended RCODE and Flags 00001194\n"
         "\t\t\tExtended RCODE 0\n"
         "\t\t\tEDNS version 0\n"
         "\t\t\tDNSSEC OK off\n"
         "\t\tRD length 10\n"
         "\t\tOption 4  (Owner)\n"
         "\t\t\tLength 6\n"
         "\t\t\tData 001122334455\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char rdLength[8];
        // RD length is the byte count of the data; for the cookie that is 2 + 2 + 8 = 12.
        std::snprintf(rdLength, sizeof rdLength, "%04zX", Bytes(c.data).size());
        // Root owner name, type 0x29 = 41 (OPT), and class 0x1000 = 4096, the payload size.
        const std::string opt = "00 0029 1000" + c.ttl + rdLength + c.data;
        // The OPT record, then an address record that must still be decoded.
        const std::vector<uint8_t> bytes =
            Bytes(c.ports + "1234 8180 0001 0000 0000 0002" + kQuestion + opt +
                  ARecord(kToQuestion, "0A000063"));
        TestPacket packet(bytes);
        Classify(packet);
        // The dump still returns 1 when an option is malformed.
        EXPECT_EQ(panes_.Run(*packet, DecodeTCP_UDP::dump_UDP), 1);
        const std::string text = panes_.Text();
        // The OPT's owner is the root name, printed as <Root>.
        const size_t type = text.find("\t\t<Root>\n\t\tType 41  (OPT)\n");
        ASSERT_NE(type, std::string::npos) << text;
        const size_t shown = text.find(c.shown, type);
        EXPECT_NE(shown, std::string::npos) << text;
        // The record after it starts with a pointer to the question's name.
        const size_t next = text.find("Name offset", type);
        ASSERT_NE(next, std::string::npos) << text;
        // No Class line may appear between the OPT's type and the next record, even over mDNS,
        // because that field holds the payload size.
        EXPECT_EQ(text.substr(type, next - type).find("Class"), std::string::npos) << text;
        EXPECT_NE(text.find("\t\t10.0.0.99", next), std::string::npos) << text;
        // Every byte of the packet must appear in the hex pane, including the rest of a malformed
        // option.
        EXPECT_EQ(HexPaneBytes(panes_.Hex()), bytes.size()) << panes_.Hex();
    }
}

// Multicast DNS on port 5353 is a protocol of its own. The top bit of a class
// asks for a unicast response (questions) or flushes caches (records); the
// class below it is that of plain DNS, so an address record reads as one.
TEST_F(DnsLibrary, MulticastDnsShowsTheClassBitsAndDecodesRecordsAsPlainDns) {
    // Question class 8001: the top bit asks for a unicast response, and IN (1) sits below it.
    const std::string question = Name("host.local") + "0001 8001";
    const std::string flushed = kToQuestion + "0001 8001 00000078 0004 0A000014";
    const std::string shared = kToQuestion + "0001 0001 00000078 0004 0A000015";
    // Flags 8400 mark an authoritative response. Both records name their address host.local,
    // whether or not the cache-flush bit is set.
    TestPacket packet(
        Bytes("14E9 14E9 0000 0000" + Message("8400", 1, 2, question + flushed + shared)));
    EXPECT_EQ(Classify(packet), 1);
    EXPECT_EQ(packet.LayerName(kLayerHigher), "mDNS");
    EXPECT_EQ(SystemName({10, 0, 0, 20}), "host.local");
    EXPECT_EQ(SystemName({10, 0, 0, 21}), "host.local");
    panes_.Run(*packet, DecodeTCP_UDP::dump_UDP);
    const std::string text = panes_.Text();
    EXPECT_NE(text.find("\tSrc Port 5353  (mDNS - Multicast Domain Name System)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nmDNS - Multicast Domain Name System\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tCodes and Flags 8400  (mDNS Response)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tQuestion Section\n"
                        "\t\thost.local\n"
                        "\t\tType 1  (A - IPv4 address)\n"
                        "\t\tClass and Flag 8001  (Unicast response on)\n"
                        "\t\t\tClass 1  (IN - Internet)\n"
                        "\tAnswer Section\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\t\tClass and Flag 8001  (Cache flush on)\n"
                        "\t\t\tClass 1  (IN - Internet)\n"
                        "\t\tTTL 2 minutes\n"
                        "\t\tRD length 4\n"
                        "\t\t10.0.0.20  (host.local)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\t\tClass and Flag 0001  (Cache flush off)\n"
                        "\t\t\tClass 1  (IN - Internet)\n"
                        "\t\tTTL 2 minutes\n"
                        "\t\tRD length 4\n"
                        "\t\t10.0.0.21  (host.local)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

TEST_F(DnsLibrary, NodeStatusAnswer) {
    // SERVER padded with blanks to 15 characters, then the suffix byte: 16 bytes in all.
    const std::string name = Hex("SERVER         ") + "20";  // 15 characters, suffix 0x20
    // Six nonzero bytes followed by 40 zero bytes, 46 bytes in all.
    const std::string statistics = "001122334455" + std::string(2 * 40, '0');
    // The count of names (1), the 16-byte name, flags 0x0400 = 1024, then the statistics: 1 + 16 +
    // 2 + 46 = 65 = 0x41 bytes, which is the RD length used below.
    const std::string data = "01" + name + "0400" + statistics;
    // The owner is a 32-letter label of A's, which decodes to 16 zero bytes. Type 0x21 = 33 is
    // NBSTAT, and the TTL is 0.
    const std::string answer =
        "20" + Hex(std::string(32, 'A')) + "00 0021 0001 00000000 0041" + data;
    TestPacket packet(Bytes("0089 0089 0000 0000" + Message("8400", 0, 1, answer)));
    EXPECT_EQ(Classify(packet), 1);
    EXPECT_EQ(panes_.Run(*packet, DecodeTCP_UDP::dump_UDP), 1);
    const std::string text = panes_.Text();
    EXPECT_NE(text.find("\t\tType 33  (NBSTAT - NetBIOS Node Status)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\t\tZero 0\n"), std::string::npos) << text;
    // The blanks after SERVER are dropped and the suffix is shown as :20.
    EXPECT_NE(text.find("\t\tNumber of names 1\n\t\tSERVER:20\n\t\tFlags 1024"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\t\t\tSession data packet size 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

// Whole frames through the link layer: Ethernet, IPv4, then UDP or TCP.
TEST_F(DnsLibrary, WholeFramesReachTheApplication) {
    const auto frame = [](const std::string& protocol, const std::string& payload) {
        char totalLength[8];
        std::snprintf(totalLength, sizeof totalLength, "%04zX", 20 + Bytes(payload).size());
        return "FFFFFFFFFFFF 001122334455 0800 4500" + std::string(totalLength) + "0001 0000 40" +
               protocol + "0000 C0A80001 C0A80002" + payload;
    };
    const std::string response =
        Message("8180", 1, 1, kQuestion + ARecord(kToQuestion, "0A00000C"));
    // Decoding starts at the Ethernet descriptor, and the network, transport and higher layer
    // names are all checked after its info call.
    const omDecodeDataElem* ethernet = manager_.FindProtocol("Ethernet", true);
    ASSERT_NE(ethernet, nullptr);

    // Protocol 0x11 is UDP.
    TestPacket udp(Bytes(frame("11", kUdpFromDns + response)));
    EXPECT_EQ(ethernet->info(udp.get()), 1);
    EXPECT_EQ(udp.LayerName(kLayerNetwork), "IPv4");
    EXPECT_EQ(udp.LayerName(kLayerTransport), "UDP");
    EXPECT_EQ(udp.LayerName(kLayerHigher), "DNS");
    EXPECT_EQ(SystemName({10, 0, 0, 12}), "host.example");

    // Protocol 06 is TCP. Flags 5002 are a bare SYN to port 53, which is still named DNS.
    TestPacket syn(Bytes(frame("06", "1388 0035 00000001 00000000 5002 2000 0000 0000")));
    EXPECT_EQ(ethernet->info(syn.get()), 1);
    EXPECT_EQ(syn.LayerName(kLayerTransport), "TCP - Synch");
    EXPECT_EQ(syn.LayerName(kLayerHigher), "DNS");
}

// A full UDP dump of one response. The text pane lists each field, and the hex pane shows the same
// fields, grouped the same way.
TEST_F(DnsLibrary, DumpOfAResponse) {
    TestPacket packet(
        Bytes(kUdpFromDns + Message("8180", 1, 1, kQuestion + ARecord(kToQuestion, "0A000001"))));
    Classify(packet);
    panes_.Run(*packet, DecodeTCP_UDP::dump_UDP);
    EXPECT_EQ(panes_.Text(),
              "UDP - User Datagram Protocol\n"
              "\tSrc Port 53  (DNS - Domain Name System)\n"
              "\tDest Port 5000\n"
              "\tLength 0\n"
              "\tChecksum 0\n"
              "\n"
              "DNS - Domain Name System\n"
              "\tID 1234\n"
              "\tCodes and Flags 8180  (DNS Response)\n"
              "\t\tOpcode 0  (QUERY | Authoritative Answer off | Truncation off)\n"
              "\t\tRecursion Desired | Recursion Available\n"
              "\t\tResponse Code 0\n"
              "\tQD count 0001\n"
              "\tAN count 0001\n"
              "\tNS count 0000\n"
              "\tAR count 0000\n"
              "\tQuestion Section\n"
              "\t\thost.example\n"
              "\t\tType 1  (A - IPv4 address)\n"
              "\t\tClass 1  (IN - Internet)\n"
              "\tAnswer Section\n"
              "\t\tName offset 12 Bytes  (Position: 20)\n"
              "\t\thost.example\n"
              "\t\tType 1  (A - IPv4 address)\n"
              "\t\tClass 1  (IN - Internet)\n"
              "\t\tTTL 1 hour\n"
              "\t\tRD length 4\n"
              "\t\t10.0.0.1  (host.example)\n"
              "\n"
              "\n");
    // Hex offsets are decimal positions in the frame, one line per field: the 14-byte question
    // name at 20, its type at 34, the answer's pointer at 38 and the address at 50. Blank lines
    // separate the headers and sections.
    EXPECT_EQ(panes_.Hex(),
              "\n"
              "0000: 00 35\n"
              "0002: 13 88\n"
              "0004: 00 00\n"
              "0006: 00 00\n"
              "\n"
              "\n"
              "0008: 12 34\n"
              "0010: 81 80\n"
              "\n"
              "\n"
              "\n"
              "0012: 00 01\n"
              "0014: 00 01\n"
              "0016: 00 00\n"
              "0018: 00 00\n"
              "\n"
              "0020: 04 68 6F 73 74 07 65 78 61 6D 70 6C 65 00\n"
              "0034: 00 01\n"
              "0036: 00 01\n"
              "\n"
              "0038: C0 0C\n"
              "\n"
              "0040: 00 01\n"
              "0042: 00 01\n"
              "0044: 00 00 0E 10\n"
              "0048: 00 04\n"
              "0050: 0A 00 00 01\n"
              "\n"
              "\n");
}

}  // namespace
