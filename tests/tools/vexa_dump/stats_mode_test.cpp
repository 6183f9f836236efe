// vexa-dump --stats: the rows of a real statistics sink after a replay.
#include <gtest/gtest.h>

#include <cstdint>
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
    for (const Case& c : {Case{{"--stats"}, "--stats needs a statistics module"},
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
        EXPECT_EQ(line, "Entry\tTotal Packets\tTotal Bytes\tSent Packets\tSent Bytes\tRec. Packets"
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

TEST(StatsRun, AnUnknownModuleIsAUsageError) {
    ASSERT_TRUE(SharedCapturesPresent());
    const ToolRun run = RunTool({"--stats", "NoSuchStat", SharedCapture("dns_tcp.pcap")});
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vexa-dump: no statistics module \"NoSuchStat\"\n");
}

}  // namespace
