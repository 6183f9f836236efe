#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "addressdb/address_info.h"
#include "builtin_manager_fixture.h"
#include "decode_library_fixture.h"

namespace {

using decode_test::Bytes;
using decode_test::DumpPanes;
using decode_test::TestPacket;

std::string Hex(size_t value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*zX", digits, value);
    return text;
}

// A 20-byte NSAP around a system id, with the selector given.
std::string Nsap(const std::string& systemId, const std::string& selector) {
    return "14 47000000000000000000000000 " + systemId + selector + " ";
}

// A CLNP PDU from its NLPID without options or segmentation.
std::string Clnp(const std::string& flags, const std::string& dest, const std::string& src,
                 const std::string& payload) {
    const size_t headerLength = 9 + Bytes(dest).size() + Bytes(src).size();
    const size_t total = headerLength + Bytes(payload).size();
    return "81" + Hex(headerLength, 2) + "01 20" + flags + Hex(total, 4) + "0000 " + dest + src +
           payload;
}

// 802.3 with LLC SAP 0xFE around a PDU.
std::string Llc(const std::string& pdu) {
    return "FFFFFFFFFFFF 001122334455 " + Hex(3 + Bytes(pdu).size(), 4) + " FEFE03 " + pdu;
}

class NestedHeaders : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(ethernet_, nullptr); }

    // Classifies the frame as capture does, gives the learned addresses
    // their names, and dumps it at level 10.
    std::string Dump(const std::string& frame,
                     const std::vector<std::pair<CAddrInfo*, const char*>>& names = {}) {
        TestPacket packet(Bytes(frame));
        ethernet_->info(packet.get());
        for (const auto& [info, name] : names) {
            if (info) info->SetUserName(name);
        }
        DumpPanes panes;
        panes.writer.SetAddressLookup(&manager_);
        panes.Run(*packet, ethernet_->dump);
        return panes.Text();
    }

    // The entry of a system id, made when classification has not made it.
    CAddrInfo* OsiName(const std::string& systemId) {
        return manager_.FindOsiSysIdInfo(Bytes(systemId));
    }

    decode_test::BuiltinDecodeManager builtin_;
    CDecodeModuleManager& manager_ = builtin_.manager;
    const omDecodeDataElem* ethernet_ = builtin_.ethernet;
};

// The record keeps the outer IPv4 addresses; the IPX header inside GRE shows
// its own network and node, and the name of its entry.
TEST_F(NestedHeaders, IpxInGreShowsItsOwnAddresses) {
    const std::string ipx = "FFFF 001E 00 04 00000001 FFFFFFFFFFFF 4000 00000002 001122334455 4001";
    const std::string frame =
        "FFFFFFFFFFFF 001122334455 0800 "
        "4500 0036 0001 0000 40 2F 0000 C0A80001 C0A80002 "
        "0000 8137 " +
        ipx;
    const std::array<uint8_t, 10> source = {0, 0, 0, 2, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    Dump(frame);  // learns the addresses
    const std::string text = Dump(frame, {{manager_.LookupNovellAddr(source), "ipx-host"}});
    EXPECT_NE(text.find("Novell IPX"), std::string::npos) << text;
    const std::string ipxPart = text.substr(text.find("Novell IPX"));
    EXPECT_NE(ipxPart.find("00000001:FFFFFFFFFFFF"), std::string::npos) << text;
    EXPECT_NE(ipxPart.find("00000002:001122334455  (ipx-host)"), std::string::npos) << text;
    EXPECT_EQ(ipxPart.find("192.168"), std::string::npos) << text;
}

// Encapsulated and discarded CLNP PDUs carry addresses of their own: their
// lines never take the names of the outer header's system ids.
TEST_F(NestedHeaders, InnerClnpHeadersShowTheirOwnSystemIds) {
    const std::string outerDest = "0A0B0C0D0E0F";
    const std::string outerSrc = "1A1B1C1D1E1F";
    const std::string innerDest = "2A2B2C2D2E2F";
    const std::string innerSrc = "3A3B3C3D3E3F";
    const std::string inner = Clnp("1C", Nsap(innerDest, "01"), Nsap(innerSrc, "01"), "");
    struct Case {
        const char* what;
        std::string pdu;
        const char* title;
    };
    const Case cases[] = {
        {"encapsulated", Clnp("1C", Nsap(outerDest, "00"), Nsap(outerSrc, "00"), inner),
         "Encapsulated PDU:"},
        {"error report", Clnp("01", Nsap(outerDest, "01"), Nsap(outerSrc, "01"), inner),
         "Discarded PDU:"},
    };
    for (const Case& c : cases) {
        Dump(Llc(c.pdu));  // learns the system ids
        const std::string text = Dump(Llc(c.pdu), {{OsiName(outerDest), "outer-dest"},
                                                   {OsiName(outerSrc), "outer-src"},
                                                   {OsiName(innerDest), "inner-dest"},
                                                   {OsiName(innerSrc), "inner-src"}});
        size_t at = 0;
        for (const char* shown : {"outer-dest", "outer-src", c.title, "inner-dest", "inner-src"}) {
            at = text.find(shown, at);
            ASSERT_NE(at, std::string::npos) << c.what << ": " << shown << "\n" << text;
        }
        const std::string innerPart = text.substr(text.find(c.title));
        EXPECT_EQ(innerPart.find("outer-"), std::string::npos) << c.what << "\n" << text;
    }
}

}  // namespace
