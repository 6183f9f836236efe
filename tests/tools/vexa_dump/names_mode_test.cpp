// vexa-dump --names: the names the traffic taught the address database.
#include "tools/vexa_dump/names_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addressdb/filter_bit_registry.h"
#include "decode/decode_module_manager.h"
#include "tests/shared_captures.h"
#include "tests/tools/vexa_dump/tool_run.h"
#include "tools/vexa_dump/options.h"

namespace {

namespace fs = std::filesystem;

bool Parse(std::vector<std::string> args, DumpOptions& options, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("vexa-dump")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(NamesOptions, NamesIsAModeOfItsOwn) {
    DumpOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--names", "a.pcap", "b.pcap"}, options, &error)) << error;
    EXPECT_EQ(options.mode, DumpMode::kNames);
    EXPECT_EQ(options.files.size(), 2u);
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c :
         {Case{{"--names", "--classify", "a.pcap"}, "choose one mode"},
          Case{{"--dump", "--names", "a.pcap"}, "choose one mode"},
          Case{{"--names", "--names", "a.pcap"}, "choose one mode"},
          Case{{"--names", "--repeat", "2", "a.pcap"}, "--repeat belongs to --bench"},
          Case{{"--names"}, "no capture file given"}}) {
        DumpOptions rejected;
        EXPECT_FALSE(Parse(c.args, rejected, &error));
        EXPECT_EQ(error, c.error);
    }
}

std::string Written(const CAddrDatabase& database) {
    const fs::path path = fs::path(testing::TempDir()) / "names_mode_written.txt";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return "(cannot write)";
    WriteTaughtNames(database, out);
    std::fclose(out);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only learned names are listed, and no name can break its line.
TEST(NamesOutput, ListsTaughtEntriesWithTheirTextsEscaped) {
    CFilterBitRegistry filters;
    CDecodeModuleManager manager(filters);
    // Seen but not named: not listed.
    manager.FindIp4AddrInfo(0x0100000A);
    manager.FindMacAddrInfo(std::array<uint8_t, 6>{0, 1, 2, 3, 4, 5});
    // A name with a line break, a tab and a backslash.
    manager.FindIp4AddrInfo(0x0200000A)->SetSystemName("evil\nname\twith\\");
    manager.FindIp4AddrInfo(0x0300000A)->SetSystemName("host.example");
    // C1 controls (an operating-system command, a command sequence) and DEL;
    // "\xC2\xA0" (no-break space) is text.
    manager.FindIp4AddrInfo(0x0400000A)
        ->SetSystemName(
            "o\xC2\x9D"
            "0;t\x07\xC2\x9B"
            "2J\x7F\xC2\xA0");
    const std::array<uint8_t, 16> ip6 = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    manager.FindIp6AddrInfo(ip6)->SetSystemName("six.example");
    manager.FindMacAddrInfo(std::array<uint8_t, 6>{0, 0xAA, 0, 0, 0, 1})->SetUserName("laptop");
    // A NetBIOS name seen in a frame is the address and the name at once.
    std::array<uint8_t, 16> netbios{};
    netbios.fill(' ');
    std::copy_n("FILESRV", 7, netbios.begin());
    netbios[15] = 0x20;
    manager.FindNetBIOSAddrInfo(netbios);
    const std::string written = Written(manager.AddrDatabase());
    EXPECT_NE(written.find("NetBIOS\t"), std::string::npos) << written;
    EXPECT_NE(written.find("FILESRV"), std::string::npos) << written;
    EXPECT_EQ(
        written.substr(0, written.find("NetBIOS\t")),
        "MAC\t00AA00000001\t00AA00000001\tlaptop\n"
        "IPv4\t10.0.0.2\tevil\\x0Aname\\x09with\\\\\tevil\\x0Aname\\x09with\\\\\n"
        "IPv4\t10.0.0.3\thost.example\thost.example\n"
        "IPv4\t10.0.0.4\to\\x9D0;t\\x07\\x9B2J\\x7F\xC2\xA0\to\\x9D0;t\\x07\\x9B2J\\x7F\xC2\xA0\n"
        "IPv6\tFE80::1\tsix.example\tsix.example\n");
}

// The system name of a MAC address is its vendor's name when the program's
// folder holds a vendor file (the build makes one from Debian's ieee-data),
// otherwise the address itself: the lines are compared without it.
std::string WithoutMacSystemNames(const std::string& lines) {
    std::istringstream in(lines);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("MAC\t")) {
            const size_t name = line.find('\t', 4) + 1;
            const size_t end = line.find('\t', name);
            if (name != 0 && end != std::string::npos) line.replace(name, end - name, "*");
        }
        out += line + "\n";
    }
    return out;
}

// DNS answers over UDP and TCP name the addresses they carry; a DHCP request
// names its client and the acknowledgement names the address it assigns.
TEST(NamesRun, SharedCapturesTeachTheirNames) {
    ASSERT_TRUE(SharedCapturesPresent());
    struct Case {
        const char* file;
        const char* names;
    };
    const Case cases[] = {
        {"dns_udp.pcap",
         "IPv4\t192.139.46.66\twww.tcpdump.org\twww.tcpdump.org\n"
         "IPv4\t198.199.88.104\twww.tcpdump.org\twww.tcpdump.org\n"},
        {"dns_tcp.pcap",
         "IPv4\t192.139.46.66\twww.tcpdump.org\twww.tcpdump.org\n"
         "IPv4\t198.199.88.104\twww.tcpdump.org\twww.tcpdump.org\n"},
        {"dhcp-mud.pcap",
         "MAC\tB827EBB853C8\t*\traspberrypi\n"
         "IPv4\t62.12.173.123\traspberrypi\traspberrypi\n"},
    };
    for (const Case& c : cases) {
        const vexa_dump_test::ToolRun run =
            vexa_dump_test::RunTool({"--names", SharedCapture(c.file)}, "names");
        EXPECT_EQ(run.exitCode, kExitOk) << c.file;
        EXPECT_EQ(WithoutMacSystemNames(run.out), c.names) << c.file;
    }
}

}  // namespace
