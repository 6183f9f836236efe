/*
 * Checks the PPTP library's info and dump entries on PPTP messages written as raw hex, with no
 * lower layers in front. Control builds the fixed header of a control message, and the fixture
 * loads only the PPTP library. Dump renders a message into DumpPanes, whose text the dump test
 * searches for lines that must appear and lines that must not. The info test presets the higher
 * layer to a TCP element, then checks which messages replace it and that the packet cursor ends at
 * the frame start.
 */
#include "decode/libraries/pptp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestDecodeManager;
using decode_test::TestPacket;

const omDecodeLibEntry kPptp{&kPptpLibInfo, &kPptpLibFuncs};

// The PPTP header of a control message: length, message type 1, the magic
// cookie, the control message type and the reserved word.
std::string Control(const std::string& length, const std::string& type) {
    // The header is 12 bytes. Control("0010", "0005") therefore declares 16 bytes, leaving 4 for
    // the message body.
    return length + "0001 1A2B3C4D" + type + "0000 ";
}

class PptpLibrary : public ::testing::Test {
  protected:
    void SetUp() override { manager_.Load(); }

    int Dump(const std::string& bytes) {
        TestPacket packet(Bytes(bytes));
        return panes_.Run(*packet, DecodePPTP::dump_PPTP);
    }

    TestDecodeManager manager_{{&kPptp}};
    DumpPanes panes_;
};

// The control message kind goes into the higher-layer slot; anything else
// leaves the slot as the transport library set it.
TEST_F(PptpLibrary, ClassifiesControlMessages) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* higher;
    };
    // Control message types 1 and 15 have names. Types 0 and 16 do not, message type 2 is not a
    // control message, and the nine-byte message ends before its control type, so each of those
    // four leaves TCP in place.
    const Case cases[] = {
        {"Start-Control-Connection-Request", Control("009C", "0001"), "PPTP - StartCCRQ"},
        {"Set-Link-Info", Control("0018", "000F"), "PPTP - SetLnkInf"},
        {"control message type 16", Control("0010", "0010"), "TCP"},
        {"control message type 0", Control("0010", "0000"), "TCP"},
        {"a management message", "0010 0002 1A2B3C4D 0001 0000", "TCP"},
        {"nine bytes", "0010 0001 1A2B3C4D 00", "TCP"},
    };
    // This element is set as the higher layer before each decode, so the test can see whether
    // info_PPTP replaced it.
    omDecodeDataElem tcp("TCP", "TCP");
    for (const Case& c : cases) {
        TestPacket packet(Bytes(c.bytes));
        packet.Record().Layer(kLayerHigher) = &tcp;
        EXPECT_EQ(DecodePPTP::info_PPTP(packet.get()), 1) << c.what;
        EXPECT_EQ(packet.LayerName(kLayerHigher), c.higher) << c.what;
        // info_PPTP must leave the cursor at the frame start whatever it finds.
        EXPECT_EQ(packet->Cursor(), packet->FrameBegin()) << c.what;
    }
}

TEST_F(PptpLibrary, DumpsEachMessageOrTheErrorLine) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<const char*> shown;
        std::vector<const char*> absent;
    };
    // 256 zero digits make 128 zero bytes; substr(0, 2 * n) takes n of them.
    const std::string texts(256, '0');
    // Echo-Reply's 0x14 = 20 bytes are the 12-byte header, the 4-byte identifier and 4 bytes of
    // result code, error code and reserved. With length 16, the reply ends after its identifier.
    // In the short Start-Control-Connection-Reply, 2 + 2 + 16 + 127 = 147 bytes follow the cookie.
    // The error line then replaces the whole message, so not even its type is shown.
    // Call-Disconnect-Notify's 0x94 = 148 is 12 + 8 + 128.
    const Case cases[] = {
        {"Echo-Request",
         Control("0010", "0005") + "00000007",
         {"Control Msg Type 5  (PPTP - Echo-Request)", "Identifier 7"},
         {"Result Code"}},
        {"Echo-Reply",
         Control("0014", "0006") + "00000007 01000000",
         {"Identifier 7", "Result Code 1  (OK)", "Error Code 0  (No Error)"},
         {}},
        {"Echo-Reply without its result",
         Control("0010", "0006") + "00000007",
         {"Identifier 7", "ERROR - Unexpected end of packet"},
         {"Result Code"}},
        {"control message type 16",
         Control("0010", "0010") + "00000007",
         {"Control Msg Type 16  (Unknown Type)"},
         {"Identifier"}},
        {"a management message",
         "0010 0002 1A2B3C4D 0001 0000",
         {"Message Type 2  (Management Message)"},
         {"Magic Cookie", "Control Msg Type"}},
        // 148 bytes from the control message type on are needed.
        {"Start-Control-Connection-Reply of 147 bytes",
         Control("009B", "0002") + "0100 0100 00000003 00000003 0001 0001" +
             texts.substr(0, 2 * 127),
         {"ERROR - Unexpected end of packet"},
         {"Control Msg Type", "Protocol Version"}},
        {"Start-Control-Connection-Reply",
         Control("009C", "0002") + "0100 0100 00000003 00000001 0001 0001" + "686F7374" +
             texts.substr(0, 2 * 124),
         {"Result Code 1  (Successful channel establishment)", "Synchronous Framing supported",
          "Asynchronous Framing  supported", "Digital access not supported", "Host Name", "host"},
         {}},
        {"Call-Disconnect-Notify",
         Control("0094", "000D") + "0001 03 00 0000 0000" + texts,
         {"Result Code 3  (Admin Shutdown)", "Call Statistics"},
         {}},
    };
    // Only the rendered text is checked here, not the dump result.
    for (const Case& c : cases) {
        Dump(c.bytes);
        const std::string text = panes_.Text();
        for (const char* line : c.shown) {
            EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line << "\n" << text;
        }
        for (const char* line : c.absent) {
            EXPECT_EQ(text.find(line), std::string::npos) << c.what << ": " << line << "\n" << text;
        }
    }
}

}  // namespace
