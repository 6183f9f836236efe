#include "addressdb/address_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct Ip6Case {
    std::array<uint16_t, 8> groups;
    const char* text;
};

std::array<uint8_t, 16> Ip6Bytes(const std::array<uint16_t, 8>& groups) {
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(groups[i]);
    }
    return bytes;
}

TEST(AddressText, Ip6CompressesTheFirstZeroRunOnly) {
    const Ip6Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
        {{0x2001, 0x0db8, 0, 0, 0, 0, 0, 1}, "2001:DB8::1"},
        {{1, 0, 2, 0, 0, 0, 0, 0}, "1::2:0:0:0:0:0"},
        {{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
        {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{1, 0, 2, 3, 4, 5, 6, 7}, "1::2:3:4:5:6:7"},
        {{0, 1, 0, 0, 2, 0, 0, 0}, "::1:0:0:2:0:0:0"},
        {{0xFE80, 0, 0, 0, 0x0202, 0xB3FF, 0xFE1E, 0x8329}, "FE80::202:B3FF:FE1E:8329"},
        {{0xFFFF, 0xABCD, 0x10, 0x100, 0x1000, 0xF, 0xA0, 0x7}, "FFFF:ABCD:10:100:1000:F:A0:7"},
    };
    for (const Ip6Case& c : cases) EXPECT_EQ(FormatIp6Address(Ip6Bytes(c.groups)), c.text);
}

TEST(AddressText, MacIp4OsiAndHex) {
    const std::array<uint8_t, 6> mac{0x00, 0x1b, 0x2C, 0xab, 0xFF, 0x01};
    EXPECT_EQ(FormatMacAddress(mac), "001B2CABFF01");
    EXPECT_EQ(FormatIp4Address(std::array<uint8_t, 4>{0xC0, 0xA8, 0x00, 0x01}), "192.168.0.1");
    EXPECT_EQ(FormatIp4Address(std::array<uint8_t, 4>{255, 0, 10, 99}), "255.0.10.99");
    const std::vector<uint8_t> sysId{0x49, 0x00, 0x01};
    EXPECT_EQ(FormatOsiSysId(sysId), "490001");
    EXPECT_EQ(FormatHexBytes({}), "");
}

TEST(AddressText, NovellJoinsNetworkAndNode) {
    const std::array<uint8_t, 4> network{0x00, 0x00, 0xCA, 0xfe};
    const std::array<uint8_t, 6> node{0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    const std::string text = FormatNovellAddress(network, node);
    EXPECT_EQ(text, "0000CAFE:001B2C3D4E5F");
    EXPECT_EQ(text.size(), 21u);
}

TEST(AddressText, VLanIdIsDecimal) {
    EXPECT_EQ(FormatVLanId(0), "0");
    EXPECT_EQ(FormatVLanId(4095), "4095");
}

std::array<uint8_t, 16> NetBIOS(const char (&first15)[16], uint8_t suffix) {
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 15; ++i) bytes[i] = static_cast<uint8_t>(first15[i]);
    bytes[15] = suffix;
    return bytes;
}

TEST(AddressText, NetBIOSKeepsPrintableCharactersAndTheSuffix) {
    EXPECT_EQ(FormatNetBIOSName(NetBIOS("FILESERVER     ", 0x20)), "FILESERVER:20");
    // Blanks, controls and bytes above 0x7E are dropped wherever they stand.
    std::array<uint8_t, 16> mixed = NetBIOS(
        "A B\x01"
        "C\x7F\x80~xxxxxxx",
        0x1B);
    EXPECT_EQ(FormatNetBIOSName(mixed), "ABC~xxxxxxx:1B");
    EXPECT_EQ(FormatNetBIOSName(std::array<uint8_t, 16>{}), ":00");
}

TEST(AddressText, NetBIOSRichTextEscapesBackslashAndBraces) {
    const auto bytes = NetBIOS("{W\\G}          ", 0x00);
    EXPECT_EQ(FormatNetBIOSName(bytes, false), "{W\\G}:00");
    EXPECT_EQ(FormatNetBIOSName(bytes, true), "\\{W\\\\G\\}:00");
}

}  // namespace
