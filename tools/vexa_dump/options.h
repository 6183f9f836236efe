#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What vexa-dump was asked to do. Each mode lives in a file of its own
// (<mode>_mode.cpp) and gets the parsed options.
enum class DumpMode { kClassify, kBench, kDump, kNames, kSave, kStats };

// Where --bench ends the road: the counting sink, or a sink that keeps the
// packets as a packet list does.
enum class BenchSink { kCounting, kRing, kFile };

struct DumpOptions {
    DumpMode mode = DumpMode::kClassify;
    int repeat = 1;        // --bench: passes over the files
    int detailLevel = 10;  // --dump=LEVEL
    bool rtf = false;      // --dump: the rich-text documents instead of plain text
    bool timed = false;    // --dump with --bench: time the dump, write nothing
    uint64_t frame = 0;    // --frame: the one frame to dump (from 1); 0 every frame
    bool help = false;     // --help: the usage text and nothing else
    BenchSink sink = BenchSink::kCounting;  // --bench --sink
    uint32_t ringBytes = 4u << 20;          // --sink ring=BYTES
    std::string saveFile;                   // --save OUT
    bool compress = false;                  // --save --compress
    std::string note;                       // --save --note TEXT: the comment note
    std::string statsModule;                // --stats MODULE: the statistics type key
    std::vector<std::string> files;
};

// Exit statuses of the tool. When several apply, the lower non-zero one wins:
// a file that could not be read at all outweighs one that was cut short.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileProblem = 1;  // a file could not be read or replayed, or no output
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDamaged = 3;  // a file is damaged: the frames before the damage ran

// The status that tells of both.
int WorseExitStatus(int a, int b);

// False with *error set when the command line asks for nothing sensible.
bool ParseOptions(int argc, char** argv, DumpOptions& options, std::string* error);
const char* UsageText();
