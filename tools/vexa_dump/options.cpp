#include "tools/vexa_dump/options.h"

#include <charconv>
#include <string_view>

namespace {

constexpr int kMaxRepeat = 1000000;

bool ParseRepeat(std::string_view text, int* repeat) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxRepeat) {
        return false;
    }
    *repeat = value;
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: vexa-dump --classify FILE...\n"
           "       vexa-dump --bench [--repeat N] FILE...\n"
           "\n"
           "Replays capture files (pcap, pcapng) through the capture road: replay\n"
           "adapter, packet source, dispatch with classification, one sink.\n"
           "\n"
           "--classify  one line per frame, tab-separated: frame number (from 1,\n"
           "            counting on across the files), the link, network, transport,\n"
           "            higher and highest layer names, then the raw texts of the\n"
           "            link-layer destination and source and of the network-layer\n"
           "            destination and source addresses; absent items are empty,\n"
           "            control characters in texts are shown as '.'.\n"
           "--bench     replays the files N times (--repeat, default 1) into one\n"
           "            counting sink and prints last: packets P seconds S pps R.\n";
}

bool ParseOptions(int argc, char** argv, DumpOptions& options, std::string* error) {
    bool haveMode = false;
    bool haveRepeat = false;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (filesOnly || arg.empty() || arg[0] != '-') {
            options.files.emplace_back(arg);
        } else if (arg == "--") {
            filesOnly = true;
        } else if (arg == "--classify" || arg == "--bench") {
            if (haveMode) {
                *error = "choose one mode";
                return false;
            }
            haveMode = true;
            options.mode = arg == "--classify" ? DumpMode::kClassify : DumpMode::kBench;
        } else if (arg == "--repeat") {
            if (i + 1 >= argc || !ParseRepeat(argv[i + 1], &options.repeat)) {
                *error = "--repeat needs a count from 1 to 1000000";
                return false;
            }
            haveRepeat = true;
            ++i;
        } else {
            *error = "unknown option " + std::string(arg);
            return false;
        }
    }
    if (!haveMode) {
        *error = "no mode given";
        return false;
    }
    if (haveRepeat && options.mode != DumpMode::kBench) {
        *error = "--repeat belongs to --bench";
        return false;
    }
    if (options.files.empty()) {
        *error = "no capture file given";
        return false;
    }
    return true;
}
