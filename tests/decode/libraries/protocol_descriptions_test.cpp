// Statistics count every descriptor of a protocol name in one row, which
// shows the description of the name's representative. That description must
// be true of all of the name's traffic: never a port's own that only part of
// the row's traffic used.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "decode/libraries/builtin_libraries.h"

namespace {

// The port and socket files give a name one description on all of its
// lines, in all of the files.
TEST(ProtocolDescriptions, ThePortAndSocketFilesGiveANameOneDescription) {
    std::map<std::string, std::set<std::string>> descriptions;
    for (const char* file : {"tcp.ports", "udp.ports", "ipx.sockets"}) {
        std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/resources/" + file);
        ASSERT_TRUE(in) << file;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
            std::istringstream fields(line);
            std::string number, name, description;
            fields >> number >> name >> std::ws;
            std::getline(fields, description);
            descriptions[name].insert(description);
        }
    }
    std::map<std::string, std::set<std::string>> several;
    for (const auto& [name, texts] : descriptions) {
        if (texts.size() > 1) several[name] = texts;
    }
    EXPECT_TRUE(several.empty()) << ::testing::PrintToString(several);
}

// Names that several lines of the port files, or several tables of the
// libraries, share: the description each name's row shows, loaded as the
// program loads it (with the files beside the program).
TEST(ProtocolDescriptions, ANameSharedByTablesShowsADescriptionOfAllItsTraffic) {
    CFilterBitRegistry filters;
    CDecodeModuleManager manager{filters};
    manager.AddProgramSearchDirs();
    manager.LoadDecoders(BuiltinDecodeLibraries());
    manager.CompleteLoading();
    const std::pair<const char*, const char*> shared[] = {
        // UDP and TCP 53
        {"DNS", "DNS - Domain Name System"},
        // TCP 80 and 8080
        {"HTTP", "HTTP - Hyper-Text Transfer Protocol"},
        // TCP 25 and 587
        {"SMTP", "SMTP - Simple Mail Transport"},
        // UDP and TCP 5355
        {"LLMNR", "LLMNR - Link-Local Multicast Name"},
        // IPX sockets 0x0551 and 0x0553
        {"NMPI", "NMPI - NetBIOS over IPX"},
        // EtherType 0x0800 and IP protocol 4 ("IP in IP (encapsulation)")
        {"IP", "IP - Internet Protocol"},
        // EtherType 0x86DD and IP protocol 41 ("IPv6 encapsulation")
        {"IPv6", "IP Version 6"},
    };
    for (const auto& [name, description] : shared) {
        const omDecodeDataElem* protocol = manager.FindProtocol(name, false);
        ASSERT_NE(protocol, nullptr) << name;
        ASSERT_NE(protocol->representative->description, nullptr) << name;
        EXPECT_STREQ(protocol->representative->description, description) << name;
    }
}

}  // namespace
