// The program against the reference tools, on the same frames and in the same
// run, one after the other in every iteration (so that both meet the same
// machine load): the mix of every shared capture's Ethernet frames.
//
// Road: `vexa-dump --bench MIX` (the capture road into the counting sink)
// against `tcpdump -nn -r MIX > /dev/null`. Dump: `vexa-dump --bench --dump=10
// MIX` (every frame decoded at detail level 10 and converted to plain text)
// against `tshark -V -r MIX > /dev/null`.
//
// Counters: road_ratio = frames per second of the road (its own timing)
// against those of the reference tool's whole run, by its wall time
// (road_cpu_ratio: by its CPU time); wall_ratio and cpu_ratio =
// the reference tool's whole-process wall and CPU time (user and system)
// against vexa-dump's. CPU times are the steadier on a shared machine.
// A reference tool that is not installed skips its benchmark.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/concatenated_capture.h"

namespace {

constexpr size_t kRoadFrames = 490000;
constexpr size_t kDumpFrames = 100000;

struct ProcessTimes {
    double wall = 0;
    double cpu = 0;  // user and system, of the command and what it started
    std::string output;
    bool ok = false;
};

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a shell command to its end, keeping what it prints.
ProcessTimes Run(const std::string& command) {
    ProcessTimes times;
    const double cpuBefore = ChildrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    FILE* out = popen(command.c_str(), "r");
    if (!out) return times;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) times.output.append(buffer, n);
    times.ok = pclose(out) == 0;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = ChildrenCpuSeconds() - cpuBefore;
    return times;
}

bool Installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// The "packets P seconds S pps R" line of vexa-dump --bench: R.
double PacketsPerSecond(const std::string& output) {
    const size_t at = output.rfind(" pps ");
    return at == std::string::npos ? 0 : std::strtod(output.c_str() + at + 5, nullptr);
}

// A mix file for the whole run, removed at its end.
struct MixFile {
    std::string path;
    size_t frames = 0;
    explicit MixFile(size_t minFrames, const char* name)
        : path(bench::TemporaryCapturePath(name)), frames(bench::WriteMixFile(path, minFrames)) {}
    ~MixFile() { std::filesystem::remove(path); }
};

void SideBySide(benchmark::State& state, const MixFile& mix, const std::string& ours,
                const char* tool, const std::string& theirs) {
    if (mix.frames == 0) {
        state.SkipWithError("no Ethernet capture in " VEXA_CAPTURES_DIR);
        return;
    }
    if (!Installed(tool)) {
        state.SkipWithError((std::string(tool) + " is not installed").c_str());
        return;
    }
    double oursWall = 0, oursCpu = 0, theirsWall = 0, theirsCpu = 0, oursPps = 0;
    for (auto _ : state) {
        const ProcessTimes reference = Run(theirs + " > /dev/null 2>&1");
        const ProcessTimes program = Run(ours + " 2>/dev/null");
        if (!reference.ok || !program.ok) {
            state.SkipWithError(reference.ok ? "vexa-dump failed" : "the reference tool failed");
            return;
        }
        theirsWall += reference.wall;
        theirsCpu += reference.cpu;
        oursWall += program.wall;
        oursCpu += program.cpu;
        oursPps += PacketsPerSecond(program.output);
        state.SetIterationTime(program.wall);
    }
    const double runs = static_cast<double>(state.iterations());
    const double frames = static_cast<double>(mix.frames);
    state.counters["frames"] = frames;
    state.counters["vexa_fps"] = oursPps / runs;
    state.counters["ref_fps"] = frames * runs / theirsWall;
    state.counters["road_ratio"] = (oursPps / runs) / (frames * runs / theirsWall);
    state.counters["road_cpu_ratio"] = (oursPps / runs) / (frames * runs / theirsCpu);
    state.counters["wall_ratio"] = theirsWall / oursWall;
    state.counters["cpu_ratio"] = theirsCpu / oursCpu;
}

void BM_RoadAgainstTcpdump(benchmark::State& state) {
    static const MixFile mix(kRoadFrames, "side_by_side_road");
    SideBySide(state, mix, std::string(VEXA_DUMP_PATH) + " --bench " + mix.path, "tcpdump",
               "tcpdump -nn -r " + mix.path);
}

void BM_DumpAgainstTshark(benchmark::State& state) {
    static const MixFile mix(kDumpFrames, "side_by_side_dump");
    SideBySide(state, mix, std::string(VEXA_DUMP_PATH) + " --bench --dump=10 " + mix.path, "tshark",
               "tshark -V -r " + mix.path);
}

BENCHMARK(BM_RoadAgainstTcpdump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DumpAgainstTshark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
