#include "tools/vexa_dump/options.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

constexpr int kMaxRepeat = 1000000;
constexpr int kMaxDetailLevel = 10;
// The smallest ring that --sink ring=BYTES takes. Above it the ring decides:
// it refuses a size whose data area and tables do not fit its 32-bit sizes.
constexpr uint32_t kMinRingBytes = 4096;

// A whole decimal number from min to max.
template <typename Number>
bool ParseNumber(std::string_view text, Number min, Number max, Number* number) {
    Number value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return false;
    }
    *number = value;
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: vexa-dump --classify FILE...\n"
           "       vexa-dump --bench [--repeat N] [--sink ring[=BYTES]|file] FILE...\n"
           "       vexa-dump --dump[=LEVEL] [--rtf] [--frame N] FILE...\n"
           "       vexa-dump --bench --dump[=LEVEL] [--rtf] [--repeat N] FILE...\n"
           "       vexa-dump --names FILE...\n"
           "       vexa-dump --save OUT.kpz [--compress] [--note TEXT] FILE...\n"
           "       vexa-dump --stats MODULE FILE...\n"
           "       vexa-dump --help\n"
           "\n"
           "Replays capture files (pcap, pcapng) through the capture road: replay\n"
           "adapter, packet source, dispatch with classification, one sink.\n"
           "Packet-list files (and older packet files), told apart by their first\n"
           "bytes, replay as a packet list opens them: each packet is made by the\n"
           "adapter stored with it, classified and handed to the same sink.\n"
           "\n"
           "--classify  one line per frame, tab-separated: frame number (from 1,\n"
           "            counting on across the files), the link, network, transport,\n"
           "            higher and highest layer names, then the raw texts of the\n"
           "            link-layer destination and source and of the network-layer\n"
           "            destination and source addresses; absent items are empty,\n"
           "            control characters in texts are shown as '.'.\n"
           "--bench     replays the files N times (--repeat, default 1) into one\n"
           "            counting sink and prints last: packets P seconds S pps R.\n"
           "            --sink ring keeps the packets in the ring buffer of a live\n"
           "            packet list instead (BYTES, default 4194304, evicting the\n"
           "            oldest when full); --sink file keeps every packet in the\n"
           "            block list of a list opened from a file.\n"
           "--dump      the detail decode of every frame at detail LEVEL (0 to 10,\n"
           "            default 10): a line \"--- frame N ---\", then the decoded\n"
           "            pane and the hex pane as plain text, the same number of lines\n"
           "            each; a frame too short to be captured has the line only.\n"
           "            --rtf writes the rich-text documents of the two panes instead,\n"
           "            each followed by a line end; --frame N dumps frame N only.\n"
           "            With --bench the frames are dumped but not written, and the\n"
           "            rate is printed as above.\n"
           "--names     after the replay, the names the traffic taught the address\n"
           "            database (DHCP host names, DNS, LLMNR and NetBIOS name service\n"
           "            answers), one line each, tab-separated: family, address,\n"
           "            system name, user name; '\\' and control characters in names\n"
           "            are written as \\\\ and \\xNN.\n"
           "--save      writes every packet the replay delivers, with its adapter\n"
           "            and bookmark, into the packet-list file OUT, which replaces\n"
           "            an existing file only once it is written whole; --compress\n"
           "            compresses its packets, --note TEXT is its comment note.\n"
           "            Frames no decode library classifies are not delivered: their\n"
           "            number is noted.\n"
           "--stats     replays the files into a real-time statistics sink that\n"
           "            counts into a collector of the statistics type MODULE (its\n"
           "            key, such as L2AddrStat or L3betwL3Stat) and writes its rows\n"
           "            after the run, tab-separated: a heading line, then per entry\n"
           "            its label and the type's packet and byte totals.\n"
           "--help      this text.\n"
           "\n"
           "Exit status: 0 every file was replayed whole; 1 a file could not be read\n"
           "or replayed, or the output could not be written; 2 the command line is\n"
           "wrong; 3 a file is damaged: its frames up to the damage were replayed\n"
           "(1 wins over 3). A file whose link type no decode library handles is\n"
           "replayed undecoded, with a note on stderr.\n";
}

int WorseExitStatus(int a, int b) {
    if (a == kExitOk) return b;
    if (b == kExitOk) return a;
    return a < b ? a : b;
}

bool ParseOptions(int argc, char** argv, DumpOptions& options, std::string* error) {
    bool haveClassify = false;
    bool haveBench = false;
    bool haveDump = false;
    bool haveNames = false;
    bool haveRepeat = false;
    bool haveFrame = false;
    bool haveSink = false;
    bool haveSave = false;
    bool haveNote = false;
    bool haveStats = false;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (filesOnly || arg.empty() || arg[0] != '-') {
            options.files.emplace_back(arg);
        } else if (arg == "--") {
            filesOnly = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--classify" || arg == "--bench" || arg == "--dump" ||
                   arg.starts_with("--dump=")) {
            bool& seen = arg == "--classify" ? haveClassify
                         : arg == "--bench"  ? haveBench
                                             : haveDump;
            if (seen) {
                *error = "choose one mode";
                return false;
            }
            seen = true;
            if (arg.starts_with("--dump=") &&
                !ParseNumber(arg.substr(7), 0, kMaxDetailLevel, &options.detailLevel)) {
                *error = "--dump takes a detail level from 0 to 10";
                return false;
            }
        } else if (arg == "--names") {
            if (haveNames) {
                *error = "choose one mode";
                return false;
            }
            haveNames = true;
        } else if (arg == "--repeat") {
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], 1, kMaxRepeat, &options.repeat)) {
                *error = "--repeat needs a count from 1 to 1000000";
                return false;
            }
            haveRepeat = true;
            ++i;
        } else if (arg == "--frame") {
            if (i + 1 >= argc ||
                !ParseNumber<uint64_t>(argv[i + 1], 1, UINT64_MAX, &options.frame)) {
                *error = "--frame needs a frame number from 1";
                return false;
            }
            haveFrame = true;
            ++i;
        } else if (arg == "--sink") {
            const std::string_view kind = i + 1 < argc ? std::string_view(argv[i + 1]) : "";
            if (kind == "file") {
                options.sink = BenchSink::kFile;
            } else if (kind == "ring") {
                options.sink = BenchSink::kRing;
            } else if (kind.starts_with("ring=") &&
                       ParseNumber<uint32_t>(kind.substr(5), kMinRingBytes, UINT32_MAX,
                                             &options.ringBytes)) {
                options.sink = BenchSink::kRing;
            } else {
                *error = "--sink needs ring, ring=BYTES (4096 or more) or file";
                return false;
            }
            haveSink = true;
            ++i;
        } else if (arg == "--save") {
            if (haveSave) {
                *error = "choose one mode";
                return false;
            }
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
                *error = "--save needs an output file";
                return false;
            }
            options.saveFile = argv[++i];
            haveSave = true;
        } else if (arg == "--stats") {
            if (haveStats) {
                *error = "choose one mode";
                return false;
            }
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
                *error = "--stats needs a statistics module";
                return false;
            }
            options.statsModule = argv[++i];
            haveStats = true;
        } else if (arg == "--compress") {
            options.compress = true;
        } else if (arg == "--note") {
            if (haveNote || i + 1 >= argc) {
                *error = "--note needs one text";
                return false;
            }
            options.note = argv[++i];
            haveNote = true;
        } else if (arg == "--rtf") {
            options.rtf = true;
        } else {
            *error = "unknown option " + std::string(arg);
            return false;
        }
    }
    if (options.help) return true;  // whatever else was given
    // --bench times the dump when it is given with --dump.
    if ((options.compress || haveNote) && !haveSave) {
        *error = "--compress and --note belong to --save";
        return false;
    }
    const int replayModes = int{haveNames} + int{haveSave} + int{haveStats};
    if (replayModes > 0) {
        if (haveClassify || haveBench || haveDump || replayModes > 1) {
            *error = "choose one mode";
            return false;
        }
        options.mode = haveSave ? DumpMode::kSave : haveNames ? DumpMode::kNames : DumpMode::kStats;
    } else if (!haveClassify && !haveBench && !haveDump) {
        *error = "no mode given";
        return false;
    }
    if (haveClassify && (haveBench || haveDump)) {
        *error = "choose one mode";
        return false;
    }
    if (replayModes == 0) {
        options.mode =
            haveDump ? DumpMode::kDump : haveBench ? DumpMode::kBench : DumpMode::kClassify;
    }
    options.timed = haveDump && haveBench;
    if (haveRepeat && !haveBench) {
        *error = "--repeat belongs to --bench";
        return false;
    }
    if ((options.rtf || haveFrame) && !haveDump) {
        *error = "--rtf and --frame belong to --dump";
        return false;
    }
    if (haveSink && (!haveBench || haveDump)) {
        *error = "--sink belongs to --bench";
        return false;
    }
    if (haveFrame && haveBench) {
        *error = "--frame does not go with --bench";
        return false;
    }
    if (options.files.empty()) {
        *error = "no capture file given";
        return false;
    }
    return true;
}
