// Writes the seed inputs of the decode target:
//
//   fuzz_decode_seeds OUT FRAMES CAPTURES...
//
// OUT gets one input per distinct frame, behind the selector of the entry
// point it is meant for. FRAMES holds committed frames in a folder per
// protocol, named as the protocol with each of " .,;-:/" as "_"; each frame
// seeds the protocol's info and its dump at the highest level. The frames of
// the capture files in the CAPTURES folders seed the info and dump of the
// link protocol of the file's medium, as a replayed adapter binds it. The
// selectors are worked out here, from the same table as the target's, so
// seeds follow the table as libraries are added.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/device_info.h"
#include "decode/dump_format.h"
#include "platform/capture/replay_file.h"
#include "shell/capture_engines.h"
#include "tools/fuzz/decode_entry_points.h"

namespace fs = std::filesystem;

namespace {

// At most this many frames of one capture file: the rest of a file mostly
// repeats its first frames, and a small corpus keeps the short runs moving.
constexpr size_t kFramesPerCapture = 32;

std::string FolderName(std::string_view protocol) {
    std::string name(protocol);
    for (char& c : name) {
        if (std::string_view(" .,;-:/").find(c) != std::string_view::npos) c = '_';
    }
    return name;
}

class SeedWriter {
  public:
    explicit SeedWriter(fs::path out)
        : out_(std::move(out)), entries_(fuzz::BuiltinDecodeEntryPoints()) {}

    // The info and the fullest dump of the protocol, over the frame.
    void Add(std::string_view protocol, std::span<const uint8_t> frame) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            const fuzz::DecodeEntryPoint& e = entries_[i];
            if (e.protocol != protocol) continue;
            if (e.dump && e.detailLevel != kDumpLevelAll) continue;
            std::vector<uint8_t> input = fuzz::SelectorOf(i, entries_.size());
            input.insert(input.end(), frame.begin(), frame.end());
            Write(input);
        }
    }

    size_t Written() const { return written_; }
    const std::vector<fuzz::DecodeEntryPoint>& Entries() const { return entries_; }

  private:
    void Write(const std::vector<uint8_t>& input) {
        const std::string bytes(input.begin(), input.end());
        if (!seen_.insert(bytes).second) return;
        char name[32];
        std::snprintf(name, sizeof name, "seed-%016zx", std::hash<std::string>{}(bytes));
        std::ofstream(out_ / name, std::ios::binary) << bytes;
        ++written_;
    }

    fs::path out_;
    std::vector<fuzz::DecodeEntryPoint> entries_;
    std::set<std::string> seen_;
    size_t written_ = 0;
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted, so that the seeds do not depend on the order of directory entries.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT FRAMES [CAPTURES...]\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot be made: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    CaptureEngines engines;
    SeedWriter seeds(out);

    std::set<std::string> protocols;
    for (const fuzz::DecodeEntryPoint& e : seeds.Entries()) {
        protocols.insert(std::string(e.protocol));
    }
    for (const std::string& protocol : protocols) {
        for (const fs::path& file : FilesIn(fs::path(argv[2]) / FolderName(protocol))) {
            seeds.Add(protocol, ReadFile(file));
        }
    }

    for (int i = 3; i < argc; ++i) {
        for (const fs::path& path : FilesIn(argv[i])) {
            std::string error;
            const auto file = platform::ReplayFile::Load(path.string(), &error);
            if (!file) continue;  // not a capture file
            const omDecodeDataElem* link =
                engines.LinkProtocols().FindLinkProtocol(MediumName(file->Medium()));
            if (!link || !link->name) continue;
            for (size_t f = 0; f < file->FrameCount() && f < kFramesPerCapture; ++f) {
                const platform::ReplayFile::Frame& frame = file->FrameAt(f);
                seeds.Add(link->name, {file->Bytes(frame), frame.length});
            }
        }
    }
    std::printf("%zu seeds in %s\n", seeds.Written(), out.c_str());
    return 0;
}
