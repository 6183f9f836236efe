#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What vexa-dump was asked to do. Each mode lives in a file of its own
// (<mode>_mode.cpp) and gets the parsed options.
enum class DumpMode { kClassify, kBench, kDump };

struct DumpOptions {
    DumpMode mode = DumpMode::kClassify;
    int repeat = 1;        // --bench: passes over the files
    int detailLevel = 10;  // --dump=LEVEL
    bool rtf = false;      // --dump: the rich-text documents instead of plain text
    bool timed = false;    // --dump with --bench: time the dump, write nothing
    uint64_t frame = 0;    // --frame: the one frame to dump (from 1); 0 every frame
    std::vector<std::string> files;
};

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileProblem = 1;  // a file could not be read or replayed
inline constexpr int kExitUsage = 2;

// False with *error set when the command line asks for nothing sensible.
bool ParseOptions(int argc, char** argv, DumpOptions& options, std::string* error);
const char* UsageText();
