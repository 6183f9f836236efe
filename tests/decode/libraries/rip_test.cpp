/*
 * Checks the RIP library's detail decode against a table of packets written in hex. Each case runs
 * DecodeRIP::dump_RIP at its own detail level and compares the return value. It then looks for its
 * shown fragments, in order, across the text pane followed by the hex pane, and requires each
 * absent fragment to appear nowhere. Every case also requires both panes to have the same number
 * of lines.
 */
#include "decode/libraries/rip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestPacket;

// A version 2 route to 10.1.2.0/24 through 10.0.0.1 with the given metric.
std::string Route2(const std::string& metric) {
    // The caller appends the metric as eight hex digits, making the entry 20 bytes; "00000010"
    // gives metric 16, which the dump labels as infinite.
    return "0002 0007 0A010200 FFFFFF00 0A000001" + metric;
}

TEST(RipLibrary, DumpsHeadersAndEntries) {
    // One packet, the detail level it is dumped at and the expected result; the cases that run out
    // of bytes expect 0 and the rest expect 5.
    struct Case {
        const char* what;
        std::string bytes;
        int level;
        int result;
        std::vector<const char*> shown;  // in this order
        // Defaults to empty so cases that forbid nothing can leave it out.
        std::vector<const char*> absent = {};
    };
    const Case cases[] = {
        {"version 2 response",
         "0202 0000" + Route2("00000001") + Route2("00000010"),
         10,
         5,
         {"Command 2  (Response)", "Version 2", "Address Family 0002  (INET)", "Route Tag 7",
          "IP Address", "10.1.2.0", "Subnet Mask", "255.255.255.0", "Next Hop", "10.0.0.1",
          "Metric 1", "Metric 16  (infinite = unreachable)"}},
        {"version 2 response at level 0",
         "0202 0000" + Route2("00000001"),
         0,
         5,
         {"Command 2  (Response)", "10.1.2.0", "Metric 1"},
         {"Version", "Route Tag", "Subnet Mask", "Address Family"}},
        {"version 1 response",
         "0201 0000 0002 0000 0A010200 00000000 00000000 00000010",
         10,
         5,
         {"Command 2  (Response)", "Address Family 0002  (INET)", "Zero 0", "10.1.2.0", "Zero 0",
          "Zero 0", "Metric 16  (infinite = unreachable)"},
         {"Route Tag", "Subnet Mask"}},
        {"version 1 request for the whole table",
         "0101 0000 0000 0000 00000000 00000000"
         "00000000 00000010",
         10,
         5,
         {"Command 1  (Request)", "Address Family 0000  (Unspecified)", "................"},
         {"Route Tag", "IP Address", "Metric"}},
        {"authentication entry",
         "0202 0000 FFFF 0002 70617373776F7264 0000000000000000",
         10,
         5,
         {"Address Family FFFF  (Authentication)", "Authentication Type 2", "Authentication",
          "password"}},
        {"another family",
         "0202 0000 0006 0000 00112233445566778899AABBCCDDEEFF",
         10,
         5,
         {"Address Family 0006  (IPX)", "Route Tag 0",
          "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"},
         {"IP Address"}},
        {"update request",
         "0902 0000 02 000000",
         10,
         5,
         {"Command 9  (Update Request)", "Version 2", "Zero 0"},
         {"Flush"}},
        {"update response",
         "0A02 0000 02 01 0000" + Route2("00000002"),
         10,
         5,
         {"Command 10  (Update Response)", "Flush True", "Metric 2"}},
        {"update acknowledge without its version",
         "0B02 0000 02",
         10,
         0,
         {"Update Acknowledge", "ERROR - Unexpected end of packet"}},
        {"unknown command", "0702 0000", 10, 5, {"Command 7  (Unknown Command)"}},
        {"three bytes", "0202 00", 10, 0, {"ERROR - Unexpected end of packet"}, {"RIP - Routing"}},
        // Bytes too few for an entry end the dump without an error line.
        {"five bytes after an entry",
         "0202 0000" + Route2("00000001") + "0102030405",
         10,
         0,
         {"Metric 1", "Remaining Data", "01 02 03 04 05"},
         {"ERROR"}},
    };
    for (const Case& c : cases) {
        TestPacket packet(Bytes(c.bytes));
        DumpPanes panes;
        panes.writer.SetDetailLevel(c.level);
        EXPECT_EQ(panes.Run(*packet, DecodeRIP::dump_RIP), c.result) << c.what;
        // Text comes before hex in the searched string, so a fragment found only in the hex pane
        // must be listed after every text-pane fragment of its case.
        const std::string text = panes.Text() + panes.Hex();
        size_t at = 0;
        for (const char* s : c.shown) {
            // Each search starts where the previous fragment was found, which is what enforces the
            // listed order.
            const size_t found = text.find(s, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << s << "\n" << text;
            // After a miss the position stays where it was, so the following fragments are still
            // checked from the last match.
            if (found != std::string::npos) at = found;
        }
        for (const char* s : c.absent) {
            EXPECT_EQ(text.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;
        }
        // Each text line pairs with a hex line, empty ones included.
        EXPECT_EQ(panes.TextLines(), panes.HexLines()) << c.what;
    }
}

}  // namespace
