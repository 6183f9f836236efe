// vexa-dump --bench --sink: the road ends in a sink that keeps the packets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/shared_captures.h"
#include "tests/tools/vexa_dump/tool_run.h"
#include "tools/vexa_dump/options.h"

namespace {

using vexa_dump_test::RunTool;
using vexa_dump_test::ToolRun;

// argv[0] is the program name, as a real command line has; args is taken by value so the pointers
// from data() stay valid while ParseOptions reads them.
bool Parse(std::vector<std::string> args, DumpOptions& options, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("vexa-dump")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

// Without --sink the sink is kCounting, and the ring size defaults to 4u << 20, which is 4194304
// bytes. ring=N sets the size, with 4294967295 as the largest that still fits in 32 bits, and
// --sink may come before --bench.
TEST(BenchSinkOptions, SinkKindsAndRingSizes) {
    struct Case {
        std::vector<std::string> args;
        BenchSink sink;
        uint32_t ringBytes;
    };
    for (const Case& c :
         {Case{{"--bench", "a.pcap"}, BenchSink::kCounting, 4u << 20},
          Case{{"--bench", "--sink", "ring", "a.pcap"}, BenchSink::kRing, 4u << 20},
          Case{{"--sink", "ring=65536", "--bench", "a.pcap"}, BenchSink::kRing, 65536},
          Case{{"--bench", "--sink", "ring=4294967295", "a.pcap"}, BenchSink::kRing, 4294967295u},
          Case{{"--bench", "--sink", "file", "a.pcap"}, BenchSink::kFile, 4u << 20}}) {
        DumpOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.args, options, &error)) << error;
        EXPECT_EQ(options.sink, c.sink);
        EXPECT_EQ(options.ringBytes, c.ringBytes);
    }
    // Each of these is expected to be refused with a "--sink needs" message: a kind that is
    // missing or unknown, a ring below 4096 bytes, a ring size past 32 bits, and a size with a
    // unit suffix.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bench", "--sink", "a.pcap"},
                                               {"--bench", "--sink"},
                                               {"--bench", "--sink", "ring=4095", "a.pcap"},
                                               {"--bench", "--sink", "ring=4294967296", "a.pcap"},
                                               {"--bench", "--sink", "ring=1M", "a.pcap"},
                                               {"--bench", "--sink", "disk", "a.pcap"}}) {
        DumpOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, &error)) << args[2];
        EXPECT_NE(error.find("--sink needs"), std::string::npos) << error;
    }
    // --sink is refused with any mode but --bench, even when --bench is also given.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--classify", "--sink", "ring", "a.pcap"},
                                               {"--bench", "--dump", "--sink", "file", "a.pcap"}}) {
        DumpOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, &error));
        EXPECT_EQ(error, "--sink belongs to --bench");
    }
}

// Reads the number after the first "name " in the output, so "delivered 250" gives 250; a missing
// name gives ~0ull, which fails any comparison instead of passing as 0.
unsigned long long Field(const std::string& out, const std::string& name) {
    const size_t at = out.find(name + " ");
    return at == std::string::npos ? ~0ull
                                   : std::strtoull(out.c_str() + at + name.size() + 1, nullptr, 10);
}

// With --repeat 2 the capture is delivered twice, so delivered counts both passes.
TEST(BenchSinkRun, ASmallRingEvictsAndKeepsOrRefusesEveryDeliveredPacket) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string file = SharedCapture("pim-packet-assortment.pcap");
    const ToolRun counted = RunTool({"--bench", "--repeat", "2", file}, "counted");
    ASSERT_EQ(counted.exitCode, 0) << counted.out;
    const unsigned long long delivered = Field(counted.out, "delivered");
    ASSERT_GT(delivered, 100u);

    // An 8192-byte ring is too small for the packets of two passes, so eviction must happen, yet
    // every delivered packet is either kept or refused.
    const ToolRun ring = RunTool({"--bench", "--repeat", "2", "--sink", "ring=8192", file}, "ring");
    ASSERT_EQ(ring.exitCode, 0) << ring.out;
    EXPECT_EQ(Field(ring.out, "delivered"), delivered);
    EXPECT_EQ(Field(ring.out, "ring bytes"), 8192u);
    EXPECT_EQ(Field(ring.out, "kept") + Field(ring.out, "refused"), delivered);
    EXPECT_GT(Field(ring.out, "evicted"), 0u);
    EXPECT_LT(Field(ring.out, "evicted"), Field(ring.out, "kept"));

    // This run has no --repeat, so it makes a single pass: a capture that delivered 300 over two
    // passes must store 150.
    const ToolRun stored = RunTool({"--bench", "--sink", "file", file}, "stored");
    ASSERT_EQ(stored.exitCode, 0) << stored.out;
    EXPECT_EQ(Field(stored.out, "stored"), delivered / 2);
    EXPECT_EQ(Field(stored.out, "refused"), 0u);
}

}  // namespace
