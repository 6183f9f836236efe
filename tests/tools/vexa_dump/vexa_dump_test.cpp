// vexa-dump run as a program over real and made-up capture files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/capture/replay_file.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode = -1;  // -1: ended by a signal
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolRun RunTool(const std::vector<std::string>& args) {
    // Named after the test: the tests of this program may run at once.
    const fs::path dir = testing::TempDir();
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path out = dir / (name + ".out");
    const fs::path err = dir / (name + ".err");
    std::string command = Quoted(VEXA_DUMP_TOOL);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int status = std::system(command.c_str());
    ToolRun run;
    if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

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

std::vector<std::string> SharedCaptures() {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(VEXA_CAPTURES_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".pcap" || ext == ".pcapng") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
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

TEST(VexaDumpClassify, EverySharedCaptureGivesOneLinePerFrame) {
    const std::vector<std::string> files = SharedCaptures();
    ASSERT_FALSE(files.empty()) << VEXA_CAPTURES_DIR;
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
    const std::string capture = std::string(VEXA_CAPTURES_DIR) + "/dns_udp.pcap";
    const std::string readme = std::string(VEXA_CAPTURES_DIR) + "/README.md";
    const std::string missing = (fs::path(testing::TempDir()) / "no_such.pcap").string();
    const ToolRun run = RunTool({"--classify", readme, capture, missing});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot read " + readme), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot read " + missing), std::string::npos) << run.err;
    const auto lines = Lines(run.out);
    EXPECT_EQ(lines.size(), FrameCount(capture));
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

TEST(VexaDump, CommandLinesThatAskForNothingSensibleAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--classify"},
        {"--classify", "--bench", "x.pcap"},
        {"--classify", "--repeat", "2", "x.pcap"},
        {"--bench", "--repeat", "0", "x.pcap"},
        {"--bench", "--repeat", "2x", "x.pcap"},
        {"--bench", "--repeat"},
        {"--frobnicate", "x.pcap"},
    };
    for (const auto& args : cases) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
