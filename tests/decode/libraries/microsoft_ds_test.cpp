/*
 * Tests how the Microsoft-DS library classifies and dumps payloads that TCP carries to port 445. A
 * small test library registered under the protocol name "SMB" records in g_bytesBehindCursor how
 * many bytes were left when classification reached it. Its dump prints whether the reader sits on
 * the signature, so the tests can see where Microsoft-DS leaves the cursor. Classification runs
 * through DecodeTCP_UDP::info_TCP on segments built by ToPort445. The dump test calls
 * dump_Microsoft_DS directly, with a fresh manager per case, with or without the SMB library.
 */
#include "decode/libraries/microsoft_ds.h"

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

const omDecodeLibEntry kMicrosoftDs{&kMicrosoftDsLibInfo, &kMicrosoftDsLibFuncs};
// info_TCP needs the TCP/UDP library loaded to reach Microsoft-DS from the segment.
const omDecodeLibEntry kTcpUdp{&kTcpUdpLibInfo, &kTcpUdpLibFuncs};

// A stand-in for the library that decodes "SMB": it tells where the carrier
// left the cursor.
constexpr uint32_t kSignature = 0xFF534D42;
// Differs from the 1 that Microsoft-DS returns itself, so a result of 7 shows the SMB info ran.
constexpr int kStandInResult = 7;

// Reset to 99 before each case. Any other value afterwards shows the SMB info was called.
size_t g_bytesBehindCursor = 0;

int StandInInfo(CPacket* packet) {
    // Read at the cursor Microsoft-DS left. It is 0 when the signature is the last four bytes.
    g_bytesBehindCursor = packet->BytesLeft();
    return kStandInResult;
}

int StandInDump(CPacket* packet, CDumpWriter* writer) {
    uint32_t signature = 0;
    // Peeks at offset 0 without moving the cursor. A failed peek counts as "elsewhere".
    const bool onSignature = packet->Reader().PeekU32(0, signature) && signature == kSignature;
    writer->PrintTitle(onSignature ? "SMB stand-in on the signature" : "SMB stand-in elsewhere");
    return 1;
}

int StandInInit(IF_DecodeModuleManager*) { return 1; }

constexpr omDecodeProtocolEntry kStandInProtocols[] = {{"SMB", StandInInfo, StandInDump}};
const omDecodeLibInfo kStandInInfo{"#StandInSMB", "SMB", "2003-08-01"};
const omDecodeLibInfo* StandInLibInfo() { return &kStandInInfo; }
// One protocol, from kStandInProtocols.
const omDecodeLibFuncs kStandInFuncs{StandInInit, StandInLibInfo, nullptr, 1, kStandInProtocols};
const omDecodeLibEntry kStandInSmb{&kStandInInfo, &kStandInFuncs};

// A TCP segment from a client port to port 445 carrying `payload`.
std::string ToPort445(const std::string& payload) {
    // A 20-byte TCP header: destination port 01BD is 445, and the 5 in 5018 is a data offset of
    // five words, so the payload starts right after it.
    return "0406 01BD 00000001 00000002 5018 2000 0000 0000" + payload;
}

// Each case: the payload, the higher-layer slot, the result and the bytes
// the SMB info found behind the cursor.
struct ClassifyCase {
    const char* what;
    std::string payload;
    const char* higher;
    int result;
    size_t behind;
};

void ExpectClassified(const ClassifyCase& c) {
    g_bytesBehindCursor = 99;
    TestPacket packet(Bytes(ToPort445(c.payload)));
    EXPECT_EQ(DecodeTCP_UDP::info_TCP(packet.get()), c.result) << c.what;
    EXPECT_EQ(packet.LayerName(kLayerHigher), c.higher) << c.what;
    EXPECT_EQ(g_bytesBehindCursor, c.behind) << c.what;
}

TEST(MicrosoftDsLibrary, HandsSmbOverByNameBehindTheSignature) {
    TestDecodeManager manager{{&kTcpUdp, &kMicrosoftDs, &kStandInSmb}};
    manager.Load();
    // The first four bytes are a length header, and the four-byte signature must follow it in
    // full. With seven bytes or a different first byte, the payload stays Microsoft-DS data. In "a
    // message behind the signature", the SMB info finds the 2 bytes 7200 left, so the cursor rests
    // just past the signature.
    const ClassifyCase cases[] = {
        {"four bytes", "00000000", "Microsoft-DS - Data", 1, 99},
        {"nothing", "", "Microsoft-DS - Empty", 1, 99},
        {"the signature alone", "00000004 FF534D42", "SMB", kStandInResult, 0},
        {"a message behind the signature", "00000006 FF534D42 7200", "SMB", kStandInResult, 2},
        {"seven bytes", "00000004 FF534D", "Microsoft-DS - Data", 1, 99},
        {"another signature", "00000004 FE534D42", "Microsoft-DS - Data", 1, 99},
    };
    for (const ClassifyCase& c : cases) ExpectClassified(c);
    // The Empty descriptor is registered with Microsoft-DS as its parent.
    EXPECT_STREQ(manager.FindProtocol("Microsoft-DS - Empty")->parent->name, "Microsoft-DS");
}

// Without a library for "SMB" its descriptor still takes the slot.
TEST(MicrosoftDsLibrary, SmbWithoutDecoderEndsClassification) {
    TestDecodeManager manager{{&kTcpUdp, &kMicrosoftDs}};
    manager.Load();
    // Without the SMB library, the SMB name still fills the slot, but the result is 1 and the
    // counter stays at 99.
    ExpectClassified({"the signature alone", "00000004 FF534D42", "SMB", 1, 99});
}

TEST(MicrosoftDsLibrary, DumpsTheLengthHeaderAndHandsOver) {
    struct Case {
        const char* what;
        bool withSmb;
        std::string bytes;
        int result;
        // Each search starts at the previous match, so these strings must appear in this order.
        std::vector<const char*> shown;  // in this order
        std::vector<const char*> absent = {};
    };
    // The dump returns 1 when the SMB dump takes over and 2 when the payload prints as User Data.
    // The Length field is printed only when the signature follows it.
    const Case cases[] = {
        {"SMB message",
         true,
         "00000006 FF534D42 7200",
         1,
         {"Microsoft-DS", "Zero 0", "Length 6", "SMB stand-in on the signature"}},
        {"no SMB decoder",
         false,
         "00000006 FF534D42 7200",
         2,
         {"Microsoft-DS", "Zero 0", "Length 6", "User Data", ".SMBr."},
         {"No decoder available"}},
        {"no signature",
         true,
         "00000006 00000000 7200",
         2,
         {"Microsoft-DS", "User Data"},
         {"Length", "stand-in"}},
        {"four bytes", true, "00000000", 2, {"Microsoft-DS", "User Data"}, {"Length"}},
    };
    for (const Case& c : cases) {
        std::vector<const omDecodeLibEntry*> libraries = {&kMicrosoftDs};
        if (c.withSmb) libraries.push_back(&kStandInSmb);
        // A fresh manager per case, so the SMB library from one case is not present in the next.
        TestDecodeManager manager{libraries};
        manager.Load();
        TestPacket packet(Bytes(c.bytes));
        DumpPanes panes;
        EXPECT_EQ(panes.Run(*packet, DecodeMicrosoftDS::dump_Microsoft_DS), c.result) << c.what;
        const std::string text = panes.Text();
        size_t at = 0;
        for (const char* s : c.shown) {
            const size_t found = text.find(s, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << s << "\n" << text;
            if (found != std::string::npos) at = found;
        }
        for (const char* s : c.absent) {
            EXPECT_EQ(text.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;
        }
    }
}

}  // namespace
