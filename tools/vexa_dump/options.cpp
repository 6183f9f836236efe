/*
 * Turns the command line into DumpOptions, and holds the usage text and the rule that combines
 * exit statuses. ParseOptions runs getopt_long over a copy of argv. It hands each recognised
 * option to TakeOption, which marks the option in a Seen record, refuses a mode given twice, and
 * parses the option's value with ParseNumber or ParseSink. Once all words are read, ParseOptions
 * checks the combinations recorded in Seen: at most one mode group, each option only with the mode
 * it belongs to, and at least one file. Every refusal puts a message in *error and ends parsing at
 * once.
 */
#include "tools/vexa_dump/options.h"

#include <getopt.h>

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Upper bounds for --repeat and for the --dump detail level; both are inclusive.
constexpr int kMaxRepeat = 1000000;
constexpr int kMaxDetailLevel = 10;
// The smallest ring that --sink ring=BYTES takes. Above it the ring decides:
// it refuses a size whose data area and tables do not fit its 32-bit sizes.
constexpr uint32_t kMinRingBytes = 4096;

// A whole decimal number from min to max.
template <typename Number>
bool ParseNumber(std::string_view text, Number min, Number max, Number* number) {
    Number value = 0;
    // from_chars accepts no leading spaces and no plus sign, and it rejects a minus sign for
    // unsigned types. A number too big for Number fails with an error code rather than wrapping
    // around.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed and must fall within [min, max]. For example, "12x" fails
    // the end check, "0" is below --repeat's min of 1, and empty text fails in from_chars. On any
    // failure *number is left untouched, so the default stays.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return false;
    }
    *number = value;
    return true;
}

}  // namespace

// Returns a string literal, so the pointer stays valid for the whole run and needs no freeing.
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
    // kExitOk gives way to the other status; between two non-zero statuses the lower one wins. For
    // example, (0, 3) gives 3, (3, 1) gives 1, and (2, 3) gives 2.
    if (a == kExitOk) return b;
    if (b == kExitOk) return a;
    return a < b ? a : b;
}

namespace {

// Option values getopt_long answers with; none is a character.
enum OptionId : int {
    // The ids start at 0x100, so none can collide with the values getopt_long returns itself: 1
    // for a file, '?' and ':'.
    kOptClassify = 0x100,
    kOptBench,
    kOptDump,
    kOptNames,
    kOptRepeat,
    kOptFrame,
    kOptSink,
    kOptSave,
    kOptStats,
    kOptCompress,
    kOptNote,
    kOptRtf,
    kOptHelp,
};

// The table must end with the all-null entry that getopt_long scans for. Because --dump takes an
// optional argument, a level is taken only when written as --dump=LEVEL; in "--dump 5", the 5 is
// read as a file.
constexpr option kLongOptions[] = {
    {"classify", no_argument, nullptr, kOptClassify},
    {"bench", no_argument, nullptr, kOptBench},
    {"dump", optional_argument, nullptr, kOptDump},
    {"names", no_argument, nullptr, kOptNames},
    {"repeat", required_argument, nullptr, kOptRepeat},
    {"frame", required_argument, nullptr, kOptFrame},
    {"sink", required_argument, nullptr, kOptSink},
    {"save", required_argument, nullptr, kOptSave},
    {"stats", required_argument, nullptr, kOptStats},
    {"compress", no_argument, nullptr, kOptCompress},
    {"note", required_argument, nullptr, kOptNote},
    {"rtf", no_argument, nullptr, kOptRtf},
    {"help", no_argument, nullptr, kOptHelp},
    {nullptr, 0, nullptr, 0},
};

// "-": files come back in their places as option 1, so that they keep their
// order among the options; ":": a missing value comes back as ':'.
constexpr char kShortOptions[] = "-:";

// What the options seen so far ask for.
struct Seen {
    // These flags record that an option was present, independent of whether its value parsed; the
    // combination checks in ParseOptions read only these flags and the options.
    bool classify = false;
    bool bench = false;
    bool dump = false;
    bool names = false;
    bool repeat = false;
    bool frame = false;
    bool sink = false;
    bool save = false;
    bool note = false;
    bool stats = false;
};

// A value that is empty or looks like an option names no file or module.
bool IsName(const char* value) { return value && value[0] != '\0' && value[0] != '-'; }

// The message for an option whose value is missing or wrong.
const char* ValueError(int id) {
    // The default case covers kOptDump, the only remaining option whose value can be wrong; a
    // missing value cannot occur for it because its argument is optional.
    switch (id) {
        case kOptRepeat:
            return "--repeat needs a count from 1 to 1000000";
        case kOptFrame:
            return "--frame needs a frame number from 1";
        case kOptSink:
            return "--sink needs ring, ring=BYTES (4096 or more) or file";
        case kOptSave:
            return "--save needs an output file";
        case kOptStats:
            return "--stats needs a statistics module";
        case kOptNote:
            return "--note needs one text";
        default:
            return "--dump takes a detail level from 0 to 10";
    }
}

// Plain "ring" keeps the default ringBytes. With "ring=BYTES", ParseNumber writes ringBytes only
// when BYTES is whole and at least kMinRingBytes: "ring=65536" sets 65536, while "ring=1024" or
// "ring=4k" is refused and leaves the sink unchanged.
bool ParseSink(std::string_view kind, DumpOptions& options) {
    if (kind == "file") {
        options.sink = BenchSink::kFile;
    } else if (kind == "ring") {
        options.sink = BenchSink::kRing;
    } else if (kind.starts_with("ring=") && ParseNumber<uint32_t>(kind.substr(5), kMinRingBytes,
                                                                  UINT32_MAX, &options.ringBytes)) {
        options.sink = BenchSink::kRing;
    } else {
        return false;
    }
    return true;
}

// Takes one option and its value; false with *error set when it is refused.
bool TakeOption(int id, const char* value, Seen& seen, DumpOptions& options, std::string* error) {
    // The first switch handles only the mode options. A mode seen a second time, as in "--dump
    // --dump=3", is refused before its value is looked at.
    bool* mode = nullptr;
    switch (id) {
        case kOptClassify:
            mode = &seen.classify;
            break;
        case kOptBench:
            mode = &seen.bench;
            break;
        case kOptDump:
            mode = &seen.dump;
            break;
        case kOptNames:
            mode = &seen.names;
            break;
        case kOptSave:
            mode = &seen.save;
            break;
        case kOptStats:
            mode = &seen.stats;
            break;
        default:
            break;
    }
    if (mode) {
        if (*mode) {
            *error = "choose one mode";
            return false;
        }
        *mode = true;
    }
    bool valid = true;
    switch (id) {
        case kOptDump:
            // A null value means plain --dump, which keeps the default level of 10.
            valid = !value || ParseNumber(value, 0, kMaxDetailLevel, &options.detailLevel);
            break;
        case kOptRepeat:
            // For options that require an argument, value is never null here: getopt_long reports
            // a missing value as ':' instead of calling TakeOption. getopt takes the next word as
            // the value even if it starts with '-', so "--repeat --dump" fails to parse as a
            // number.
            valid = ParseNumber(value, 1, kMaxRepeat, &options.repeat);
            seen.repeat = true;
            break;
        case kOptFrame:
            valid = ParseNumber<uint64_t>(value, 1, UINT64_MAX, &options.frame);
            seen.frame = true;
            break;
        case kOptSink:
            valid = ParseSink(value, options);
            seen.sink = true;
            break;
        case kOptSave:
            // IsName refuses a value such as "--names" that getopt took as the value of "--save
            // --names", so another option never becomes the output file.
            valid = IsName(value);
            if (valid) options.saveFile = value;
            break;
        case kOptStats:
            valid = IsName(value);
            if (valid) options.statsModule = value;
            break;
        case kOptNote:
            // A second --note is refused.
            valid = !seen.note;
            options.note = value;
            seen.note = true;
            break;
        case kOptCompress:
            options.compress = true;
            break;
        case kOptRtf:
            options.rtf = true;
            break;
        case kOptHelp:
            options.help = true;
            break;
        default:
            break;
    }
    if (!valid) *error = ValueError(id);
    return valid;
}

}  // namespace

// Fills options from argv and returns true, or returns false with *error set. Both the options and
// *error are left as far as parsing got.
bool ParseOptions(int argc, char** argv, DumpOptions& options, std::string* error) {
    // getopt_long keeps its place in globals: a fresh scan, in a copy of the
    // words ended by a null as it expects, with its own messages off.
    std::vector<char*> words(argv, argv + argc);
    words.push_back(nullptr);
    // Setting optind to 0 rather than 1 also makes glibc re-read the option string, so a second
    // call to ParseOptions starts from scratch.
    optind = 0;
    opterr = 0;
    Seen seen;
    for (;;) {
        // The word being read when the option turns out to be wrong: every
        // error ends the scan, so it never comes from the middle of a word.
        const int at = optind == 0 ? 1 : optind;
        const int id = getopt_long(argc, words.data(), kShortOptions, kLongOptions, nullptr);
        if (id == -1) break;
        // Because of the leading '-' in kShortOptions, every non-option word arrives here as id 1
        // with the word in optarg, in its place among the options.
        if (id == 1) {
            // "-" alone is no file, whatever getopt makes of it.
            if (std::string_view(optarg) == "-") {
                *error = "unknown option -";
                return false;
            }
            options.files.emplace_back(optarg);
        } else if (id == ':') {
            // When a value is missing, TakeOption never ran, so a repeated --save or --stats with
            // nothing after it must be caught here. For example, "--save a --save" reports "choose
            // one mode", not a missing output file.
            const bool duplicate =
                (optopt == kOptSave && seen.save) || (optopt == kOptStats && seen.stats);
            *error = duplicate ? "choose one mode" : ValueError(optopt);
            return false;
        } else if (id == '?') {
            *error = "unknown option " + std::string(words[at]);
            return false;
        } else if (!TakeOption(id, optarg, seen, options, error)) {
            return false;
        }
    }
    // After "--" every word is a file.
    for (int i = optind; i < argc; ++i) options.files.emplace_back(words[i]);
    // --help skips every combination check, so "--help --names" with no files still succeeds.
    if (options.help) return true;  // whatever else was given
    // --bench times the dump when it is given with --dump.
    if ((options.compress || seen.note) && !seen.save) {
        *error = "--compress and --note belong to --save";
        return false;
    }
    // --names, --save and --stats are mode groups that exclude every other mode; for example,
    // --names with --stats gives 2 and is refused.
    const int replayModes = int{seen.names} + int{seen.save} + int{seen.stats};
    if (replayModes > 0) {
        if (seen.classify || seen.bench || seen.dump || replayModes > 1) {
            *error = "choose one mode";
            return false;
        }
        // Exactly one of the three flags is set at this point, so the order of the tests does not
        // change the result.
        options.mode = seen.save    ? DumpMode::kSave
                       : seen.names ? DumpMode::kNames
                                    : DumpMode::kStats;
    } else if (!seen.classify && !seen.bench && !seen.dump) {
        *error = "no mode given";
        return false;
    }
    // --bench and --dump may be combined with each other, but neither may be combined with
    // --classify.
    if (seen.classify && (seen.bench || seen.dump)) {
        *error = "choose one mode";
        return false;
    }
    if (replayModes == 0) {
        // --dump takes precedence over --bench: "--bench --dump" yields kDump with timed set, so
        // the dump mode does the timing.
        options.mode = seen.dump    ? DumpMode::kDump
                       : seen.bench ? DumpMode::kBench
                                    : DumpMode::kClassify;
    }
    options.timed = seen.dump && seen.bench;
    if (seen.repeat && !seen.bench) {
        *error = "--repeat belongs to --bench";
        return false;
    }
    if ((options.rtf || seen.frame) && !seen.dump) {
        *error = "--rtf and --frame belong to --dump";
        return false;
    }
    // --sink needs --bench without --dump, because a timed dump keeps no packets.
    if (seen.sink && (!seen.bench || seen.dump)) {
        *error = "--sink belongs to --bench";
        return false;
    }
    if (seen.frame && seen.bench) {
        *error = "--frame does not go with --bench";
        return false;
    }
    // Checked last, so a wrong combination of modes is reported ahead of a missing file.
    if (options.files.empty()) {
        *error = "no capture file given";
        return false;
    }
    return true;
}
