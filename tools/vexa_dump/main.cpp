// vexa-dump: drives the capture road of the program from capture files and
// packet-list files, for tests, comparisons and benchmarks. See UsageText for the modes.
#include <cstdio>
#include <string>

#include "tools/vexa_dump/bench_mode.h"
#include "tools/vexa_dump/classify_mode.h"
#include "tools/vexa_dump/cut_saves.h"
#include "tools/vexa_dump/dump_mode.h"
#include "tools/vexa_dump/names_mode.h"
#include "tools/vexa_dump/options.h"
#include "tools/vexa_dump/save_mode.h"
#include "tools/vexa_dump/stats_mode.h"

// Parses the command line, answers --help with the usage text alone, calls SettleCutSaves on the
// options and then runs exactly one mode, whose return value becomes the process exit status. A
// refused command line prints the parser's message followed by the usage text to stderr and exits
// with kExitUsage. After --help, a failed flush of stdout turns success into kExitFileProblem. The
// final return is reached only if the mode holds a value that no case handles.
int main(int argc, char** argv) {
    DumpOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, &error)) {
        std::fprintf(stderr, "vexa-dump: %s\n%s", error.c_str(), UsageText());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFileProblem;
    }
    SettleCutSaves(options);
    switch (options.mode) {
        case DumpMode::kClassify:
            return RunClassify(options);
        case DumpMode::kBench:
            return RunBench(options);
        case DumpMode::kDump:
            return RunDump(options);
        case DumpMode::kNames:
            return RunNames(options);
        case DumpMode::kSave:
            return RunSave(options);
        case DumpMode::kStats:
            return RunStats(options);
    }
    return kExitUsage;
}
