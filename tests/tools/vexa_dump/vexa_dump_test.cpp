// vexa-dump run as a program over real and made-up capture files, and its
// option parsing in-process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/capture/replay_file.h"
#include "tests/shared_captures.h"
#include "tool_run.h"
#include "tools/vexa_dump/options.h"

namespace {

namespace fs = std::filesystem;
using vexa_dump_test::Quoted;
using vexa_dump_test::ReadAll;
using vexa_dump_test::RunTool;
using vexa_dump_test::ToolRun;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator && separator == '\t') parts.emplace_back();
    return parts;
}

// The fields of every line; fails when a line is not the nine-tab form.
std::vector<std::vector<std::string>> Lines(const std::string& out) {
    std::vector<std::vector<std::string>> lines;
    for (const std::string& line : Split(out, '\n')) {
        std::vector<std::string> fields = Split(line, '\t');
        EXPECT_EQ(fields.size(), 10u) << line;
        lines.push_back(std::move(fields));
    }
    return lines;
}

// Frame numbers run 1..n over all files, and nothing is found above a link
// layer that was not found.
void ExpectNumberedFrames(const std::vector<std::vector<std::string>>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_FALSE(lines[i].empty());
        EXPECT_EQ(lines[i][0], std::to_string(i + 1));
        if (lines[i].size() == 10 && lines[i][1].empty()) {
            for (size_t f = 2; f <= 5; ++f) EXPECT_TRUE(lines[i][f].empty()) << "line " << i + 1;
        }
    }
}

size_t FrameCount(const std::string& path) {
    std::string error;
    auto file = platform::ReplayFile::Load(path, &error);
    EXPECT_NE(file, nullptr) << error;
    return file ? file->FrameCount() : 0;
}

void Append32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// An Ethernet pcap file of frames of these lengths.
std::string WritePcap(const std::string& name, const std::vector<uint32_t>& lengths) {
    std::string bytes;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) Append32(bytes, v);
    uint32_t second = 1700000000;
    for (uint32_t length : lengths) {
        for (uint32_t v : {second++, 0u, length, length}) Append32(bytes, v);
        bytes += std::string(length, '\x42');
    }
    const std::string path = (fs::path(testing::TempDir()) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A pcap file of these frames on a link of this type.
std::string WriteCapture(const std::string& name, uint32_t linkType,
                         const std::vector<std::string>& frames) {
    std::string bytes;
    for (uint32_t v : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, linkType}) Append32(bytes, v);
    uint32_t second = 1700000000;
    for (const std::string& frame : frames) {
        const auto length = static_cast<uint32_t>(frame.size());
        for (uint32_t v : {second++, 0u, length, length}) Append32(bytes, v);
        bytes += frame;
    }
    const std::string path = (fs::path(testing::TempDir()) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string path = (fs::path(testing::TempDir()) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A pcapng block: type, total length, body, total length.
std::string Block(uint32_t type, const std::string& body) {
    std::string block;
    const auto length = static_cast<uint32_t>(12 + body.size());
    Append32(block, type);
    Append32(block, length);
    block += body;
    Append32(block, length);
    return block;
}

// A little-endian pcapng file of one Ethernet interface and a packet block
// per frame (frame lengths a multiple of 4, so no padding).
std::string PcapngBytes(const std::vector<uint32_t>& lengths) {
    std::string shb, idb;
    for (uint32_t v : {0x1A2B3C4Du, 1u, 0xFFFFFFFFu, 0xFFFFFFFFu}) Append32(shb, v);
    for (uint32_t v : {1u, 65535u}) Append32(idb, v);
    std::string bytes = Block(0x0A0D0D0A, shb) + Block(1, idb);
    for (uint32_t length : lengths) {
        std::string epb;
        for (uint32_t v : {0u, 0u, 0u, length, length}) Append32(epb, v);
        bytes += Block(6, epb + std::string(length, '\x42'));
    }
    return bytes;
}

// Raw IP framing: a medium no decode library decodes, so every frame shows
// its bytes undecoded whatever libraries are built in. Frames 2 and 4 are too
// short to be captured; frame 3 is as short as a captured frame can be.
constexpr uint32_t kLinkTypeRaw = 101;
const std::vector<std::string> kRawFrames = {
    std::string("Hi{\\}\x00\x7F\x80\xE4\xFF", 10) + "0123456789ABCDE",
    std::string(10, 'x'),
    std::string(14, '\x01'),
    "short",
};

// The one note about a file whose frames no decode library decodes.
std::string UnsupportedNote(const std::string& path, const std::string& linkType) {
    return "vexa-dump: " + path + ": link type " + linkType +
           " is not supported: no decode library decodes its frames\n";
}

struct DumpedFrame {
    uint64_t number = 0;
    std::vector<std::string> lines;  // the panes' lines, decoded pane first
};

// The frames of a plain-text dump; fails where the output is not a sequence
// of frame lines each followed by the lines of the two panes.
std::vector<DumpedFrame> DumpedFrames(const std::string& out) {
    std::vector<DumpedFrame> frames;
    for (const std::string& line : Split(out, '\n')) {
        unsigned long long number = 0;
        char end = 0;
        if (std::sscanf(line.c_str(), "--- frame %llu ---%c", &number, &end) == 1) {
            frames.push_back({number, {}});
        } else if (frames.empty()) {
            ADD_FAILURE() << "text before the first frame line: " << line;
        } else {
            frames.back().lines.push_back(line);
        }
    }
    return frames;
}

TEST(VexaDumpClassify, EverySharedCaptureGivesOneLinePerFrame) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::vector<std::string> files = SharedCaptureFiles();
    size_t frames = 0;
    for (const std::string& file : files) frames += FrameCount(file);

    std::vector<std::string> args = {"--classify"};
    args.insert(args.end(), files.begin(), files.end());
    const ToolRun run = RunTool(args);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no sanitizer report, no complaint
    const auto lines = Lines(run.out);
    EXPECT_EQ(lines.size(), frames);
    ExpectNumberedFrames(lines);
}

TEST(VexaDumpClassify, FramesTooShortToCaptureKeepTheirNumbers) {
    // The replay takes no frame shorter than a link header: those are counted
    // as lost, before the next frame or at the end of the file.
    const std::string path = WritePcap("short_frames.pcap", {60, 10, 60, 5});
    const ToolRun run = RunTool({"--classify", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    ExpectNumberedFrames(lines);
    for (size_t i : {1u, 3u}) {
        for (size_t f = 1; f < lines[i].size(); ++f) EXPECT_EQ(lines[i][f], "") << i;
    }
}

TEST(VexaDumpClassify, UnreadableFilesAreReportedAndTheOthersStillRun) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string capture = SharedCapture("dns_udp.pcap");
    const std::string readme = SharedCapture("README.md");
    const std::string missing = (fs::path(testing::TempDir()) / "no_such.pcap").string();
    const ToolRun run = RunTool({"--classify", readme, capture, missing});

    EXPECT_EQ(run.exitCode, kExitFileProblem);
    EXPECT_NE(run.err.find("vexa-dump: " + readme + ": cannot read: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vexa-dump: " + missing + ": cannot read: "), std::string::npos)
        << run.err;
    const auto lines = Lines(run.out);
    EXPECT_EQ(lines.size(), FrameCount(capture));
    ExpectNumberedFrames(lines);
}

// A damaged file keeps the frames before the damage, each file's note names
// it by its path and says where it went wrong, and the status tells a script
// that something was left out.
TEST(VexaDumpClassify, DamagedFilesKeepTheirFramesAndHaveAStatusOfTheirOwn) {
    std::string cut = ReadAll(WritePcap("damaged_whole.pcap", {60, 60}));
    cut.resize(cut.size() - 10);
    const std::string cutPath = WriteBytes("damaged_cut.pcap", cut);
    // A record that kept none of its bytes, though its writer wrote them: the
    // next header is read from frame data.
    std::string lostStep = ReadAll(WritePcap("damaged_lost_step.pcap", {60}));
    for (uint32_t v : {1700000001u, 0u, 0u, 60u}) Append32(lostStep, v);
    lostStep += std::string(60, '\x42');
    const std::string lostStepPath = WriteBytes("damaged_lost_step.pcap", lostStep);
    // A packet block whose closing length disagrees with its opening one.
    std::string broken = PcapngBytes({60, 60, 60});
    broken[broken.size() - 92 - 4] = 8;  // the second packet block's closing length
    const std::string brokenPath = WriteBytes("damaged_block.pcapng", broken);

    const ToolRun run = RunTool({"--classify", cutPath, lostStepPath, brokenPath});
    EXPECT_EQ(run.exitCode, kExitDamaged);
    EXPECT_EQ(Lines(run.out).size(), 1u + 2u + 1u);
    EXPECT_EQ(run.err,
              "vexa-dump: " + cutPath +
                  ": damaged after 1 frames: the file ends inside frame 2 (byte 100): it claims "
                  "60 bytes, 50 are there\n"
                  "vexa-dump: " +
                  lostStepPath +
                  ": damaged after 2 frames: frame 3 (byte 116) claims 1111638594 bytes, more "
                  "than the file's frame limit of 65535; frame 2 before it (byte 100) records "
                  "none of its 60 bytes, which is likely where the file went wrong\n"
                  "vexa-dump: " +
                  brokenPath +
                  ": damaged after 1 frames: the block at byte 140 gives its length as 92 at its "
                  "start and 8 at its end\n");

    // The timed modes tell the same.
    EXPECT_EQ(RunTool({"--bench", cutPath}).exitCode, kExitDamaged);
    EXPECT_EQ(RunTool({"--dump", "--bench", cutPath}).exitCode, kExitDamaged);

    // A file that cannot be read at all outweighs a damaged one.
    const std::string missing = (fs::path(testing::TempDir()) / "no_such.pcap").string();
    EXPECT_EQ(RunTool({"--classify", cutPath, missing}).exitCode, kExitFileProblem);
}

// A medium no decode library handles: the frames keep their lines, and each
// such file is noted once.
TEST(VexaDumpClassify, UnsupportedLinkTypesAreNotedOncePerFile) {
    constexpr uint32_t kLinkTypeUser0 = 147;
    const std::string first =
        WriteCapture("user0_a.pcap", kLinkTypeUser0, {"abcdefghijklmnop", "q"});
    const std::string second = WriteCapture("user0_b.pcap", kLinkTypeUser0, {"abcdefghijklmnop"});
    const ToolRun run = RunTool({"--classify", first, second});
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_EQ(run.err, UnsupportedNote(first, "147") + UnsupportedNote(second, "147"));
    const auto lines = Lines(run.out);
    EXPECT_EQ(lines.size(), 3u);
    ExpectNumberedFrames(lines);
}

TEST(VexaDumpBench, CountsEveryReplayedFrameAndEndsWithTheRate) {
    const std::string path = WritePcap("bench_frames.pcap", {60, 1514, 10, 64});
    const ToolRun run = RunTool({"--bench", "--repeat", "3", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Split(run.out, '\n');
    ASSERT_FALSE(lines.empty());
    unsigned long long packets = 0, pps = 0;
    double seconds = -1;
    char end = 0;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "packets %llu seconds %lf pps %llu%c", &packets,
                          &seconds, &pps, &end),
              3)
        << lines.back();
    EXPECT_EQ(packets, 9u);  // three frames a pass: the short one is never read
    EXPECT_GT(seconds, 0);
}

TEST(VexaDumpDetail, FramesWithoutALinkDecoderShowTheirBytesAsRemainingData) {
    const std::string path = WriteCapture("raw_frames.pcap", kLinkTypeRaw, kRawFrames);
    const std::string frame1 =
        "--- frame 1 ---\n"
        "\n"
        "Remaining Data\n"
        "Hi{\\}.....  0123456789\n"
        "ABCDE\n"
        "\n"
        "\n"
        "\n"
        "\n"
        "0000: 48 69 7B 5C 7D 00 7F 80 E4 FF   30 31 32 33 34 35 36 37 38 39\n"
        "0020: 41 42 43 44 45\n"
        "\n"
        "\n";
    const std::string frame3 =
        "--- frame 3 ---\n"
        "\n"
        "Remaining Data\n"
        "..........  ....\n"
        "\n"
        "\n"
        "\n"
        "\n"
        "0000: 01 01 01 01 01 01 01 01 01 01   01 01 01 01\n"
        "\n"
        "\n";
    const std::string expected = frame1 + "--- frame 2 ---\n" + frame3 + "--- frame 4 ---\n";

    // What no dump consumes is shown at every detail level.
    for (const char* mode : {"--dump", "--dump=10", "--dump=0"}) {
        const ToolRun run = RunTool({mode, path});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, UnsupportedNote(path, "RAW"));
        EXPECT_EQ(run.out, expected) << mode;
    }
}

TEST(VexaDumpDetail, RtfGivesEachPanesDocument) {
    const std::string path = WriteCapture("raw_rtf.pcap", kLinkTypeRaw, kRawFrames);
    const ToolRun run = RunTool({"--dump", "--rtf", "--frame", "1", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string& out = run.out;
    const std::string frameLine = "--- frame 1 ---\n";
    ASSERT_EQ(out.rfind(frameLine + "{\\rtf1", 0), 0u) << out;
    // Two documents, each ended by its closing brace and a line end.
    const size_t hexStart = out.find("{\\rtf1", frameLine.size() + 1);
    ASSERT_NE(hexStart, std::string::npos);
    const std::string text = out.substr(frameLine.size(), hexStart - frameLine.size());
    const std::string hex = out.substr(hexStart);
    EXPECT_EQ(out.find("{\\rtf1", hexStart + 1), std::string::npos);
    for (const std::string* doc : {&text, &hex}) {
        ASSERT_GE(doc->size(), 2u);
        EXPECT_EQ(doc->substr(doc->size() - 2), "}\n");
        size_t lineEnds = 0;
        for (size_t at = doc->find("\\par "); at != std::string::npos;
             at = doc->find("\\par ", at + 1)) {
            ++lineEnds;
        }
        EXPECT_EQ(lineEnds, 6u) << *doc;  // the plain panes' six line ends
    }
    EXPECT_NE(text.find("Hi\\{\\\\\\}.....  0123456789\\par "), std::string::npos) << text;
    EXPECT_NE(hex.find("0020: 41 42 43 44 45\\par "), std::string::npos) << hex;
}

TEST(VexaDumpDetail, FrameSelectsOneFrameByItsNumberAcrossFiles) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string raw = WriteCapture("raw_select.pcap", kLinkTypeRaw, kRawFrames);
    const std::string capture = SharedCapture("dns_udp.pcap");
    const size_t rawFrames = kRawFrames.size();
    const std::vector<DumpedFrame> all = DumpedFrames(RunTool({"--dump", raw, capture}).out);
    ASSERT_EQ(all.size(), rawFrames + FrameCount(capture));

    for (uint64_t n : {uint64_t{2}, uint64_t{3}, uint64_t{rawFrames + 1}}) {
        const ToolRun run = RunTool({"--dump", "--frame", std::to_string(n), raw, capture});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<DumpedFrame> one = DumpedFrames(run.out);
        ASSERT_EQ(one.size(), 1u) << n;
        EXPECT_EQ(one[0].number, n);
        EXPECT_EQ(one[0].lines, all[n - 1].lines) << n;
    }

    const std::string beyond = std::to_string(all.size() + 1);
    const ToolRun run = RunTool({"--dump", "--frame", beyond, raw, capture});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("there is no frame " + beyond), std::string::npos) << run.err;
}

// Every frame of every shared capture, numbered in order, with two panes of
// equal length, the second holding only offsets and hex bytes. The sanitizers
// watch the decoders over the malformed ones.
TEST(VexaDumpDetail, EverySharedCaptureDumpsEveryFrame) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::vector<std::string> files = SharedCaptureFiles();
    size_t frames = 0;
    for (const std::string& file : files) frames += FrameCount(file);

    std::vector<std::string> args = {"--dump"};
    args.insert(args.end(), files.begin(), files.end());
    const ToolRun run = RunTool(args);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<DumpedFrame> dumped = DumpedFrames(run.out);
    ASSERT_EQ(dumped.size(), frames);
    for (size_t i = 0; i < dumped.size(); ++i) {
        const DumpedFrame& frame = dumped[i];
        ASSERT_EQ(frame.number, i + 1);
        ASSERT_EQ(frame.lines.size() % 2, 0u) << "frame " << frame.number;
        const size_t half = frame.lines.size() / 2;
        for (size_t line = half; line < frame.lines.size(); ++line) {
            ASSERT_EQ(frame.lines[line].find_first_not_of("0123456789ABCDEF: "), std::string::npos)
                << "frame " << frame.number << ": " << frame.lines[line];
        }
    }
}

TEST(VexaDumpDetail, UnreadableFilesAreReportedAndTheOthersStillDump) {
    ASSERT_TRUE(SharedCapturesPresent());
    const std::string raw = WriteCapture("raw_unreadable.pcap", kLinkTypeRaw, kRawFrames);
    const std::string readme = SharedCapture("README.md");
    const std::string missing = (fs::path(testing::TempDir()) / "no_such.pcap").string();
    const ToolRun run = RunTool({"--dump", readme, raw, missing});

    EXPECT_EQ(run.exitCode, kExitFileProblem);
    EXPECT_NE(run.err.find("vexa-dump: " + readme + ": cannot read: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vexa-dump: " + missing + ": cannot read: "), std::string::npos)
        << run.err;
    EXPECT_EQ(DumpedFrames(run.out).size(), kRawFrames.size());
}

TEST(VexaDumpDetail, BenchTimesTheDumpWithoutWritingIt) {
    const std::string path = WriteCapture("raw_bench.pcap", kLinkTypeRaw, kRawFrames);
    const ToolRun run = RunTool({"--bench", "--dump", "--repeat", "3", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Split(run.out, '\n');
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0].rfind("dumped 6 bytes ", 0), 0u) << lines[0];
    unsigned long long packets = 0, pps = 0;
    double seconds = -1;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "packets %llu seconds %lf pps %llu", &packets, &seconds,
                          &pps),
              3)
        << lines[1];
    EXPECT_EQ(packets, 6u);  // two captured frames a pass
}

// Runs the option parser over argv-style arguments (the program name first).
bool Parse(std::vector<std::string> args, DumpOptions& options, std::string* error) {
    args.insert(args.begin(), "vexa-dump");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(VexaDumpOptions, CommandLinesThatAskForNothingSensibleAreRefused) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "no mode given"},
        {{"x.pcap"}, "no mode given"},
        {{"--classify"}, "no capture file given"},
        {{"--dump"}, "no capture file given"},
        {{"--classify", "--bench", "x.pcap"}, "choose one mode"},
        {{"--classify", "--dump", "x.pcap"}, "choose one mode"},
        {{"--dump", "--dump=5", "x.pcap"}, "choose one mode"},
        {{"--bench", "--bench", "x.pcap"}, "choose one mode"},
        {{"--classify", "--repeat", "2", "x.pcap"}, "--repeat belongs to --bench"},
        {{"--dump", "--repeat", "2", "x.pcap"}, "--repeat belongs to --bench"},
        {{"--bench", "--repeat", "0", "x.pcap"}, "--repeat needs a count from 1 to 1000000"},
        {{"--bench", "--repeat", "1000001", "x.pcap"}, "--repeat needs a count"},
        {{"--bench", "--repeat", "2x", "x.pcap"}, "--repeat needs a count"},
        {{"--bench", "--repeat"}, "--repeat needs a count"},
        {{"--dump=11", "x.pcap"}, "--dump takes a detail level from 0 to 10"},
        {{"--dump=-1", "x.pcap"}, "--dump takes a detail level"},
        {{"--dump=", "x.pcap"}, "--dump takes a detail level"},
        {{"--dump", "--frame", "0", "x.pcap"}, "--frame needs a frame number from 1"},
        {{"--dump", "--frame", "-1", "x.pcap"}, "--frame needs a frame number"},
        {{"--dump", "--frame"}, "--frame needs a frame number"},
        {{"--classify", "--rtf", "x.pcap"}, "--rtf and --frame belong to --dump"},
        {{"--bench", "--frame", "1", "x.pcap"}, "--rtf and --frame belong to --dump"},
        {{"--bench", "--dump", "--frame", "1", "x.pcap"}, "--frame does not go with --bench"},
        {{"--frobnicate", "x.pcap"}, "unknown option --frobnicate"},
        {{"-h", "x.pcap"}, "unknown option -h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        DumpOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, options, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(VexaDumpOptions, ModesAndTheirSettings) {
    DumpOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--classify", "a.pcap", "b.pcapng"}, options, &error)) << error;
    EXPECT_EQ(options.mode, DumpMode::kClassify);
    EXPECT_EQ(options.files, (std::vector<std::string>{"a.pcap", "b.pcapng"}));

    options = {};
    ASSERT_TRUE(Parse({"a.pcap", "--bench", "--repeat", "1000000"}, options, &error)) << error;
    EXPECT_EQ(options.mode, DumpMode::kBench);
    EXPECT_FALSE(options.timed);
    EXPECT_EQ(options.repeat, 1000000);
    EXPECT_EQ(options.files, std::vector<std::string>{"a.pcap"});

    options = {};
    ASSERT_TRUE(
        Parse({"--dump=0", "--rtf", "--frame", "18446744073709551615", "a.pcap"}, options, &error))
        << error;
    EXPECT_EQ(options.mode, DumpMode::kDump);
    EXPECT_EQ(options.detailLevel, 0);
    EXPECT_TRUE(options.rtf);
    EXPECT_EQ(options.frame, UINT64_MAX);

    options = {};
    ASSERT_TRUE(Parse({"--bench", "--dump", "--repeat", "3", "a.pcap"}, options, &error)) << error;
    EXPECT_EQ(options.mode, DumpMode::kDump);
    EXPECT_TRUE(options.timed);
    EXPECT_EQ(options.detailLevel, 10);
    EXPECT_EQ(options.repeat, 3);

    // After "--" everything is a file.
    options = {};
    ASSERT_TRUE(Parse({"--classify", "--", "--dump", "-x.pcap"}, options, &error)) << error;
    EXPECT_EQ(options.mode, DumpMode::kClassify);
    EXPECT_EQ(options.files, (std::vector<std::string>{"--dump", "-x.pcap"}));

    // --help asks for nothing else, whatever else is given.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"--classify", "--help"},
                                                 {"--dump", "--rtf", "--help"}}) {
        options = {};
        EXPECT_TRUE(Parse(args, options, &error)) << error;
        EXPECT_TRUE(options.help);
    }
}

// The edges of the command line: what is an option, what is a file, and
// which error comes first.
TEST(VexaDumpOptions, OptionsFilesAndTheFirstError) {
    const struct {
        std::vector<std::string> args;
        const char* error;  // null: accepted
        std::vector<std::string> files = {};
    } cases[] = {
        {{"-", "--classify", "a.pcap"}, "unknown option -"},
        {{"-abc", "--classify", "a.pcap"}, "unknown option -abc"},
        {{"--classify", "--help=x", "a.pcap"}, "unknown option --help=x"},
        {{"--classify", "--rtf=1", "a.pcap"}, "unknown option --rtf=1"},
        {{"--bogus", "--help"}, "unknown option --bogus"},
        {{"--help", "--bogus"}, "unknown option --bogus"},
        {{"--save", "a.kpz", "--save"}, "choose one mode"},
        {{"--stats", "A", "--stats"}, "choose one mode"},
        {{"--save", "o.kpz", "--note"}, "--note needs one text"},
        {{"--bench", "--sink", "a.pcap"}, "--sink needs ring, ring=BYTES (4096 or more) or file"},
        {{"--save", "", "a.pcap"}, "--save needs an output file"},
        {{"--stats", "", "a.pcap"}, "--stats needs a statistics module"},
        // Files keep their order wherever they stand; an empty one is a file.
        {{"b.pcap", "--classify", "", "a.pcap"}, nullptr, {"b.pcap", "", "a.pcap"}},
        // A level is only given with "=": the next word is a file.
        {{"--dump", "3"}, nullptr, {"3"}},
        // A value may look like an option.
        {{"--save", "o.kpz", "--note", "--classify", "-"}, "unknown option -"},
        {{"--save", "o.kpz", "--note", "-x", "--", "-"}, nullptr, {"-"}},
        {{"a.pcap", "--classify", "--", "-", "--"}, nullptr, {"a.pcap", "-", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        DumpOptions options;
        std::string error;
        const bool ok = Parse(c.args, options, &error);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
        } else {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(options.files, c.files);
        }
    }
    DumpOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--save", "o.kpz", "--note", "--classify", "a"}, options, &error)) << error;
    EXPECT_EQ(options.note, "--classify");
    EXPECT_EQ(options.mode, DumpMode::kSave);
}

// The program itself: a refused command line and --help.
TEST(VexaDump, RefusesAWrongCommandLineWithTheUsageAndHelpsOnRequest) {
    const ToolRun refused = RunTool({"--bench", "--repeat", "0", "x.pcap"});
    EXPECT_EQ(refused.exitCode, kExitUsage);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              std::string("vexa-dump: --repeat needs a count from 1 to 1000000\n") + UsageText());

    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.exitCode, kExitOk);
    EXPECT_EQ(help.out, UsageText());
    EXPECT_EQ(help.err, "");
}

}  // namespace

// A program folder without the vendor file: the tool says once, on
// stderr, that MAC addresses go without vendor names and how the build makes
// the file; beside the file it says nothing of it.
TEST(VexaDumpVendorNames, AMissingVendorFileIsToldOnce) {
    ASSERT_TRUE(SharedCapturesPresent());
    const fs::path folder = fs::path(testing::TempDir()) / "no_vendor_file";
    fs::create_directories(folder);
    const fs::path copy = folder / "vexa-dump";
    fs::copy_file(VEXA_DUMP_TOOL, copy, fs::copy_options::overwrite_existing);
    const std::string capture = SharedCapture("dns_udp.pcap");
    const fs::path err = folder / "err";
    const std::string command = Quoted(copy.string()) + " --classify " + Quoted(capture) + " " +
                                Quoted(capture) + " >/dev/null 2>" + Quoted(err.string());
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string told = ReadAll(err);
    const std::string notice = "vexa-dump: no Vendor.Codes file in " + folder.string();
    EXPECT_NE(told.find(notice), std::string::npos) << told;
    EXPECT_EQ(told.find(notice), told.rfind(notice)) << "told once";
    EXPECT_NE(told.find("ieee-data"), std::string::npos) << told;
    EXPECT_NE(told.find("--target vendor_codes"), std::string::npos) << told;
    EXPECT_EQ(RunTool({"--classify", capture}).err.find("Vendor.Codes"), std::string::npos);
    fs::remove_all(folder);
}
