#include "addressdb/addr_info_dummy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(AddrInfoDummy, LabelIsEveryNameAndFlagsMarkAPlaceholder) {
    const CIp4AddrInfoDummy dummy;
    EXPECT_EQ(dummy.GetRawText(), "Internet (v4)");
    EXPECT_EQ(dummy.GetSystemName(), "Internet (v4)");
    EXPECT_EQ(dummy.GetUserName(), "Internet (v4)");
    EXPECT_EQ(dummy.Flags(), 0x41u);
    EXPECT_TRUE(dummy.IsPlaceholder());
    EXPECT_EQ(dummy.DestBits(), 0u);
    EXPECT_EQ(dummy.SourceBits(), 0u);
}

struct FormatCase {
    const CAddrInfoDummy* dummy;
    const char* label;
    std::vector<uint8_t> bytes;
    const char* text;
};

// Bytes that fit the family give the family's raw text; others plain hex.
TEST(AddrInfoDummy, FormatRawUsesTheFamilyFormWhenTheLengthFits) {
    const CMacAddrInfoDummy mac;
    const CIp4AddrInfoDummy ip4;
    const CIp6AddrInfoDummy ip6;
    const COsiSysIdInfoDummy osi;
    const CNovellAddrInfoDummy novell;
    const CNetBIOSAddrInfoDummy netbios;
    const CVLanIdInfoDummy vlan;
    std::vector<uint8_t> name(16, ' ');
    name[0] = 'P';
    name[1] = 'C';
    name[15] = 0x00;

    const FormatCase cases[] = {
        {&mac, "LAN", {0, 1, 2, 3, 4, 5}, "000102030405"},
        {&mac, "LAN", {0, 1, 2, 3, 4}, "0001020304"},
        {&ip4, "Internet (v4)", {0x0A, 0, 0, 1}, "10.0.0.1"},
        {&ip4, "Internet (v4)", {0x0A, 0, 0}, "0A0000"},
        {&ip6, "Internet (v6)", std::vector<uint8_t>(16, 0), "::"},
        {&ip6, "Internet (v6)", {0xFE, 0x80}, "FE80"},
        {&osi, "OSI Network", {0x49, 0x00, 0x01}, "490001"},
        {&osi, "OSI Network", std::vector<uint8_t>(9, 0xAB), "ABABABABABABABABAB"},
        {&osi, "OSI Network", {}, ""},
        {&novell,
         "Novell Network",
         {0, 0, 0, 1, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF},
         "00000001:0A0B0C0D0E0F"},
        {&netbios, "NetBIOS Network", name,
         "5043202020202020202020202020"
         "2000"},
        {&vlan, "Virtual LAN", {0x20, 0x64}, "100"},
        {&vlan, "Virtual LAN", {0x64}, "64"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(c.dummy->GetRawText(), c.label);
        EXPECT_EQ(c.dummy->FormatRaw(c.bytes), c.text) << c.label;
    }
}

TEST(AddrInfoDummy, MakeInfoRefusesLengthsThatDoNotFit) {
    const CNovellAddrInfoDummy novell;
    EXPECT_EQ(novell.MakeInfo(std::vector<uint8_t>(9)), nullptr);
    EXPECT_EQ(novell.MakeInfo(std::vector<uint8_t>(11)), nullptr);
    const CNetBIOSAddrInfoDummy netbios;
    std::vector<uint8_t> name(16, 'A');
    name[15] = 0x1C;
    CAddrInfo* info = netbios.MakeInfo(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetSystemName(), "AAAAAAAAAAAAAAA:1C");
    EXPECT_TRUE(info->IsShownByName());
    EXPECT_FALSE(info->IsPlaceholder());
    delete info;
}

}  // namespace
