// vexa-dump --stats: the rows of a real statistics sink after a replay.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"
#include "tests/tools/vexa_dump/tool_run.h"
#include "tools/vexa_dump/options.h"

namespace {

using namespace vexa_dump_test;

bool Parse(std::vector<std::string> args, DumpOptions& options, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("vexa-dump")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(StatsOptions, StatsTakesItsModuleAndIsAModeOfItsOwn) {
    DumpOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--stats", "L2AddrStat", "a.pcap"}, options, &error)) << error;
    EXPECT_EQ(options.mode, DumpMode::kStats);
    EXPECT_EQ(options.statsModule, "L2AddrStat");
    EXPECT_EQ(options.files, std::vector<std::string>{"a.pcap"});
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c :
         {Case{{"--stats"}, "--stats needs a statistics module"},
          Case{{"--stats", "--names", "a.pcap"}, "--stats needs a statistics module"},
          Case{{"--stats", "L2AddrStat", "--names", "a.pcap"}, "choose one mode"},
          Case{{"--classify", "--stats", "L2AddrStat", "a.pcap"}, "choose one mode"},
          Case{{"--stats", "L2AddrStat"}, "no capture file given"}}) {
        DumpOptions rejected;
        EXPECT_FALSE(Parse(c.args, rejected, &error));
        EXPECT_EQ(error, c.error);
    }
}

// The columns of a line, split at tabs.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// Every frame is sent by one address and received by one: the per-address
// sent and received totals each add up to the capture, also for captures
// shorter than one counting batch.
TEST(StatsRun, AddressTotalsAddUpToTheCapture) {
    ASSERT_TRUE(SharedCapturesPresent());
    for (const char* name : {"bgp-4byte-asn.pcap", "dns_tcp.pcap"}) {
        SCOPED_TRACE(name);
        std::string error;
        const auto file = platform::ReplayFile::Load(SharedCapture(name), &error);
        ASSERT_TRUE(file) << error;
        uint64_t bytes = 0;
        for (size_t i = 0; i < file->FrameCount(); ++i) bytes += file->FrameAt(i).length;

        const ToolRun run = RunTool({"--stats", "L2AddrStat", SharedCapture(name)}, name);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::stringstream out(run.out);
        std::string line;
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ(line,
                  "Entry\tTotal Packets\tTotal Bytes\tSent Packets\tSent Bytes\tRec. Packets"
                  "\tRec. Bytes");
        uint64_t sums[6] = {};
        size_t rows = 0;
        while (std::getline(out, line)) {
            const std::vector<std::string> fields = Fields(line);
            ASSERT_EQ(fields.size(), 7u) << line;
            EXPECT_FALSE(fields[0].empty());
            for (size_t i = 0; i < 6; ++i) sums[i] += std::stoull(fields[i + 1]);
            ++rows;
        }
        EXPECT_GE(rows, 2u);
        EXPECT_EQ(sums[2], file->FrameCount());
        EXPECT_EQ(sums[3], bytes);
        EXPECT_EQ(sums[4], file->FrameCount());
        EXPECT_EQ(sums[5], bytes);
        EXPECT_EQ(sums[0], 2 * file->FrameCount());
    }
}

void Append(std::string& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out += static_cast<char>(b);
}

// One Ethernet frame with a DNS answer that names its receiver, 10.0.0.2,
// with this label.
std::string WriteDnsAnswer(const std::string& label, const std::string& fileName) {
    std::string dns;
    Append(dns, {0x12, 0x34, 0x81, 0x80, 0, 1, 0, 1, 0, 0, 0, 0});
    dns += static_cast<char>(label.size());
    dns += label;
    Append(dns, {4, 't', 'e', 's', 't', 0, 0, 1, 0, 1});  // question: A, IN
    Append(dns, {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0, 4, 10, 0, 0, 2});
    std::string frame;
    Append(frame, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 6, 0x08, 0x00});
    const auto udpLength = static_cast<uint16_t>(8 + dns.size());
    const auto ipLength = static_cast<uint16_t>(20 + udpLength);
    Append(frame, {0x45,
                   0,
                   static_cast<uint8_t>(ipLength >> 8),
                   static_cast<uint8_t>(ipLength),
                   0,
                   0,
                   0,
                   0,
                   64,
                   17,
                   0,
                   0,
                   10,
                   0,
                   0,
                   1,
                   10,
                   0,
                   0,
                   2});
    Append(frame, {0, 53, 0x30, 0x39, static_cast<uint8_t>(udpLength >> 8),
                   static_cast<uint8_t>(udpLength), 0, 0});
    frame += dns;
    std::string file;
    auto append32 = [&file](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) append32(v);
    const auto length = static_cast<uint32_t>(frame.size());
    for (uint32_t v : {1700000000u, 0u, length, length}) append32(v);
    file += frame;
    const std::string path = (std::filesystem::path(testing::TempDir()) / fileName).string();
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

// The raw bytes hold no control character but tab and line end: none of C0,
// DEL or C1 (UTF-8 C2 80 to C2 9F).
void ExpectNoControls(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        EXPECT_TRUE((c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n')
            << "control character " << int(c) << " at " << i << " in\n"
            << out;
        if (c == 0xC2 && i + 1 < out.size()) {
            const auto next = static_cast<unsigned char>(out[i + 1]);
            EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << "C1 control at " << i << " in\n" << out;
        }
    }
}

// A row label is a name the traffic taught: it is written escaped, so it
// neither splits its row nor reaches the terminal as a control sequence, in
// every statistics type that shows names.
TEST(StatsRun, RowLabelsAreEscaped) {
    struct Case {
        const char* label;
        const char* escaped;
    };
    const Case cases[] = {
        {"x\x1B[2J\tevil\nname", "x\\x1B[2J\\x09evil\\x0Aname"},
        // Names are read as Windows-1252, where the bytes 0x81, 0x8D, 0x8F,
        // 0x90 and 0x9D stand for the C1 controls of those numbers: here an
        // operating-system command.
        {"o\x9D"
         "0;t\x07\x8F",
         "o\\x9D0;t\\x07\\x8F"},
    };
    for (const Case& c : cases) {
        const std::string capture = WriteDnsAnswer(c.label, "stats_hostile_dns.pcap");
        for (const char* module : {"L3AddrStat", "L3betwL3Stat", "L3toL3Stat"}) {
            SCOPED_TRACE(std::string(module) + " " + c.escaped);
            const ToolRun run = RunTool({"--stats", module, capture});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            ExpectNoControls(run.out);
            std::stringstream out(run.out);
            std::string line;
            ASSERT_TRUE(std::getline(out, line));
            const size_t columns = Fields(line).size();
            bool named = false;
            while (std::getline(out, line)) {
                EXPECT_EQ(Fields(line).size(), columns) << line;
                if (line.find(c.escaped) != std::string::npos) named = true;
            }
            EXPECT_TRUE(named) << run.out;
        }
    }
}

TEST(StatsRun, AnUnknownModuleIsAUsageError) {
    ASSERT_TRUE(SharedCapturesPresent());
    const ToolRun run = RunTool({"--stats", "NoSuchStat", SharedCapture("dns_tcp.pcap")});
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vexa-dump: no statistics module \"NoSuchStat\"\n");
}

}  // namespace
