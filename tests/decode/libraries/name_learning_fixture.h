#pragma once

// What the DHCP and DNS tests share: the decode module manager with the
// built-in libraries, the shipped port files and its address database, and
// datagrams classified from their UDP or TCP header up.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"
#include "decode/libraries/tcp_udp.h"
#include "decode_library_fixture.h"

namespace decode_test {

class NameLearningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        manager_.AddSearchDir(std::string(VEXA_SOURCE_DIR) + "/resources");
        manager_.LoadDecoders(BuiltinDecodeLibraries());
        manager_.CompleteLoading();
    }

    // Classifies a UDP datagram (or with `tcp` a TCP segment) given from its
    // header up; the result of the transport's info function.
    int Classify(TestPacket& packet, bool tcp = false) {
        return tcp ? DecodeTCP_UDP::info_TCP(packet.get()) : DecodeTCP_UDP::info_UDP(packet.get());
    }

    // The database entry of an IPv4 address, or null; never adds one.
    const CAddrInfo* Ip4Entry(std::array<uint8_t, 4> address) const {
        return manager_.LookupIp4Addr(address);
    }
    std::string SystemName(std::array<uint8_t, 4> address) const {
        const CAddrInfo* entry = Ip4Entry(address);
        return entry ? std::string(entry->GetSystemName().view()) : "(no entry)";
    }

    CFilterBitRegistry filters_;
    CDecodeModuleManager manager_{filters_};
    DumpPanes panes_{&manager_};
};

// The hex of a text, for building frames.
inline std::string Hex(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
        out.push_back(kDigits[static_cast<uint8_t>(c) & 0x0F]);
    }
    return out;
}

}  // namespace decode_test
